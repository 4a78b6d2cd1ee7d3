#pragma once
// Tells when cameras may have come or gone: a video device node ("videoN") appearing in or
// disappearing from the device folder, or changing who may open it. The last matters because
// a node is made before the device manager gives it its group and mode, so a camera plugged
// in can only be opened from that second change on; each change is a reason to list the
// cameras again, never a camera itself.
//
// `DeviceWatch` is what a device list's owner holds while it wants to hear of changes;
// `VideoDeviceWatcher` is the real one, over inotify on the folder. Tests hand in their own
// watch and call its `onChange`.
//
// Main thread, or whichever thread makes the watcher: the notices come from that thread's
// event loop, once for every batch of changes read together, and never after the watcher is
// destroyed.

#include "Platform/FileSystem/UniqueFd.h"

#include <QObject>

#include <functional>
#include <string>

class QSocketNotifier;

namespace zevrin {

class DeviceWatch
{
public:
    virtual ~DeviceWatch() = default;
    // Called when the devices may have changed; set by the owner right after making the watch.
    std::function<void()> onChange;
};

class VideoDeviceWatcher final : public QObject, public DeviceWatch
{
    Q_OBJECT
public:
    // Watches `folder`, where the device nodes are; tests point elsewhere. A folder that
    // cannot be watched leaves the watcher silent (`watching()` false): the list is then only
    // read when the card opens, as before.
    explicit VideoDeviceWatcher(const std::string& folder = "/dev", QObject* parent = nullptr);
    ~VideoDeviceWatcher() override;

    bool watching() const { return notifier_ != nullptr; }

private:
    void readChanges();

    UniqueFd inotify_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace zevrin
