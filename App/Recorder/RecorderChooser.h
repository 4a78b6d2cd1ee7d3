#pragma once
// The recorder's setup card: a small floating card at the right of the screen where the user
// chooses what to record (screen, window or area) and the extras (microphone, system sound,
// webcam with its shape, click ripples, pressed shortcuts, teleprompter) and which camera and
// microphone to use, and then starts or cancels.
//
// The card owns none of the workflow. It edits a working copy of the choice and reports every
// change someone else must act on through `Events`; the recorder controller stores the choice
// when the user starts. The only settings the card writes itself are the webcam shape
// ("webcamShape") and, through the devices, the chosen camera and microphone. It never closes
// itself, not even on Start or Cancel.
//
// The card floats at level 32 above the setup overlay, is never in our captures, and borrows
// the keyboard while it shows (Return starts, Esc cancels, the arrows change the kind and the
// window) and gives it back when it closes.
//
// Its choice is a plain value kept in Core so the settings can store it without depending on
// the recorder.
//
// Main thread only.

#include "Core/Recording/RecorderChoice.h"
#include "Platform/Media/VideoDeviceWatcher.h"
#include "Recorder/PickableWindow.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace zevrin {

class UserDefaults;
class WindowLevels;

class ChooserCard;
class ChooserPanel;

// The cameras and microphones the card offers, and the user's pick among them. The capture
// devices of the recorder answer it; tests hand in their own.
class ChooserDevices
{
public:
    enum class Kind { camera, microphone };
    struct Device
    {
        QString uniqueID;
        QString localizedName;
        friend bool operator==(const Device&, const Device&) = default;
    };

    virtual ~ChooserDevices() = default;
    // Every device of the kind that can be used now.
    virtual std::vector<Device> all(Kind kind) const = 0;
    // The device a recording would use now: the saved one while it is there, else the system's
    // default; nothing when there is none.
    virtual std::optional<Device> current(Kind kind) const = 0;
    // The saved device while it is there; nothing means the system default is used.
    virtual std::optional<Device> chosen(Kind kind) const = 0;
    // The saved device's id, also while it is away.
    virtual std::optional<QString> savedID(Kind kind) const = 0;
    // Stores the pick; nothing removes the saved id.
    virtual void setSavedID(std::optional<QString> id, Kind kind) = 0;
    // Starts hearing of devices plugged in or out, for as long as the watch is kept; none when
    // the devices cannot be watched.
    virtual std::unique_ptr<DeviceWatch> watch() { return nullptr; }
};

class RecorderChooser
{
public:
    using Choice = RecorderChoice;

    // What the card reports, each raised on the main thread; unset callbacks are skipped.
    struct Events
    {
        std::function<void(Choice::Kind)> kind;            // another kind tile was chosen
        std::function<void(const PickableWindow&)> window; // a window row was chosen
        std::function<void(bool)> webcam;                  // the Webcam switch
        std::function<void(bool)> microphone;              // the Microphone switch
        std::function<void(int)> shape;                    // a webcam shape chip, 0 to 3
        std::function<void()> camera;                      // the camera in use changed
        std::function<void(bool)> prompter;                // the Teleprompter switch
        std::function<void(Choice)> start; // Start, Return or Enter, when it can start
        std::function<void()> cancel;      // Cancel or Esc
    };

    static constexpr int level = 32;

    // `devices` must outlive the chooser.
    // The webcam's shape is read from and stored in `settings`.
    // The card floats at its level in `levels`; `devices` and `levels` must outlive the chooser.
    RecorderChooser(ChooserDevices& devices, UserDefaults& settings, WindowLevels& levels);
    ~RecorderChooser();
    RecorderChooser(const RecorderChooser&) = delete;
    RecorderChooser& operator=(const RecorderChooser&) = delete;

    // Closes any open card, then shows a new one on `screen` with the starting choice and the
    // windows its list offers.
    void show(QScreen* screen, Choice choice, std::vector<PickableWindow> windows, Events events);
    void close();

    // The window picked elsewhere (the overlay), or none; raises nothing.
    void setWindow(std::optional<PickableWindow> window);
    // These change the open card's choice and raise nothing.
    void turnOffMicrophone();
    void turnOffWebcam();
    void turnOffPrompter();
    // A camera or microphone was connected or disconnected. The open card hears of it by
    // itself through the devices' watch.
    void devicesChanged();

    // The card's window and the card while shown, else null.
    QWidget* panel() const;
    ChooserCard* card() const;

private:
    ChooserDevices& devices_;
    UserDefaults& settings_;
    WindowLevels& levels_;
    std::unique_ptr<ChooserPanel> panel_;
    QPointer<ChooserCard> card_;
};

} // namespace zevrin
