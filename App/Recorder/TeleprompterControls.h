#pragma once
// The small views the teleprompter card is built from: its round icon or letter button, the
// corner grip that resizes the card's window, the overlay that fades the script out at the top
// and bottom and marks the reading line, and the script's text view, which offers every wheel
// movement to its owner before scrolling itself.
//
// They live in their own namespace because the video editor has a round button of its own that
// looks and behaves differently. All of them take the palette's colours at each paint, so a
// change of appearance shows at the next repaint. Sizes are points, one logical pixel each.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Foundation/Controls/BrandControls.h"

#include <QTextEdit>

#include <functional>
#include <optional>

namespace zevrin::TeleprompterControls {

// A view that knows whether the pointer is over it, repainting as it comes and goes.
class HoverView : public BrandView
{
    Q_OBJECT
public:
    explicit HoverView(QWidget* parent) : BrandView(parent) {}

    bool hovered = false;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A round button: a symbol or a letter, and the filled main button of the card. Presses act on
// the first click even when the window does not have the keyboard, and never reach the card
// (which would start moving the window).
class RoundButton : public HoverView
{
    Q_OBJECT
public:
    enum class Emphasis { plain, primary };
    enum class LetterSize { regular, small };

    static RoundButton* withSymbol(const QString& symbol, Emphasis emphasis, QWidget* parent);
    static RoundButton* withLetter(const QString& letter, LetterSize size, QWidget* parent);

    // The name of the symbol drawn when there is no letter.
    std::optional<QString> symbol;
    bool isEnabled = true;
    std::function<void()> action;
    // Drawn instead of the symbol when present.
    std::optional<QString> letter;
    bool small = false;
    bool primary = false;

    // Sets the tool tip and the accessibility label together.
    void setTip(const QString& tip);
    // A press through assistive technology: runs the action when enabled.
    void press();

    static constexpr double disabledAlpha = 0.3;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    explicit RoundButton(QWidget* parent);
};

// The corner handle that resizes its window, keeping the window's top-left corner where it is
// and never going below the window's minimum size. Frames are global points with the origin at
// the bottom left (ScreenSpace's convention).
class ResizeGrip : public HoverView
{
    Q_OBJECT
public:
    explicit ResizeGrip(QWidget* parent);

    // Sets the window's new frame; by default the grip moves the window itself.
    std::function<void(const Rect& frame)> setFrame;

    // The frame a drag from `startMouse` with the window at `startFrame` to `mouse` gives, for a
    // window of minimum size `minimum`.
    static Rect resized(const Rect& startFrame, Point startMouse, Point mouse, Size minimum);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Start
    {
        Point mouse;
        Rect frame;
    };
    std::optional<Start> start_;
};

// Fades the script out into the card's paper at the top and the bottom of its area and points
// at the reading line. Takes no mouse input, so clicks and the wheel reach the script beneath.
class FadeView : public BrandView
{
    Q_OBJECT
public:
    explicit FadeView(QWidget* parent);

    // The reading line's height as a fraction of the view's height.
    double reading = 0.3;
    // How far below the reading line the marker points, in points.
    double lineMid = 18;

    // Height of each fade band for a view `height` points tall.
    static double bandHeight(double height);
    // The y of the marker's tip.
    int markerY() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The script's text view. Qt's text view scrolls its own content, so the wheel-aware scroll
// view and the text view it holds are one widget here. Every wheel movement is first offered to
// `onWheel` as a vertical delta in points (a line of a wheel is 12 points, a trackpad's pixel
// delta passes unchanged); when it returns true the movement ends there.
class WheelScrollView : public QTextEdit
{
    Q_OBJECT
public:
    explicit WheelScrollView(QWidget* parent);

    static constexpr double wheelLinePoints = 12;

    std::function<bool(double delta)> onWheel;

    // The vertical delta of a wheel event, in points.
    static double verticalDelta(const QWheelEvent& event);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace zevrin::TeleprompterControls
