#pragma once
// The transparent window of one display that holds its canvas. It covers the display, floats
// above ordinary windows at the overlay level, is never managed by the window manager
// (override-redirect, the only kind of window that clicks can pass through) and stays visible
// in the application's own recordings.
//
// While draw mode is off every click passes through to the windows beneath: the window's input
// region is emptied in place (re-creating the window to change its input flags flickers).
// While draw mode is on the panel takes the pointer and, for keys such as Esc, the keyboard
// focus, which it gives back when draw mode ends.
//
// Transparent pixels need a compositing manager; without one they would show black, so the
// panel then cuts its visible shape down to the painted ink.
//
// Main thread only.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <cstdint>

namespace zevrin {

class InkCanvasView;

class OverlayPanel : public QWidget
{
    Q_OBJECT

public:
    explicit OverlayPanel(const QRect& frame);
    ~OverlayPanel() override;
    OverlayPanel(const OverlayPanel&) = delete;
    OverlayPanel& operator=(const OverlayPanel&) = delete;

    // The canvas fills the panel and follows its size.
    void setCanvas(InkCanvasView* canvas);
    InkCanvasView* canvas() const { return canvas_; }

    // Click-through while true.
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return ignoresMouse_; }

    // Nearly transparent while drawing, fully transparent otherwise.
    void setBackground(QColor color);
    QColor background() const { return background_; }

    // Shows the panel and puts it on top of its level, without taking the focus.
    void orderFront();
    void orderOut();
    // Takes the keyboard focus; remembers who had it unless that was another of our windows.
    void makeKey();
    bool isKey() const;
    // Gives the keyboard focus back to whoever had it before makeKey().
    void resignKey();

    // The X window id, 0 before the native window exists.
    std::uint32_t windowNumber() const;

    // The canvas painted something new; without a compositing manager the panel's visible
    // shape follows its ink.
    void inkChanged();
    bool isShapedToInk() const { return shapedToInk_; }
    // The visible shape for a painting of the panel: its non-transparent pixels (never empty).
    static QRegion inkRegion(const QImage& painted);

    // The draw-mode background: black at 1/255, so the panel is never fully see-through
    // while it takes the pointer.
    static QColor drawModeBackground();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    InkCanvasView* canvas_ = nullptr;
    const bool shapedToInk_;
    bool shapeUpdatePending_ = false;
    bool ignoresMouse_ = true;
    QColor background_ = Qt::transparent;
};

} // namespace zevrin
