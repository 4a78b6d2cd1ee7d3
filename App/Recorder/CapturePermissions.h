#pragma once
// Whether the recorder may use the camera and the microphone. The answer comes from a provider,
// so the flows for a permission not yet decided and for a refused one stay in place for a system
// that asks, and tests drive them with a provider of their own.
//
// On X11 nothing asks: every client may open the video devices its user can read and record
// from the sound server, so the system's provider answers "allowed" for both and never prompts.
// A device the user's account cannot open shows up as a camera that cannot be opened, not as a
// refused permission. There are no privacy settings to open.
//
// Main thread only.

#include "Recorder/CaptureDevices.h"

#include <functional>
#include <memory>

namespace zevrin {

class CapturePermissions
{
public:
    // The numbers are the ones the recorder's log lines give.
    enum class Status { notAsked = 0, restricted = 1, denied = 2, allowed = 3 };

    virtual ~CapturePermissions() = default;
    virtual Status status(CaptureDevices::Kind kind) = 0;
    // Asks the user; `answer` comes later on the main thread.
    virtual void request(CaptureDevices::Kind kind, std::function<void(bool granted)> answer) = 0;
    // Opens the system's list where the user may allow the device; nothing where none exists.
    virtual void openPrivacySettings(CaptureDevices::Kind) {}

    // This system's: always allowed.
    static std::shared_ptr<CapturePermissions> system();
};

} // namespace zevrin
