#pragma once
// What saving and opening a drawing asks of the user and of the desktop: the save and open
// panels, the dialog that reports a failure, and showing a saved file in the file manager. The
// overlay manager uses `system()`; tests hand in answers instead of showing windows.
//
// Every question is answered later: the panels and the dialog return at once and report
// through a callback on the main thread, so no event loop runs inside a command. The system's
// panels are `FilePanel`s with the texts of saving and opening. Main thread only.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace zevrin {

struct DrawingFilePanels
{
    // The chosen location, none when the user cancelled.
    using Chosen = std::function<void(std::optional<QString> location)>;

    // Asks where to save; `suggestedName` is the file name the panel proposes. Replacing an
    // existing file has been confirmed when a location comes back.
    std::function<void(const QString& suggestedName, Chosen done)> chooseSaveLocation;
    // Asks for the drawing file to open.
    std::function<void(Chosen done)> chooseOpenLocation;
    // Shows the branded dialog with a heading, a text and one OK button, and returns.
    std::function<void(const QString& heading, const QString& text)> showError;
    // Shows the folder of a file with the file selected.
    std::function<void(const QString& path)> reveal;
    // The notice of a saved file, which reveals the file when clicked; the overlay's toast
    // under the pointer when unset.
    std::function<void(const QString& title, const QString& detail, const QString& symbol,
                       double seconds, std::function<void()> onClick)>
        showSaved;

    static DrawingFilePanels system();
};

namespace DrawingFiles {

// "Drawing_20250315_0907.zevrin" for 15 March 2025 at 09:07 local time.
QString suggestedName(const QDateTime& when);

// The number of a step badge's text: an optional sign and decimal digits only, within 64 bits.
std::optional<long long> stepNumber(const QString& text);

} // namespace DrawingFiles

} // namespace zevrin
