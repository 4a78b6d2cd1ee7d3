#pragma once
// Which camera and which microphone the recorder uses. The user's pick is stored as the device's
// unique ID ("recCameraID", "recMicID"); `current` answers the picked device while it is plugged
// in and usable, and the system's default otherwise, so a camera that comes back is used again
// without a new pick. Nothing is kept between calls: each reads the settings and asks the system
// afresh.
//
// Microphones are the sound server's sources (the monitors of its sinks, which play rather than
// hear, are left out); their unique ID is the source's name. Cameras are the V4L2 devices that
// capture pictures; their unique ID is where the device is plugged in (the bus), which stays the
// same when its /dev/video number changes, and a device with several nodes is listed once. The
// system's default microphone is the server's default source; the default camera is the first
// camera listed.
//
// The system's lists come through a `Provider`, so tests hand in their own.

#include "Platform/Settings/UserDefaults.h"
#include "Recorder/RecorderSettingKeys.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zevrin::CaptureDevices {

enum class Kind { microphone, camera };

struct Device
{
    std::string uniqueID;
    std::string localizedName;
    // What the recorder opens: the source's name, or the camera's "/dev/videoN".
    std::string openName;
    bool connected = true;
    bool suspended = false;
    friend bool operator==(const Device&, const Device&) = default;
};

class Provider
{
public:
    virtual ~Provider() = default;
    // The devices of the kind in the system's order; may hold unusable devices and repeats.
    virtual std::vector<Device> devices(Kind kind) = 0;
    // The device with this ID, whatever its state; nothing when the system knows none.
    virtual std::optional<Device> deviceWithUniqueID(Kind kind, const std::string& id) = 0;
    // The system's default device for the kind, if any.
    virtual std::optional<Device> defaultDevice(Kind kind) = 0;
};

// The sound server and the video devices of this computer.
Provider& systemProvider();

// The settings key of the kind.
const SettingKey<std::string>& key(Kind kind);

std::optional<std::string> savedID(Kind kind, const UserDefaults& store);
// Nothing removes the key, so the system default applies again.
void setSavedID(const std::optional<std::string>& id, Kind kind, UserDefaults& store);
// The saved device while it exists and is usable; never the system default.
std::optional<Device> chosen(Kind kind, Provider& provider, const UserDefaults& store);
// `chosen`, else the system's default device (which may be none).
std::optional<Device> current(Kind kind, Provider& provider, const UserDefaults& store);
// The usable devices in the system's order, each ID once.
std::vector<Device> all(Kind kind, Provider& provider);

} // namespace zevrin::CaptureDevices
