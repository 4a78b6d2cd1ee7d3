/*
 * Opens, shows and retires editor windows. A request is keyed by canonical path, checked against
 * the open editors and the files still being read, then probed on a queue; the answer leads to a
 * dialog or a new editor. Closing the window, the view's own close and a save all end in finish(),
 * which takes the editor off the list and schedules its deletion. Callbacks hold guarded pointers,
 * since they may outlive what they refer to.
 */
#include "Editor/TrimEditor.h"

#include "Editor/EditorInspector.h"
#include "Editor/RecordingLoader.h"
#include "Foundation/AppServices.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/FilePanel.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Runtime/Log.h"
#include "Platform/X11/RecordedWindows.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace zevrin {

// The editor's window: its close button asks the root view first.
class EditorWindow : public QWidget
{
public:
    // Has to be set before the window can be closed, as it is called without a test; willClose may
    // be empty.
    std::function<void(std::function<void(bool)>)> shouldClose;
    std::function<void()> willClose;

    void closeAfterAsking()
    {
        // One question at a time: further close requests are ignored while an answer is pending or
        // once closing was agreed.
        if (closing_ || asking_)
            return;
        asking_ = true;
        // The answer may arrive after the window is gone, so it goes through a guarded pointer.
        QPointer<EditorWindow> self(this);
        shouldClose([self](bool yes) {
            if (!self)
                return;
            self->asking_ = false;
            if (!yes)
                return;
            // Set before close(), so that closeEvent() accepts this time instead of asking again.
            self->closing_ = true;
            self->close();
        });
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!closing_) {
            event->ignore();
            closeAfterAsking();
            return;
        }
        event->accept();
        if (willClose)
            willClose();
    }

private:
    bool closing_ = false;
    bool asking_ = false;
};

namespace {

std::vector<TrimEditor*>& openList()
{
    static std::vector<TrimEditor*> editors;
    return editors;
}

// Files being read before their window opens.
std::set<QString>& pendingFiles()
{
    static std::set<QString> files;
    return files;
}

// The files being read, and what their answers go to. The queue is last, so it goes first: a
// read still running when the program ends finishes before its context goes.
struct Probing
{
    QObject context;
    Dispatch::WorkQueue queue;
};

Probing& probing()
{
    static Probing probing;
    return probing;
}

} // namespace

const std::vector<TrimEditor*>& TrimEditor::open()
{
    return openList();
}

EditorEnvironment& TrimEditor::environment()
{
    // Built on first use and returned by reference, so a replacement stays in force for later
    // editors.
    static EditorEnvironment env = EditorEnvironment::standard(AppServices::live());
    return env;
}

QString TrimEditor::canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    // Qt returns an empty canonical path for a file that does not exist; the cleaned absolute path
    // then serves as the key, so missing files do not all share one.
    return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
}

void TrimEditor::pickAndShow(Saved saved)
{
    FilePanel::Options options;
    options.mode = FilePanel::Mode::open;
    options.title = EditorInspector::text("Edit a recording");
    options.nameFilter = EditorInspector::text("Video") + QStringLiteral(" (*.mp4 *.m4v *.mov)");
    options.folder = AppServices::live().recordingsFolder;
    if (!QFileInfo(options.folder).isDir())
        options.folder.clear();
    FilePanel* panel =
        FilePanel::show(options, [saved = std::move(saved)](std::optional<QString> path) {
            if (path && !path->isEmpty())
                show(*path, saved);
        });
    // The chosen file is opened for editing, and the button says so.
    panel->fileDialog()->setLabelText(QFileDialog::Accept, EditorInspector::text("Edit"));
}

void TrimEditor::show(const QString& path, Saved saved)
{
    const QString key = canonical(path);
    for (TrimEditor* editor : openList()) {
        if (editor->canonical_ == key) {
            editor->present();
            return;
        }
    }
    // The insertion fails when the key is already there, which makes it both the test and the
    // reservation.
    if (!pendingFiles().insert(key).second)
        return;
    MediaProbe::load(
        probing().queue, path, &probing().context,
        [path, key, saved = std::move(saved)](MediaProbe::Result probed) {
            // Released before the outcome is looked at, so a refused file can be tried again.
            pendingFiles().erase(key);
            if (auto refusal = RecordingLoader::check(probed)) {
                const QString why = probed.error.isEmpty() ? refusal->detail : probed.error;
                if (environment().logError)
                    environment().logError("trim: cannot open a video: " + why.toStdString());
                BrandDialog::Question question;
                question.heading = refusal->heading;
                question.text = refusal->detail;
                question.symbol = QStringLiteral("scissors");
                environment().ask(question, [](bool) {});
                return;
            }
            // Dereferencing the info relies on check() having refused a result that has none.
            auto* editor = new TrimEditor(path, key, std::move(*probed.info), saved);
            openList().push_back(editor);
            editor->present();
        });
}

TrimEditor::TrimEditor(QString file, QString canonical, MediaInfo recording, Saved saved)
    : file_(std::move(file)), canonical_(std::move(canonical)), saved_(std::move(saved))
{
    window_ = std::make_unique<EditorWindow>();
    // The window is the view's parent, so destroying window_ destroys the view as well; view_ must
    // not be deleted separately.
    view_ = new TrimView(file_, std::move(recording), environment(), window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    window_->resize(int(TrimView::startWidth), int(TrimView::startHeight));
    window_->setMinimumSize(minWidth, minHeight);
    window_->setWindowTitle(EditorInspector::text("Edit recording"));
    // The editor never shows up in our own screen recordings.
    RecordedWindows::setSharingType(window_.get(), SharingType::none);
    // Each callback tests this pointer, as the window or view may call after the editor is gone.
    // The close question then answers yes, so the window is not left impossible to close.
    QPointer<TrimEditor> self(this);
    window_->shouldClose = [self](std::function<void(bool)> answer) {
        if (self)
            self->view_->askToClose(std::move(answer));
        else
            answer(true);
    };
    window_->willClose = [self] {
        if (self)
            self->finish();
    };
    view_->onClose = [self] {
        if (self)
            self->finish();
    };
    view_->wireCaptions();
    view_->onFullScreen = [self](bool on) {
        if (self)
            self->fill(on);
    };
    view_->onSaved = [self](const QString& url) {
        if (!self)
            return;
        Log::debug("trim: done " + QFileInfo(url).fileName().toStdString());
        // Copied first and called after finish(): by then the editor is off the list, so a
        // callback that shows the same file opens a new editor instead of raising this one.
        const Saved callback = self->saved_;
        self->finish();
        if (callback)
            callback(url);
    };
}

TrimEditor::~TrimEditor()
{
    // finish() has normally removed the entry already; erasing again does nothing then, and covers
    // an editor destroyed without it.
    auto& list = openList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

QWidget* TrimEditor::window() const
{
    return window_.get();
}

void TrimEditor::requestClose()
{
    window_->closeAfterAsking();
}

void TrimEditor::present()
{
    QWidget* w = window_.get();
    // Only a hidden window is centred, so one the user has moved keeps its place when raised.
    if (!w->isVisible()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = w->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            w->move(frame.topLeft());
        }
        w->show();
    }
    // A minimised window is still "visible" to the toolkit; asked for again, it comes back
    // as it was before (maximised stays maximised).
    if (w->isMinimized())
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->raise();
    w->activateWindow();
    view_->setFocus();
}

void TrimEditor::fill(bool on)
{
    QWidget* w = window_.get();
    // Stays null when leaving full screen, and also when no screen is found; both take the
    // restoring path below.
    QScreen* screen = on ? (w->screen() ? w->screen() : QGuiApplication::primaryScreen()) : nullptr;
    if (screen) {
        before_ = w->geometry();
        // A screen smaller than the editor's least size is still filled exactly.
        w->setMinimumSize(0, 0);
        // Changing a window flag hides the widget in Qt, which is why both paths end with show().
        w->setWindowFlag(Qt::FramelessWindowHint, true);
        w->setGeometry(screen->geometry());
        w->show();
        return;
    }
    w->setWindowFlag(Qt::FramelessWindowHint, false);
    // The least size comes back before the geometry, so the restored frame is applied under the
    // normal limits.
    w->setMinimumSize(minWidth, minHeight);
    if (before_)
        w->setGeometry(*before_);
    w->show();
    before_.reset();
}

void TrimEditor::finish()
{
    // Several routes lead here and one can trigger another, so only the first call does the work.
    if (finished_)
        return;
    finished_ = true;
    if (before_)
        fill(false);
    view_->stop();
    window_->willClose = nullptr;
    window_->hide();
    auto& list = openList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Deferred because this runs inside callbacks of the window and view that the editor owns;
    // deleting at once would destroy them while their code is still running.
    deleteLater();
}

} // namespace zevrin
