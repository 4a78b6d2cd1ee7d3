/*
 * Lets the user drag out a rectangle with the rest of the canvas shaded, and hands it over on
 * release. A press sets the start point and an empty rectangle, and the drag object forwards each
 * later step to the tool, which holds all the state. Release and cancel both clear that state, but
 * only release passes the rectangle on.
 */
#include "Overlay/TextGrabTool.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

class GrabRectDrag final : public CanvasDrag
{
public:
    explicit GrabRectDrag(TextGrabTool& tool) : tool_(tool) {}
    void drag(const CanvasPointerEvent& event) override { tool_.extendGrab(event.location); }
    void release(const CanvasPointerEvent&) override
    {
        // Whichever of release() and finish() comes first settles the grab; the flag keeps a
        // finish() after the release from cancelling and a late release from reading.
        if (finished_)
            return;
        finished_ = true;
        tool_.releaseGrab();
    }
    void finish() override
    {
        if (finished_)
            return;
        finished_ = true;
        tool_.cancelGrab();
    }

private:
    TextGrabTool& tool_;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<CanvasDrag> TextGrabTool::press(const CanvasPointerEvent& event)
{
    grabStart_ = event.location;
    grabRect_ = Rect(event.location, Size{0, 0});
    canvas().markAllDirty();
    return std::make_unique<GrabRectDrag>(*this);
}

Qt::CursorShape TextGrabTool::cursor(Point) const
{
    return Qt::CrossCursor;
}

void TextGrabTool::toolChanged()
{
    if (state().tool != Tool::textGrab)
        cancelGrab();
}

void TextGrabTool::extendGrab(Point to)
{
    if (!grabStart_)
        return;
    // Normalised so that dragging up or left works too: from (100, 80) to (60, 120) gives the
    // origin (60, 80) and a size of 40 by 40.
    const Rect next(std::min(grabStart_->x, to.x), std::min(grabStart_->y, to.y),
                    std::abs(to.x - grabStart_->x), std::abs(to.y - grabStart_->y));
    // The old rectangle is repainted with the new one, or a shrinking box would leave its former
    // frame behind. The margin of 4 covers the frame, which reaches 2 points outside the
    // rectangle.
    if (!grabRect_)
        canvas().markAllDirty();
    else
        canvas().markDirty(grabRect_->unionWith(next).insetBy(-4, -4));
    grabRect_ = next;
}

void TextGrabTool::releaseGrab()
{
    // Copied before the reset, and the reset comes before the repaint, because drawGrabRect()
    // paints the shade for as long as grabRect_ is set.
    const Rect rect = grabRect_.value_or(Rect::zero());
    grabStart_.reset();
    grabRect_.reset();
    canvas().markAllDirty();
    // The shade must be off the screen before the screen is read.
    canvas().widget().repaint();
    canvas().finishTextGrab(rect);
}

void TextGrabTool::cancelGrab()
{
    if (!grabStart_ && !grabRect_)
        return;
    grabStart_.reset();
    grabRect_.reset();
    canvas().markAllDirty();
}

void TextGrabTool::draw(QPainter&, DrawingContext& context, const Rect&) const
{
    drawGrabRect(context);
}

void TextGrabTool::drawGrabRect(DrawingContext& context) const
{
    if (!grabRect_)
        return;
    const QRect b = canvas().widget().rect();
    context.saveGState();
    Path shade;
    shade.addRect(Rect(b.x(), b.y(), b.width(), b.height()));
    shade.addRect(*grabRect_);
    context.setFillColor(RGBA(0, 0, 0, 0.28));
    context.addPath(shade);
    // Points inside the grab rectangle lie in both rectangles, so the even-odd rule leaves them
    // unshaded.
    context.fillPath(FillRule::evenOdd);
    context.setLineWidth(1);
    Path outer;
    outer.addRect(grabRect_->insetBy(-1.5, -1.5));
    context.setStrokeColor(RGBA(0, 0, 0, 0.6));
    context.addPath(outer);
    context.strokePath();
    Path inner;
    inner.addRect(grabRect_->insetBy(-0.5, -0.5));
    context.setStrokeColor(RGBA(1, 1, 1, 1));
    context.addPath(inner);
    context.strokePath();
    context.restoreGState();
}

} // namespace zevrin
