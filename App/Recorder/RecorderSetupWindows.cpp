/*
 * Connects the recorder's setup hook to the overlay and the setup card, and gives the card its
 * device lists. Device queries go to CaptureDevices with the system provider, and their results
 * are converted to Qt strings on the way back. Opening installs the caller's callbacks on the
 * setup and then shows it; later calls reach the overlay or the card through that same setup
 * object.
 */
#include "Recorder/RecorderSetupWindows.h"

#include "Platform/X11/WindowLevels.h"
#include "Recorder/CaptureDevices.h"

namespace zevrin {

namespace {

CaptureDevices::Kind captureKind(ChooserDevices::Kind kind)
{
    // Any kind other than camera is looked up as a microphone.
    return kind == ChooserDevices::Kind::camera ? CaptureDevices::Kind::camera
                                                : CaptureDevices::Kind::microphone;
}

ChooserDevices::Device shown(const CaptureDevices::Device& device)
{
    return {QString::fromStdString(device.uniqueID), QString::fromStdString(device.localizedName)};
}

std::optional<ChooserDevices::Device> shown(const std::optional<CaptureDevices::Device>& device)
{
    if (!device)
        return std::nullopt;
    // The dereferenced value selects the overload for a plain device, so this is not a recursive
    // call.
    return shown(*device);
}

} // namespace

std::vector<ChooserDevices::Device> SystemChooserDevices::all(Kind kind) const
{
    std::vector<Device> out;
    for (const CaptureDevices::Device& device :
         CaptureDevices::all(captureKind(kind), CaptureDevices::systemProvider()))
        out.push_back(shown(device));
    return out;
}

std::optional<ChooserDevices::Device> SystemChooserDevices::current(Kind kind) const
{
    return shown(
        CaptureDevices::current(captureKind(kind), CaptureDevices::systemProvider(), settings_));
}

std::optional<ChooserDevices::Device> SystemChooserDevices::chosen(Kind kind) const
{
    return shown(
        CaptureDevices::chosen(captureKind(kind), CaptureDevices::systemProvider(), settings_));
}

std::optional<QString> SystemChooserDevices::savedID(Kind kind) const
{
    // The stored ID is returned as it is, without checking here that such a device is present.
    const std::optional<std::string> id = CaptureDevices::savedID(captureKind(kind), settings_);
    if (!id)
        return std::nullopt;
    return QString::fromStdString(*id);
}

void SystemChooserDevices::setSavedID(std::optional<QString> id, Kind kind)
{
    // Stays empty when no ID is given, and that absence is passed on to the settings call rather
    // than an empty string.
    std::optional<std::string> stored;
    if (id)
        stored = id->toStdString();
    CaptureDevices::setSavedID(stored, captureKind(kind), settings_);
}

std::unique_ptr<DeviceWatch> SystemChooserDevices::watch()
{
    return std::make_unique<VideoDeviceWatcher>();
}

// devices_ is declared before setup_, so it is built before setup_ receives it and destroyed after
// it. Keep that member order.
RecorderSetupWindows::RecorderSetupWindows(UserDefaults& settings, WindowLevels& levels,
                                           ScreenGrabber& grabber)
    : devices_(settings), levels_(levels), setup_(devices_, settings, levels, grabber)
{
}

void RecorderSetupWindows::open(QScreen* screen, const RecorderChoice& saved, Events events)
{
    // The lambda holds its own copy of the callback because `events` ends with this call. The test
    // matters because calling an empty std::function throws.
    setup_.onStart = [start = events.start](RecordingTarget target, RecorderChoice choice) {
        if (start)
            start(std::move(target), choice);
    };
    // Both callbacks are assigned before show(), so the setup never appears with those of an
    // earlier opening.
    setup_.onCancel = events.cancel;
    RecorderSetup::Extras extras;
    extras.webcam = events.webcam;
    extras.microphone = events.microphone;
    extras.shape = events.shape;
    extras.camera = events.camera;
    extras.area = events.area;
    extras.prompter = events.prompter;
    setup_.show(screen, saved, std::move(extras));
}

void RecorderSetupWindows::close()
{
    setup_.close();
}

std::optional<Rect> RecorderSetupWindows::area() const
{
    // The overlay only exists while the setup is open.
    return setup_.overlay() ? setup_.overlay()->area() : std::nullopt;
}

void RecorderSetupWindows::turnOffWebcam()
{
    setup_.chooser().turnOffWebcam();
}

void RecorderSetupWindows::turnOffMicrophone()
{
    setup_.chooser().turnOffMicrophone();
}

void RecorderSetupWindows::orderOut()
{
    // Only hides the windows: the setup stays open with its overlay and card, which lets
    // orderFront() bring the same ones back. Either may be absent, so each is tested by itself.
    if (SetupOverlay* overlay = setup_.overlay())
        for (SetupView* panel : overlay->panels())
            panel->hide();
    if (QWidget* card = setup_.chooser().panel())
        card->hide();
}

void RecorderSetupWindows::orderFront()
{
    if (SetupOverlay* overlay = setup_.overlay())
        for (SetupView* panel : overlay->panels()) {
            panel->show();
            levels_.raise(panel);
        }
    // The card is raised after the panels so that it ends up above them where they share a level.
    // It alone is activated, as the window meant to take the keyboard.
    if (QWidget* card = setup_.chooser().panel()) {
        card->show();
        levels_.raise(card);
        card->activateWindow();
    }
}

void RecorderSetupWindows::turnOffPrompter()
{
    setup_.chooser().turnOffPrompter();
}

} // namespace zevrin
