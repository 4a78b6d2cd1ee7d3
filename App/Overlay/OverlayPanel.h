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
// panel then cuts its visible shape down to the painted ink and the canvas paints every pixel
// either opaque or not at all (flattenInk). The panel follows a compositor starting or stopping.
//
// Main thread only.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

class QPainter;

#include <cstdint>
#include <functional>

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

    // The canvas painted something new in `dirty` (panel coordinates); without a compositing
    // manager the panel's visible shape follows its ink there, a turn later. Without an area:
    // everywhere.
    void inkChanged(const QRegion& dirty);
    void inkChanged();
    bool isShapedToInk() const { return shapedToInk_; }
    // Paints what the canvas has waiting and cuts the shape to it now rather than a turn
    // later, so that a picture of the screen taken next shows the ink as it is now.
    void showPendingInk();
    // The pixels the panel shows while it is cut to its ink.
    const QRegion& inkShape() const { return inkShape_; }
    // Switches between the composited look and the one cut to the ink; the panel calls it
    // itself when a compositing manager starts or stops.
    void setShapedToInk(bool shaped);

    // Paints the canvas's picture of an area (panel coordinates) into a painter whose origin
    // is the panel's corner.
    using Renderer = std::function<void(QPainter&, const QRect&)>;
    // The pixels a flattened painting shows, after what lies in `dirty` changed: `before`
    // outside, recomputed inside. Only the changed area is painted and flattened, yet the
    // result equals a recomputation of the whole panel (`dirty` covering it), since a pixel's
    // flattened value depends on nothing farther than its direct neighbours. Empty when
    // nothing shows; a missing renderer paints nothing.
    static QRegion reshapedInk(const QRegion& before, const QRegion& dirty, QSize size,
                               const Renderer& render);
    // Makes a painting of the canvas fit a display without compositing: each pixel ends fully
    // opaque in the ink's own colour or fully transparent. Pixels at least half opaque are
    // kept; the even body of translucent ink is kept on even rows (counted from the canvas top,
    // `originY` being the image's first row there), so what lies beneath shows through the
    // others. Render one pixel of margin around what is shown: the body test reads neighbours.
    static void flattenInk(QImage& image, int originY);
    static constexpr int halfOpaque = 128;
    static constexpr int faintestBody = 24;
    static constexpr int bodyAlphaSpread = 12;

    // The draw-mode background: black at 1/255, so the panel is never fully see-through
    // while it takes the pointer.
    static QColor drawModeBackground();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Cut down to its ink, the panel's input shape is too: while drawing the panel under the
    // pointer holds it, and only that one (a second grab would take it from the first).
    void holdPointer(bool hold);
    bool shouldHoldPointer() const;
    // The pointer left for another display: that display's panel holds it from now on and
    // gets the event. False when no other panel lies there.
    bool passPointerOn(QEvent* event, QPoint global);
    // The topmost of our windows floating above the overlay at a global point.
    QWidget* floatingWindowAbove(QPoint global) const;
    void reshapeToInk();

    InkCanvasView* canvas_ = nullptr;
    bool holdsPointer_ = false;
    // Where the pointer's events go while a press began on a window above the overlay.
    QPointer<QWidget> forwardTarget_;
    bool shapedToInk_;
    bool shapeUpdatePending_ = false;
    // Where the canvas changed since the shape was last cut, and the pixels shown since then
    // (empty: nothing of the panel shows).
    QRegion shapeDirty_;
    QRegion inkShape_;
    bool ignoresMouse_ = true;
    QColor background_ = Qt::transparent;
};

} // namespace zevrin
