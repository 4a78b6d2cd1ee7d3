/*
 * Gives the recorder's replaceable parts their minimal bodies, plus a working Esc watch. The setup
 * reports a start as soon as it is opened, and the pointer, camera and webcam calls answer false,
 * which the controller takes as not available. The side-file paths are still computed in full,
 * because a stop needs them whatever was sampled. LocalEscapeWatch filters the application's
 * events between watch() and unwatch().
 */
#include "Recorder/RecorderHooks.h"

#include "Core/Recording/RecordingSideNames.h"
#include "Core/Recording/RecordingsFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>

namespace zevrin {

void RecorderSetupHook::open(QScreen*, const RecorderChoice& saved, Events events)
{
    if (events.start)
        events.start(RecordingTarget::wholeScreen(QGuiApplication::primaryScreen()), saved);
}

bool PointerRecorderHook::start(Rect)
{
    return false;
}

void PointerRecorderHook::setBubble(Bubble) {}

void PointerRecorderHook::setVideoTime(VideoTime) {}

bool PointerRecorderHook::save(const QString&)
{
    return false;
}

bool PointerRecorderHook::saveCamera(const QString&)
{
    return false;
}

// Only works out a path and creates nothing. The name comes from the movie's, the folder from the
// user's environment, so the result need not lie beside the movie.
QString PointerRecorderHook::cleanURL(const QString& video) const
{
    const auto dirs = RecordingsFolder::UserDirs::fromEnvironment();
    const auto name = RecordingSideNames::cleanName(QFile::encodeName(video).toStdString());
    return QFile::decodeName((RecordingSideNames::cleanFolder(dirs) / name).c_str());
}

QString PointerRecorderHook::camURL(const QString& video) const
{
    const auto dirs = RecordingsFolder::UserDirs::fromEnvironment();
    const auto name = RecordingSideNames::camName(QFile::encodeName(video).toStdString());
    return QFile::decodeName((RecordingSideNames::cleanFolder(dirs) / name).c_str());
}

void EventLogHook::start(Rect, VideoTime) {}

void EventLogHook::save(const QString&) {}

bool WebcamHook::show(Rect)
{
    return false;
}

void WebcamHook::follow(Rect) {}

void WebcamHook::startFeeding(std::shared_ptr<CameraFeed>) {}

void PrompterHook::show(QScreen*, Mode, Focus) {}

void PrompterHook::setRunning(bool) {}

LocalEscapeWatch::~LocalEscapeWatch()
{
    unwatch();
}

void LocalEscapeWatch::watch(std::function<void()> onEscape)
{
    unwatch();
    onEscape_ = std::move(onEscape);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void LocalEscapeWatch::unwatch()
{
    // The stored callback doubles as the sign that the filter is installed, which makes a repeated
    // unwatch() harmless.
    if (!onEscape_)
        return;
    onEscape_ = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool LocalEscapeWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !onEscape_)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat is let through, so holding Esc down counts as one press.
    if (key->key() != Qt::Key_Escape || key->isAutoRepeat())
        return QObject::eventFilter(watched, event);
    // Swallowed: an Esc that cancels the countdown must not also close whatever has the focus.
    const std::function<void()> onEscape = onEscape_;
    // Called through a copy, because the callback may call unwatch(), which would destroy
    // onEscape_ while it is still running.
    onEscape();
    return true;
}

} // namespace zevrin
