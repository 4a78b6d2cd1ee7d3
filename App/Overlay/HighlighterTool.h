#pragma once
// The highlighter: wide translucent freehand strokes. A sweep over lines of text is handed to
// the smart highlighter, which straightens it onto the lines; until it answers the stroke waits
// here, drawn as it is.

#include "Core/Ink/SmartHighlight.h"
#include "Overlay/CanvasTool.h"

#include <vector>

namespace zevrin {

class HighlighterTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    std::optional<BrushRing::Look> ringLook() const override;

    void finishStroke(InkStrokePtr stroke);

    // Strokes waiting for the smart-highlighter hand-off, drawn under the texts.
    std::vector<InkStrokePtr>& pendingHighlights() { return pending_; }
    void drawPending(DrawingContext& context) const;

    // The smart-highlighter hand-off: straightens a sweep onto the text lines it covers.
    void smartHighlight(const InkStrokePtr& stroke, const std::vector<SmartHighlight::Line>& lines);

private:
    std::vector<InkStrokePtr> pending_;
};

} // namespace zevrin
