#pragma once
// The recording setup: while the user chooses what to record, a dimmed panel covers every
// screen and the setup card floats above it.
//
// SetupOverlay owns one SetupView per screen and the current choice: a whole screen, one window
// of another program, or an area of a screen. The user picks with the mouse: a click on a
// screen, a click on a window (the one under the pointer is outlined), or an area moved by its
// inside, resized by its eight handles, drawn anew, or placed 640 × 360 by a click (the
// gestures themselves are SetupDrag's). What will be recorded stays clear; the rest is dimmed.
// The overlay answers the recording target when the user starts.
//
// The panels float at level 28, take the sharing type none (our own captures never show them)
// and let nothing through: every click on them is a choice.
//
// RecorderSetup joins the overlay and the card (RecorderChooser) for the recorder controller:
// show() opens both, the card's kind and window choices drive the overlay and a window picked
// on the overlay shows in the card; Start answers through onStart with the target and the
// card's choice (a beep and nothing else while there is no target, a window setup with no
// window picked), Cancel, Esc and a right click on the overlay through onCancel. The setup
// never closes itself: the controller calls close(). The area of the last closed overlay is
// offered to the next one.
//
// Coordinates are global points with the origin at the bottom left of the primary screen.
// Main thread only.

#include "Core/Recording/RecorderChoice.h"
#include "Recorder/PickableWindow.h"
#include "Recorder/RecorderChooser.h"
#include "Recorder/RecorderSetupDrag.h"
#include "Recorder/RecordingTarget.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace zevrin {

class ScreenGrabber;
class SetupOverlay;
class WindowLevels;

// The panel over one screen. Its pointer handlers take global points, so tests can drive it
// without a display.
class SetupView : public QWidget
{
    Q_OBJECT
public:
    // `still` is the screen as it was, shown under the dim when transparency does not work.
    SetupView(SetupOverlay& owner, QScreen* screen, QImage still);

    QScreen* screen() const { return screen_; }
    // The screen's frame in global points.
    Rect displayFrame() const;
    bool dragging() const { return drag_.has_value(); }
    bool showsStill() const { return !still_.isNull(); }

    void pointerMoved(Point global);
    void pressed(Point global);
    void dragged(Point global);
    void released(Point global);

    // The overlay is gone: the view ignores input until it is deleted.
    void detach() { owner_ = nullptr; }

    static constexpr double dimAlpha = 0.42;
    static constexpr double handleDiameter = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF toView(const Rect& global) const;
    void drawPill(QPainter& painter, const QString& text, QPointF top) const;
    void updateCursor(Point global);

    SetupOverlay* owner_;
    QPointer<QScreen> screen_;
    QImage still_;
    std::optional<SetupDrag> drag_;
};

class SetupOverlay
{
public:
    using Kind = RecorderChoice::Kind;

    // `screen` is the screen under the pointer; `region` a remembered area, used when one
    // screen holds it entirely, else the centred 60 % of the screen's usable area. The panels
    // float in `levels`; without a compositor `grabber` takes the stills they dim. Both must
    // outlive the overlay.
    SetupOverlay(Kind kind, QScreen* screen, std::optional<Rect> region,
                 std::vector<PickableWindow> windows, WindowLevels& levels, ScreenGrabber& grabber);
    ~SetupOverlay();
    SetupOverlay(const SetupOverlay&) = delete;
    SetupOverlay& operator=(const SetupOverlay&) = delete;

    // One panel per screen, in the toolkit's screen order; closes the earlier ones first.
    void show();
    // Removes the panels; the choice stays.
    void close();

    Kind kind() const { return kind_; }
    // A change to the window kind reads the window list again.
    void setKind(Kind kind);
    QScreen* screen() const { return screen_; }
    Rect region() const { return region_; }
    const std::optional<PickableWindow>& window() const { return window_; }
    // Redraws; raises no callback (the card picked it).
    void setWindow(std::optional<PickableWindow> window);
    const std::vector<PickableWindow>& windows() const { return windows_; }
    const std::optional<PickableWindow>& hover() const { return hover_; }

    // What is outlined: the screen's frame, the window's frame or the area.
    std::optional<Rect> area() const;
    // What Start records; nothing in the window kind without a window.
    std::optional<RecordingTarget> target() const;
    // The panel label: "●  " name "  ·  " the recording's pixel size.
    QString label() const;

    // Repaints the panels and reports a changed area through onArea.
    void redraw();

    std::vector<SetupView*> panels() const;

    // The user changed the choice with the mouse.
    std::function<void()> onChange;
    // The user right-clicked the overlay.
    std::function<void()> onCancel;
    // The outlined area changed (nothing: there is none now).
    std::function<void(std::optional<Rect>)> onArea;
    // Where setKind reads the windows from; tests hand in their own.
    std::function<std::vector<PickableWindow>()> listWindows = &PickableWindow::all;

    // The centred 60 % of a usable area, in whole points.
    static Rect defaultArea(const Rect& visibleFrame);

private:
    friend class SetupView;
    void pickScreen(QScreen* screen);
    void pickWindow(const PickableWindow& window);
    void setHover(std::optional<PickableWindow> window);
    void setRegion(const Rect& region) { region_ = region; }
    std::optional<PickableWindow> windowAt(Point global) const;

    Kind kind_;
    QPointer<QScreen> screen_;
    Rect region_;
    std::optional<PickableWindow> window_;
    std::vector<PickableWindow> windows_;
    std::optional<PickableWindow> hover_;
    std::optional<std::optional<Rect>> lastArea_; // outer: reported at all
    std::vector<QPointer<SetupView>> panels_;
    WindowLevels& levels_;
    ScreenGrabber& grabber_;
};

class RecorderSetup
{
public:
    // What the controller answers besides Start and Cancel: the webcam bubble, the microphone
    // permission, the bubble's shape, a camera change and the teleprompter (the card's events
    // of the same names), and the overlay's area for the bubble to follow.
    struct Extras
    {
        std::function<void(bool)> webcam;
        std::function<void(bool)> microphone;
        std::function<void(int)> shape;
        std::function<void()> camera;
        std::function<void(bool)> prompter;
        std::function<void(std::optional<Rect>)> area;
    };

    // `devices`, `levels` and `grabber` must outlive the setup.
    RecorderSetup(ChooserDevices& devices, UserDefaults& settings, WindowLevels& levels,
                  ScreenGrabber& grabber);
    ~RecorderSetup();
    RecorderSetup(const RecorderSetup&) = delete;
    RecorderSetup& operator=(const RecorderSetup&) = delete;

    // Opens the overlay and the card on `screen` with `choice` (the saved one) and the windows
    // on the screens now.
    void show(QScreen* screen, RecorderChoice choice, Extras extras = {});
    // Closes both and remembers the area for the next show.
    void close();
    bool isOpen() const { return overlay_ != nullptr; }

    std::function<void(RecordingTarget, RecorderChoice)> onStart;
    std::function<void()> onCancel;

    RecorderChooser& chooser() { return chooser_; }
    SetupOverlay* overlay() { return overlay_.get(); }
    const SetupOverlay* overlay() const { return overlay_.get(); }
    const std::optional<Rect>& lastRegion() const { return lastRegion_; }
    // Where the windows are read from; tests hand in their own.
    std::function<std::vector<PickableWindow>()> listWindows = &PickableWindow::all;

private:
    RecorderChooser chooser_;
    WindowLevels& levels_;
    ScreenGrabber& grabber_;
    std::unique_ptr<SetupOverlay> overlay_;
    std::optional<Rect> lastRegion_;
};

} // namespace zevrin
