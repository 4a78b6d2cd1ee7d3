#include "Platform/Media/VideoDeviceWatcher.h"

#include "Platform/Media/VideoDevices.h"
#include "Platform/Runtime/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace zevrin {

VideoDeviceWatcher::VideoDeviceWatcher(const std::string& folder, QObject* parent)
    : QObject(parent), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (!inotify_) {
        Log::error(std::string("camera watch: no inotify: ") + std::strerror(errno));
        return;
    }
    // A node that appears, goes, is renamed, or gets its group and mode from the device manager.
    constexpr std::uint32_t changes =
        IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
    if (::inotify_add_watch(inotify_.get(), folder.c_str(), changes) < 0) {
        Log::error("camera watch: cannot watch " + folder + ": " + std::strerror(errno));
        inotify_.reset();
        return;
    }
    notifier_ = new QSocketNotifier(qintptr(inotify_.get()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readChanges(); });
}

VideoDeviceWatcher::~VideoDeviceWatcher()
{
    // The notifier goes before the descriptor it watches.
    delete notifier_;
}

void VideoDeviceWatcher::readChanges()
{
    bool changed = false;
    // Aligned for the events read into it; a name is at most NAME_MAX bytes.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t size = ::read(inotify_.get(), buffer, sizeof buffer);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            break; // EAGAIN: read to the end
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= size;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (at + ssize_t(sizeof(inotify_event) + event.len) > size)
                break; // the kernel never splits an event; a short read would be a fault
            const char* name = buffer + at + sizeof(inotify_event);
            // The kernel's queue overflowed: whatever was lost may have been a camera.
            if (event.mask & IN_Q_OVERFLOW)
                changed = true;
            else if (event.len > 0 && isVideoNodeName(std::string(name, strnlen(name, event.len))))
                changed = true;
            at += ssize_t(sizeof(inotify_event) + event.len);
        }
    }
    // Last: the owner may drop the watcher from its callback.
    if (changed && onChange)
        onChange();
}

} // namespace zevrin
