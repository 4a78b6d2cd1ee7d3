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
// Where the bubble goes is BubbleModel's business (its sizes and places, apart from any window);
// the side stays within 90 to 520 points and fits the area. The larger of width and height is
// stored under "webcamSize" after every resize by the user, the shape under "webcamShape" on
// every change. The windows are WebcamBubbleView and WebcamHandleView, floating in the window
// registry the bubble is given; the camera is BubbleCamera, whose feeder queue runs on the
// bubble's clock, as does the hover check.
//
// A camera that fails while open (unplugged, or a picture that cannot be decoded) says so once
// through `onCameraLost`; the bubble hides and the recording goes on without its frames.
//
// Coordinates are global points with the origin at the bottom left of the primary display.
//
// Main thread only; the camera's threads stay inside BubbleCamera.

#include "Core/Geometry/Geometry.h"
#include "Core/Recording/BubbleModel.h"
#include "Core/Recording/CamShape.h"
#include "Platform/Media/CameraReader.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"
#include "Recorder/BubbleCamera.h"
#include "Recorder/CameraFeed.h"
#include "Recorder/CaptureDevices.h"
#include "Recorder/CapturePermissions.h"
#include "Recorder/RecorderHooks.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;

namespace zevrin {

class WebcamBubbleView;
class WebcamHandleView;
class WindowLevels;

namespace WebcamGeometry {

// The shape from a stored number: anything but 0 to 3 is a circle.
CamShape shapeFromSetting(std::optional<double> raw);

} // namespace WebcamGeometry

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
    static constexpr double handleSide = BubbleModel::handleSide;
    static constexpr double handleReach = BubbleModel::handleReach;
    static constexpr int level = 30;
    static constexpr int handleLevel = 31;

    // `clock` runs the hover check and the camera's feeder; the windows float in `levels`. Both
    // must outlive the bubble.
    WebcamBubble(UserDefaults& settings, Clock& clock, WindowLevels& levels, Options options = {});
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
    Shape shape() const { return model_.shape(); }
    std::optional<Rect> area() const { return model_.area(); }
    bool isFeeding() const { return camera_.isFeeding(); }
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
    void layOut(const Rect& frame);
    void place(const Rect& frame);
    void placeHandle();
    void scheduleHover();
    void showPreview();
    void cameraEnded(const std::string& reason);
    Point pointerNow() const;

    UserDefaults& settings_;
    Clock& clock_;
    WindowLevels& levels_;
    Options options_;
    // All main thread.
    std::unique_ptr<QWidget> panel_;
    WebcamBubbleView* view_ = nullptr;
    std::unique_ptr<QWidget> handle_;
    WebcamHandleView* handleView_ = nullptr;
    BubbleModel model_;
    // The bubble moves its own window: the move it hears then is not the user's drag.
    bool placing_ = false;
    bool hidden_ = false;
    bool handleWanted_ = false;
    std::optional<Clock::Handle> hover_;
    // Last, so the camera thread is joined before anything its reports reach goes.
    BubbleCamera camera_;
};

} // namespace zevrin
