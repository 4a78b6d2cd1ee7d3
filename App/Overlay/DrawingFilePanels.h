#pragma once
// What saving and opening a drawing asks of the user and of the desktop: the save and open
// panels, the dialog that reports a failure, and showing a saved file in the file manager. The
// overlay manager uses `system()`; tests hand in answers instead of running modal windows.
//
// The panels are the toolkit's own file dialogs (not the desktop's, which could not be kept
// above the overlay), made into floating windows on the dialog level so that they show above
// the panels and a board, and lent the keyboard while they run. Main thread only.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace zevrin {

struct DrawingFilePanels
{
    // The location to save to, none when the user cancels. `suggestedName` is the file name
    // the panel proposes. Replacing an existing file has been confirmed when a location comes
    // back.
    std::function<std::optional<QString>(const QString& suggestedName)> chooseSaveLocation;
    // The drawing file to open, none when the user cancels.
    std::function<std::optional<QString>()> chooseOpenLocation;
    // The branded modal dialog with a heading, a text and one OK button.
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

// Writes `bytes` to `path` through a new file in the same folder that then takes the place of
// the target, so the target is always either the old file or the complete new one. An existing
// file keeps its permissions. Throws std::system_error with the system's reason; nothing is
// left behind on failure.
void writeAtomically(const QString& path, std::string_view bytes);

// The number of a step badge's text: an optional sign and decimal digits only, within 64 bits.
std::optional<long long> stepNumber(const QString& text);

} // namespace DrawingFiles

} // namespace zevrin
