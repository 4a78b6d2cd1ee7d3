#include "Overlay/HighlighterTool.h"

#include "Core/Ink/StrokeRenderer.h"
#include "Overlay/FreehandDrag.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlaySettings.h"

namespace zevrin {

std::unique_ptr<CanvasDrag> HighlighterTool::press(const CanvasPointerEvent& event)
{
    auto stroke = std::make_shared<InkStroke>(
        overlay().penColor().withAlpha(ToolRules::highlighterAlpha),
        ToolRules::highlighterWidth(overlay().penSize()), StrokeKind::highlighter, false);
    return std::make_unique<FreehandDrag>(canvas(), event, std::move(stroke),
                                          [this](InkStrokePtr s, double) { finishStroke(s); });
}

Qt::CursorShape HighlighterTool::cursor(Point) const
{
    return Qt::BlankCursor;
}

std::optional<BrushRing::Look> HighlighterTool::ringLook() const
{
    const RGBA pen = overlay().penColor();
    return BrushRing::Look{BrushRing::Shape::roundedSquare,
                           ToolRules::highlighterWidth(overlay().penSize()),
                           RGBA(pen.r, pen.g, pen.b, 1)};
}

void HighlighterTool::finishStroke(InkStrokePtr stroke)
{
    if (OverlaySettings::smartHighlighter(overlay().services().settings) &&
        overlay().board() == Board::none) {
        std::vector<Point> locations;
        for (const InkPoint& p : stroke->points())
            locations.push_back(p.location);
        if (auto lines = SmartHighlight::lines(locations, stroke->width)) {
            smartHighlight(stroke, *lines);
            return;
        }
    }
    canvas().handOver(std::move(stroke));
}

void HighlighterTool::drawPending(DrawingContext& context) const
{
    for (const InkStrokePtr& stroke : pending_)
        StrokeRenderer::draw(*stroke, context);
}

void HighlighterTool::smartHighlight(const InkStrokePtr& stroke,
                                     const std::vector<SmartHighlight::Line>&)
{
    // Until highlights are straightened, a sweep over text stays as drawn.
    canvas().handOver(stroke);
}

} // namespace zevrin
