#pragma once
// The parts of a recording that the recorder controller drives but does not own the making of:
// the setup card and overlay, the pointer recorder, the event log, the presenter effects, the
// webcam bubble, the teleprompter and the Esc watch of the countdown. Each is a small class
// whose own bodies do the least a recording needs, so the controller runs with whichever of
// them exist and a test overrides the ones it watches:
//   - the setup starts at once on the whole primary screen with the stored choice;
//   - the pointer recorder does not run, so the engine records the system cursor and no side
//     copies are kept; the event log records nothing;
//   - no presenter effects, no webcam bubble, no teleprompter (the application hands in the
//     real card, Teleprompter);
//   - Esc is watched only while it is typed into this application.
// The camera and microphone permissions come from the controller's CapturePermissions, which
// on this system allows both without asking.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Core/Recording/CamShape.h"
#include "Core/Recording/RecorderChoice.h"
#include "Recorder/CameraFeed.h"
#include "Recorder/PointerFeed.h"
#include "Recorder/RecordingTarget.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QScreen;

namespace zevrin {

// The setup card and its dimmed overlay.
class RecorderSetupHook
{
public:
    struct Events
    {
        // Start pressed with what to record; no target when nothing is picked yet.
        std::function<void(std::optional<RecordingTarget> target, RecorderChoice choice)> start;
        std::function<void()> cancel;
        // The webcam switch of the card.
        std::function<void(bool on)> webcam;
        // The card's microphone switch, a webcam shape chip (0 to 3) and a camera picked in its
        // list; the overlay's area whenever it changes.
        std::function<void(bool on)> microphone;
        std::function<void(int shape)> shape;
        std::function<void()> camera;
        std::function<void(std::optional<Rect> area)> area;
        // The teleprompter switch of the card.
        std::function<void(bool on)> prompter;
    };

    virtual ~RecorderSetupHook() = default;
    // Opens the setup on `screen` with the saved choice. Here: starts at once on the whole
    // primary screen.
    virtual void open(QScreen* screen, const RecorderChoice& saved, Events events);
    virtual void close() {}
    // The area the overlay shows now, in global points; nothing before one is chosen.
    virtual std::optional<Rect> area() const { return std::nullopt; }
    // Switches the webcam off in the card's choice (no camera after all).
    virtual void turnOffWebcam() {}
    virtual void turnOffMicrophone() {}
    // Takes the overlay and the card off the screen while the system asks for a permission,
    // and brings them back (the card as the key window).
    virtual void orderOut() {}
    virtual void orderFront() {}
    // Switches the teleprompter off in the card's choice (the user closed it).
    virtual void turnOffPrompter() {}
};

// Movie time in seconds; nothing before the recording rolls and while it is paused.
using VideoTime = std::function<std::optional<double>()>;

// The 60 Hz pointer and bubble sampler and its side files.
class PointerRecorderHook
{
public:
    // The bubble's frame (global points) and shape, or nothing while no bubble shows.
    using Bubble = std::function<std::optional<std::pair<Rect, CamShape>>()>;

    virtual ~PointerRecorderHook() = default;
    // Begins sampling over `area`; false when this build has no pointer recorder, and the
    // recording then draws the system cursor.
    virtual bool start(Rect area);
    virtual void stop() {}
    std::shared_ptr<PointerFeed> feed() const { return feed_; }
    std::shared_ptr<CameraFeed> camera() const { return camera_; }
    virtual void setBubble(Bubble bubble);
    virtual void setVideoTime(VideoTime videoTime);
    // Write the pointer track and the camera track of `video`; true when written.
    virtual bool save(const QString& video);
    virtual bool saveCamera(const QString& video);

    // The copy without the pointer and the webcam movie of `video`: "rec-clean" beside the
    // event-log folder, named after the movie's base name.
    virtual QString cleanURL(const QString& video) const;
    virtual QString camURL(const QString& video) const;

private:
    std::shared_ptr<PointerFeed> feed_ = std::make_shared<PointerFeed>();
    std::shared_ptr<CameraFeed> camera_ = std::make_shared<CameraFeed>();
};

// The clicks, moves and keys of a recording.
class EventLogHook
{
public:
    virtual ~EventLogHook() = default;
    virtual void start(Rect area, VideoTime videoTime);
    virtual void stop() {}
    // Forgets what was collected (a discarded recording).
    virtual void clear() {}
    virtual void save(const QString& video);
};

// Pointer halo, click ripples and the pressed-shortcut bubble, which follow their settings.
class PresenterHook
{
public:
    virtual ~PresenterHook() = default;
    virtual void apply() {}
};

// The webcam bubble.
class WebcamHook
{
public:
    virtual ~WebcamHook() = default;
    // Its panel exists.
    virtual bool isShown() const { return false; }
    // Shows it over `area` with the current camera; false when no camera can be opened.
    virtual bool show(Rect area);
    // The current camera's name, for the log.
    virtual QString cameraName() const { return QStringLiteral("none"); }
    // Moves it from the area it sits in to `area`.
    virtual void follow(Rect area);
    virtual std::optional<std::pair<Rect, CamShape>> bubble() const { return std::nullopt; }
    virtual void setShape(CamShape) {}
    // Switches to the camera the settings now name; false when it cannot be shown.
    virtual bool useCurrentCamera() { return false; }
    virtual void startFeeding(std::shared_ptr<CameraFeed> feed);
    virtual void stopFeeding() {}
    virtual void close() {}
    // Orders it out while a permission question is on screen, and back.
    virtual void setHidden(bool) {}
};

// The teleprompter card.
class PrompterHook
{
public:
    enum class Mode { editing, reading };
    // Whether opening the card moves the keyboard into its script.
    enum class Focus { leave, script };

    virtual ~PrompterHook() = default;
    virtual bool isOpen() const { return false; }
    // Opens the card on `screen` unless it is open (an open card stays where it is), then sets
    // the mode; editing with `Focus::script` puts the text cursor into the script.
    virtual void show(QScreen* screen, Mode mode, Focus focus);
    // Leaves editing for the recording, rewinds and stops.
    virtual void ready() {}
    // Scrolls the script while true.
    virtual void setRunning(bool running);
    virtual void close() {}

    // Called when the user closes the card, before it closes itself.
    std::function<void()> onClose;
    // Asked when Esc is pressed in the card; true means the owner handled it.
    std::function<bool()> onEscape;
};

// Esc while the countdown runs.
class EscapeWatch
{
public:
    virtual ~EscapeWatch() = default;
    // Calls `onEscape` for each Esc press until `unwatch`; replaces an earlier watch.
    virtual void watch(std::function<void()> onEscape) = 0;
    virtual void unwatch() = 0;
};

// Esc typed into this application: taken before any widget sees it.
class LocalEscapeWatch final : public QObject, public EscapeWatch
{
public:
    ~LocalEscapeWatch() override;
    void watch(std::function<void()> onEscape) override;
    void unwatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onEscape_;
};

} // namespace zevrin
