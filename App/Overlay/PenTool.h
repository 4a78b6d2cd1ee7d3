#pragma once
// The pen: freehand strokes with the pen colour and size, pressure from a tablet. A rough shape
// held still for a moment before the pen lifts becomes its clean outline (smart shapes). The
// phone pen's stroke in progress shows here too.

#include "Overlay/CanvasTool.h"

namespace zevrin {

class PenTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    std::optional<BrushRing::Look> ringLook() const override;

    // Hands a finished freehand stroke over, replaced by its clean shape when it rested long
    // enough and looks like one.
    void finishStroke(InkStrokePtr stroke, double restSeconds);

    // Remote strokes: the phone pen's stroke in progress on this canvas, drawn under the texts
    // like the mouse's own. The overlay manager drives it with the phone's events.
    static constexpr double remoteMinDistance = 0.75;
    void beginRemote(const InkStrokePtr& stroke);
    void extendRemote(const InkPoint& point);
    void endRemote();
    const InkStrokePtr& remoteStroke() const { return remote_; }
    void drawRemote(DrawingContext& context) const;

private:
    InkStrokePtr remote_;
};

} // namespace zevrin
