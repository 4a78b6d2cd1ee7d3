#pragma once
// The magnifier: a round lens that follows the pointer and shows the screen under it enlarged.
//
// The lens shows a still picture of the whole display, ink included, taken when the lens is
// first shown and again on every click; moving the lens only redraws from that picture. While
// a picture is taken the lens is hidden, so it never shows itself: the capture waits
// `captureDelaySeconds` on the overlay's clock for the hidden lens to leave the screen, then
// asks the screen capture for the display with the overlay panels kept. A failed capture keeps
// the previous picture (or none) and is only logged.
//
// Refreshes may overlap (two quick clicks): the lens stays hidden until the last of them has
// answered, so a later picture never catches the lens that an earlier answer showed again.
//
// The wheel changes the zoom, or with Ctrl the lens radius, within `zoomRange` and
// `radiusRange`; both live in the drawing state and are not saved.
//
// Main thread only.

#include "Overlay/CanvasTool.h"
#include "Overlay/ScreenCapture.h"

#include <QImage>

namespace zevrin {

class MagnifierTool final : public CanvasTool
{
public:
    static constexpr double captureDelaySeconds = 0.04;
    // The lens's redraw area reaches this far beyond the lens, for its shadow and ring.
    static constexpr double marginPoints = 14;
    static constexpr double zoomStep = 0.25;
    static constexpr double minZoom = 1.25;
    static constexpr double maxZoom = 8;
    static constexpr double radiusStep = 20;
    static constexpr double minRadius = 60;
    static constexpr double maxRadius = 600;

    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    void hover(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    void draw(QPainter& painter, DrawingContext& context, const Rect& dirty) const override;
    void toolChanged() override;

    // Moves the lens to a canvas point, or removes it.
    void lensMoved(std::optional<Point> point);
    std::optional<Point> lensPoint() const { return lensPoint_; }
    const std::optional<QImage>& lensImage() const { return lensImage_; }
    bool lensHidden() const { return lensHidden_; }

    // Takes a new picture of the display for the lens, asynchronously.
    void refreshLens();
    void drawLens(QPainter& painter) const;

    // One wheel step (direction +1 or -1): the zoom, or with Ctrl the lens radius.
    void wheel(int direction, Qt::KeyboardModifiers modifiers);

    // Replaceable for tests.
    ScreenCapture::Function capture = ScreenCapture::capture;

private:
    Rect redrawArea(Point p) const;
    void captureAnswered(QImage image, std::optional<ScreenCapture::Failure> failure,
                         QSizeF screenPoints);

    std::optional<Point> lensPoint_;
    std::optional<QImage> lensImage_;
    bool lensHidden_ = false;
    // Refreshes asked for and not yet answered.
    int refreshing_ = 0;
};

} // namespace zevrin
