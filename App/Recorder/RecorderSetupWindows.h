#pragma once
// The recorder's real setup behind the controller's setup hook: the dimmed overlay on every
// screen with the area and window picking, and the setup card, listing this computer's cameras
// and microphones.
//
// Main thread only.

#include "Recorder/RecorderChooser.h"
#include "Recorder/RecorderHooks.h"
#include "Recorder/RecorderSetup.h"

namespace zevrin {

class ScreenGrabber;
class WindowLevels;

// The card's device lists over the sound server's sources and the video devices, with the
// picks stored in the settings it is given.
class SystemChooserDevices final : public ChooserDevices
{
public:
    explicit SystemChooserDevices(UserDefaults& settings) : settings_(settings) {}

    std::vector<Device> all(Kind kind) const override;
    std::optional<Device> current(Kind kind) const override;
    std::optional<Device> chosen(Kind kind) const override;
    std::optional<QString> savedID(Kind kind) const override;
    void setSavedID(std::optional<QString> id, Kind kind) override;
    // The video device nodes coming and going.
    std::unique_ptr<DeviceWatch> watch() override;

private:
    UserDefaults& settings_;
};

class RecorderSetupWindows final : public RecorderSetupHook
{
public:
    // `levels` and `grabber` must outlive the windows.
    RecorderSetupWindows(UserDefaults& settings, WindowLevels& levels, ScreenGrabber& grabber);

    void open(QScreen* screen, const RecorderChoice& saved, Events events) override;
    void close() override;
    std::optional<Rect> area() const override;
    void turnOffWebcam() override;
    void turnOffMicrophone() override;
    void orderOut() override;
    void orderFront() override;
    void turnOffPrompter() override;

private:
    SystemChooserDevices devices_;
    WindowLevels& levels_;
    RecorderSetup setup_;
};

} // namespace zevrin
