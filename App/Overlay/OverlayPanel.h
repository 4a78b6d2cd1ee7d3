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
    // Switches between the composited look and the one cut to the ink; the panel calls it
    // itself when a compositing manager starts or stops.
    void setShapedToInk(bool shaped);
    // The visible shape for a painting of the panel: its non-transparent pixels (never empty).
    static QRegion inkRegion(const QImage& painted);
    // Makes a painting of the canvas fit a display without compositing: each pixel ends fully
    // opaque in the ink's own colour or fully transparent. Pixels at least half opaque are
    // kept; the even body of translucent ink is kept on even rows (counted from the canvas top,
    // `originY` being the image's first row there), so what lies beneath shows through the
    // others. Render one pixel of margin around what is shown: the body test reads neighbours.
    static void flattenInk(QImage& image, int originY);
    static constexpr int halfOpaque = 128;
    static constexpr int faintestBody = 24;
    static constexpr int bodyAlphaSpread = 12;
    static constexpr int compositorCheckMilliseconds = 2000;

    // The draw-mode background: black at 1/255, so the panel is never fully see-through
    // while it takes the pointer.
    static QColor drawModeBackground();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Cut down to its ink, the panel's input shape is too: while drawing it holds the pointer.
    void holdPointer(bool hold);
    // The topmost of our windows floating above the overlay at a global point.
    QWidget* floatingWindowAbove(QPoint global) const;

    InkCanvasView* canvas_ = nullptr;
    bool holdsPointer_ = false;
    // Where the pointer's events go while a press began on a window above the overlay.
    QPointer<QWidget> forwardTarget_;
    bool shapedToInk_;
    bool shapeUpdatePending_ = false;
    bool ignoresMouse_ = true;
    QColor background_ = Qt::transparent;
};

} // namespace zevrin
