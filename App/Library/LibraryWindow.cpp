/*
 * Keeps one shared recordings window behind a static pointer: showing it either raises and reloads
 * the open window or builds a new one, gives it its stored frame and shows it. The object owns the
 * view and listens to it through an event filter, where activation reloads the list and a close
 * saves the frame, clears the pointer and schedules the object's deletion. Nothing else deletes
 * the object that `show` creates.
 */
#include "Library/LibraryWindow.h"

#include "Foundation/AppServices.h"
#include "Foundation/Localization/L10n.h"
#include "Library/LibraryView.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/RecordedWindows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace zevrin {

namespace {

LibraryWindow*& current()
{
    static LibraryWindow* window = nullptr;
    return window;
}

} // namespace

LibraryWindow* LibraryWindow::shared()
{
    return current();
}

void LibraryWindow::show(const AppServices& services, std::function<void(const QString&)> edit,
                         std::function<void()> record)
{
    show(services.recordingsFolder, LibraryEnvironment::standard(services), std::move(edit),
         std::move(record));
}

void LibraryWindow::show(const QString& folder, LibraryEnvironment environment,
                         std::function<void(const QString&)> edit, std::function<void()> record)
{
    // While a window is open, the folder, the environment and both callbacks of this call are
    // dropped; the window keeps those it was built with.
    if (LibraryWindow* open = current()) {
        open->window()->raise();
        open->window()->activateWindow();
        open->view().reload();
        return;
    }
    auto* made =
        new LibraryWindow(folder, std::move(environment), std::move(edit), std::move(record));
    current() = made;
    made->restoreFrame();
    made->window()->show();
    made->window()->raise();
    made->window()->activateWindow();
}

// `settings_` is declared before `view_`, so it is read from `environment` before that is moved
// into the view.
LibraryWindow::LibraryWindow(const QString& folder, LibraryEnvironment environment,
                             std::function<void(const QString&)> edit, std::function<void()> record)
    : settings_(environment.settings),
      view_(std::make_unique<LibraryView>(folder, std::move(environment)))
{
    QWidget* w = view_.get();
    w->setWindowTitle(L10n::text(QStringLiteral("Recordings")));
    w->setMinimumSize(minWidth, minHeight);
    w->resize(startWidth, startHeight);
    w->installEventFilter(this);
    RecordedWindows::setSharingType(w, SharingType::none);
    view_->onEdit = std::move(edit);
    // Closing only schedules the deletion, so the view that holds this lambda is still there while
    // `record` runs.
    view_->onRecord = [self = QPointer(this), record = std::move(record)] {
        if (self)
            self->close();
        if (record)
            record();
    };
}

LibraryWindow::~LibraryWindow()
{
    // Deletion comes later than the close, so by now the pointer may already belong to a newer
    // window.
    if (current() == this)
        current() = nullptr;
}

QWidget* LibraryWindow::window() const
{
    return view_.get();
}

void LibraryWindow::close()
{
    view_->close();
}

bool LibraryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_.get()) {
        if (event->type() == QEvent::WindowActivate) {
            view_->reload();
        } else if (event->type() == QEvent::Close) {
            saveFrame();
            // Cleared here and not only in the destructor, so a `show` before the deferred
            // deletion builds a new window instead of raising the closed one.
            if (current() == this)
                current() = nullptr;
            // The view is still handling this event; deleting it at once would destroy it under
            // its own caller.
            deleteLater();
        }
    }
    return QObject::eventFilter(watched, event);
}

void LibraryWindow::saveFrame() const
{
    if (settings_ != nullptr)
        settings_->set(frameKey, view_->saveGeometry().toBase64().toStdString());
}

void LibraryWindow::restoreFrame()
{
    // Without settings, a stored frame or a frame Qt accepts, the window is centred on the primary
    // screen's usable area.
    const auto stored = settings_ != nullptr ? settings_->find(frameKey) : std::nullopt;
    if (stored)
        if (view_->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*stored))))
            return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = view_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        view_->move(frame.topLeft());
    }
}

} // namespace zevrin
