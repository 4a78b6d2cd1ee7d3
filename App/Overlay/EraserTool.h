#pragma once
// The erasers. The area eraser cuts away the parts of strokes under its round tip, sampled
// densely enough along a fast drag that no gap is left; the stroke eraser takes whole strokes
// it touches. Either way one drag is one undo step: the stroke list from before the press is
// swapped back by the undo. Strokes fading as disappearing ink are erased without an undo step.

#include "Overlay/CanvasTool.h"

#include <vector>

namespace zevrin {

class EraserTool final : public CanvasTool
{
public:
    enum class Mode { area, stroke };

    EraserTool(ToolContext& canvas, Mode mode) : CanvasTool(canvas), mode_(mode) {}

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    std::optional<BrushRing::Look> ringLook() const override;

    Mode mode() const { return mode_; }

    // The erasers proper: cut at one tip position, take the strokes touched at a point, and
    // record the drag's undo step from the stroke list before it.
    void erase(Point at);
    void strokeErase(Point at);
    void recordErase(std::vector<InkStrokePtr> before);
    // The phone pen's eraser: takes the strokes within `reach` of a point, with no undo step of
    // its own (the phone's input records the whole eraser stroke). Whether any was taken.
    bool remoteErase(Point at, double reach);

    // The fading strokes as the current drag began.
    const std::vector<InkStrokePtr>& fadingAtPress() const { return eraseFading_; }

private:
    friend class EraseDrag;

    // The tip's radius, which is also the stroke eraser's reach.
    double radius() const;
    bool removeStrokes(Point at, double tolerance);

    Mode mode_;
    std::vector<InkStrokePtr> eraseFading_;
};

} // namespace zevrin
