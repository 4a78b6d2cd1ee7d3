#pragma once
// The save and open panels: the toolkit's own file dialog (not the desktop's, which could not be
// kept above the overlay) set in a branded card with a heading and a line of explanation, on
// the dialog level, opaque whatever the desktop (without a compositor a transparent window shows
// black), and lent the keyboard while it shows.
//
// A panel is shown and answered later, like the branded dialog: `FilePanel::show` returns at
// once and the chosen path, or none when the user cancels, arrives through a callback after the
// panel has gone. Saving over an existing file asks first in the branded dialog; "No" leaves the
// panel open for another name.
//
// Panels start in the folder last chosen in one of them during this run, else in the user's
// documents folder, else in the home folder; never in the process's working folder, which for
// an app started by the desktop is meaningless. Main thread only.

#include "Foundation/Controls/BrandControls.h"
#include "Platform/X11/KeyboardFocus.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;

namespace zevrin {

class FilePanel : public BrandView
{
    Q_OBJECT
public:
    static constexpr int level = 27;
    static constexpr int maxWidth = 820;
    static constexpr int maxHeight = 580;

    enum class Mode { save, open };

    struct Options
    {
        Mode mode = Mode::open;
        QString title;
        QString message;
        // The toolkit's filter text, such as "Zevrin (*.zevrin)".
        QString nameFilter;
        // Added to a typed name without one (save).
        QString defaultSuffix;
        // The file name proposed (save).
        QString suggestedName;
        // Where to start; `startFolder()` when empty.
        QString folder;
    };
    using Done = std::function<void(std::optional<QString> path)>;

    // Shows a panel centred on the screen under the pointer and returns at once; `done` runs
    // once. The panel deletes itself after the answer.
    static FilePanel* show(Options options, Done done);

    // The folder last chosen in this run when it still exists, else the documents folder when
    // it exists, else the home folder.
    static QString startFolder();
    // Starts the next panel from the documents folder again (tests).
    static void forgetLastFolder();

    ~FilePanel() override;

    const Options& options() const { return options_; }
    QFileDialog* fileDialog() const { return dialog_; }
    QRectF headingFrame() const { return headingFrame_; }
    QRectF messageFrame() const { return messageFrame_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    FilePanel(Options options, Done done);
    void present();
    void chosen(const QString& path);
    void finish(std::optional<QString> path);

    Options options_;
    Done done_;
    QFileDialog* dialog_ = nullptr;
    WrappedText heading_;
    WrappedText message_;
    QRectF headingFrame_;
    QRectF messageFrame_;
    std::unique_ptr<KeyboardFocus::Loan> keyboard_;
    bool finished_ = false;
};

} // namespace zevrin
