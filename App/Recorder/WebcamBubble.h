#pragma once
// The webcam bubble: a small floating window with the live camera picture over the area being
// set up or recorded, in one of four shapes, dragged anywhere inside that area and resized with
// its corner handle, the scroll wheel or its context menu.
//
// It serves a recording in one of two ways. While nothing else draws the camera, the bubble
// window itself is captured with the screen: it carries RecordedWindows::identifier, which keeps
// it in the engine's picture. While the engine draws the camera itself, the bubble hands every
// camera frame to the engine's CameraFeed and drops the identifier, so the window is left out
// of the capture and the camera is not recorded twice.
//
// Sizes. The bubble's size is one number, its side s in points; the shape turns it into a width
// and a height (WebcamGeometry). The side stays within 90 to 520 points and always fits the
// area with 8 points to spare on each side; the larger of width and height is stored under
// "webcamSize" after every resize by the user, the shape under "webcamShape" on every change.
//
// The camera is read through CameraReader on its own thread. Each frame is mirrored there (the
// user sees themself as in a mirror), kept as the latest preview picture, which the main thread
// paints at most once per frame it gets round to, and, while feeding, handed to the feeder: a
// serial queue "net.zevrin.camfeed" that passes frames on to the feed. A frame that arrives
// while the previous one still waits for the queue replaces it, so a slow consumer never holds
// up the camera; the dropped ones are counted. A camera that fails while open (unplugged, or a
// picture that cannot be decoded) says so once through `onCameraLost`; the recording goes on
// without the bubble's frames.
//
// Coordinates are global points with the origin at the bottom left of the primary display.
//
// Threads: everything runs on the main thread except `CameraLink` (below), which the camera
// thread and the feeder queue share under its own lock.

#include "Core/Geometry/Geometry.h"
#include "Core/Recording/CamShape.h"
#include "Platform/Media/CameraReader.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"
#include "Recorder/CameraFeed.h"
#include "Recorder/CaptureDevices.h"
#include "Recorder/CapturePermissions.h"
#include "Recorder/RecorderHooks.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;

namespace zevrin {

// The bubble's sizes and places, apart from any window.
namespace WebcamGeometry {

constexpr double margin = 8;
constexpr double cornerInset = 24;
constexpr double maxSide = 520;
constexpr double minSide = 90;
constexpr double missingSide = 180;
constexpr double firstShare = 0.24;
constexpr double firstMin = 130;
constexpr double firstMax = 220;
constexpr double wideAspect = 1.7777777777777777;
constexpr double tallAspect = 0.75;
// The menu's Small, Medium and Large.
constexpr double menuSides[3] = {130, 200, 320};

// The shape from a stored number: anything but 0 to 3 is a circle.
CamShape shapeFromSetting(std::optional<double> raw);
// Width and height of a side s, rounded to whole points (halves away from zero).
Size box(CamShape shape, double side);
// The picture's corner radius for a bubble of that size.
double radius(CamShape shape, Size size);
// The side kept within what the shape allows over `area` (nothing: no area known).
double clampSize(double side, CamShape shape, const std::optional<Rect>& area);
// `rect` moved inside `area` with the margin to spare, or centred on an axis it does not fit;
// whole points. Unchanged without an area or when the area has no room inside its margins.
Rect inside(const Rect& rect, const std::optional<Rect>& area);
// The side stored on the first show over `area`: 24 % of its shorter side within 130 to 220.
double firstSide(const Rect& area);
// Where a bubble now at `current` goes when the area changes from `before` to `after`, with its
// new size `box`: it keeps its distance to the nearer edges, unless it was far from the old
// area (or there was none) and goes to the new area's lower right corner.
Point follow(const std::optional<Rect>& before, const Rect& after, const Rect& current, Size box);
// The side the handle's drag at `pointer` asks for; the bubble's top-left corner stays.
double dragSide(CamShape shape, const Rect& panel, Point pointer);
// The side after a wheel turn: one point per unit of a precise delta, eight per line.
double scrollSide(const Rect& panel, double deltaY, bool precise);

} // namespace WebcamGeometry

// Shared by the camera thread (which writes) and the feeder queue and main thread (which read).
class CameraLink;

class WebcamBubble final : public QObject, public WebcamHook
{
    Q_OBJECT
public:
    using Shape = CamShape;

    struct Options
    {
        // The camera to open; the current one of the settings when empty.
        std::function<std::optional<CaptureDevices::Device>()> currentCamera;
        // Opens a camera (a V4L2 device when empty); nothing, with the reason, when it cannot.
        std::function<std::unique_ptr<CameraReader>(const CaptureDevices::Device&,
                                                    CameraReader::OnFrame, CameraReader::OnEnded,
                                                    std::string* error)>
            openCamera;
        // Whether the camera may be used (this system's when empty).
        std::shared_ptr<CapturePermissions> permissions;
        // Where the pointer is, in global points (the real cursor when empty).
        std::function<Point()> pointer;
        // Told once when an open camera stops delivering, with the reason.
        std::function<void(const std::string& reason)> onCameraLost;
    };

    static constexpr double hoverSeconds = 0.1;
    static constexpr double handleFadeSeconds = 0.12;
    static constexpr double handleSide = 22;
    static constexpr double handleReach = 18;
    static constexpr int level = 30;
    static constexpr int handleLevel = 31;

    WebcamBubble(UserDefaults& settings, Clock& clock, Options options = {});
    ~WebcamBubble() override;

    // The controller's hook.
    bool isShown() const override { return panel_ != nullptr; }
    bool show(Rect area) override;
    QString cameraName() const override;
    void follow(Rect area) override;
    std::optional<std::pair<Rect, CamShape>> bubble() const override;
    void startFeeding(std::shared_ptr<CameraFeed> feed) override;
    void stopFeeding() override;
    void close() override;
    void setHidden(bool hidden) override;

    // The move from `before` (nothing: unknown) to `after`.
    void follow(const std::optional<Rect>& before, const Rect& after);
    void setShape(Shape shape) override;
    Shape shape() const { return shape_; }
    std::optional<Rect> area() const { return area_; }
    bool isFeeding() const { return feed_ != nullptr; }
    bool isHidden() const { return hidden_; }
    // Switches an open bubble to the camera the settings now name; true when it shows it.
    bool useCurrentCamera() override;

    // The three ways of resizing by the user.
    void scroll(double deltaY, bool precise);
    void pickSize(double side);
    void dragHandle(Point pointer);
    // The context menu; its actions act on this bubble.
    std::unique_ptr<QMenu> makeMenu();
    // What the mover does after the panel moved: back inside the area.
    void panelMoved();
    // One tick of the hover check (every 0.1 s while open).
    void updateHandle();

    // The windows, for the controller's sampling and for tests; null while closed.
    QWidget* panel() const { return panel_.get(); }
    QWidget* handle() const { return handle_.get(); }
    // The panel's frame in global points; nothing while closed.
    std::optional<Rect> frame() const;
    bool handleWanted() const { return handleWanted_; }
    // Frames the feeder let go because a newer one came before they were passed on.
    int droppedFrames() const;

private:
    class BubbleView;
    class HandleView;
    friend class BubbleView;
    friend class HandleView;

    void layOut(const Rect& frame);
    void relayAround(Point centre, double side, bool store);
    void placeHandle();
    void scheduleHover();
    void showPreview();
    bool openCamera(const CaptureDevices::Device& device);
    Point pointerNow() const;

    UserDefaults& settings_;
    Clock& clock_;
    Options options_;
    // All main thread.
    std::unique_ptr<QWidget> panel_;
    BubbleView* view_ = nullptr;
    std::unique_ptr<QWidget> handle_;
    HandleView* handleView_ = nullptr;
    std::optional<Rect> area_;
    Shape shape_ = Shape::circle;
    bool placing_ = false;
    bool hidden_ = false;
    bool handleWanted_ = false;
    std::optional<Clock::Handle> hover_;
    std::shared_ptr<CameraFeed> feed_;
    std::optional<CaptureDevices::Device> device_;
    std::shared_ptr<CameraLink> link_;
    std::unique_ptr<CameraReader> reader_;
};

} // namespace zevrin
