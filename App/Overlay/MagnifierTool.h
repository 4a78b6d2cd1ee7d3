#pragma once
// The magnifier: a round lens that follows the pointer and shows the screen under it enlarged.
// The lens picture comes from the screen capture, which fills in the seams below.

#include "Overlay/CanvasTool.h"

#include <QImage>

namespace zevrin {

class MagnifierTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    void hover(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    void draw(QPainter& painter, DrawingContext& context, const Rect& dirty) const override;
    void toolChanged() override;

    // Moves the lens to a canvas point, or removes it.
    void lensMoved(std::optional<Point> point);
    std::optional<Point> lensPoint() const { return lensPoint_; }

    // The lens picture: captures the screen around the lens, and draws it.
    void refreshLens();
    void drawLens(QPainter& painter) const;

private:
    std::optional<Point> lensPoint_;
    std::optional<QImage> lensImage_;
    bool lensHidden_ = false;
};

} // namespace zevrin
