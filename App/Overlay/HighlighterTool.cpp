/*
 * Makes translucent strokes through a freehand drag, then decides at the finish whether they stay
 * as drawn or become straight bands. A sweep recognized as lines waits in pending_ while a capture
 * runs; the answer, or the path without a screen, ends in finishHighlight(), which swaps the sweep
 * for its bands. Membership in pending_ is what entitles a sweep to be replaced, so taking it out
 * cancels the replacement.
 */
#include "Overlay/HighlighterTool.h"

#include "Core/Ink/StrokeRenderer.h"
#include "Overlay/FreehandDrag.h"
#include "Overlay/OverlaySettings.h"
#include "Platform/Runtime/Log.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zevrin {

std::unique_ptr<CanvasDrag> HighlighterTool::press(const CanvasPointerEvent& event)
{
    auto stroke = std::make_shared<InkStroke>(
        state().penColor.withAlpha(ToolRules::highlighterAlpha),
        ToolRules::highlighterWidth(state().penSize), StrokeKind::highlighter, false);
    // The rest time is ignored here. The callback holds a plain pointer to this tool, so the drag
    // must not outlive it.
    return std::make_unique<FreehandDrag>(canvas(), event, std::move(stroke),
                                          [this](InkStrokePtr s, double) { finishStroke(s); });
}

Qt::CursorShape HighlighterTool::cursor(Point) const
{
    return Qt::BlankCursor;
}

std::optional<BrushRing::Look> HighlighterTool::ringLook() const
{
    const RGBA pen = state().penColor;
    // The ring takes the pen's colour at full opacity, while the stroke itself is drawn
    // translucent.
    return BrushRing::Look{BrushRing::Shape::roundedSquare,
                           ToolRules::highlighterWidth(state().penSize),
                           RGBA(pen.r, pen.g, pen.b, 1)};
}

void HighlighterTool::finishStroke(InkStrokePtr stroke)
{
    if (OverlaySettings::smartHighlighter(canvas().services().settings) &&
        state().board == Board::none) {
        std::vector<Point> locations;
        locations.reserve(stroke->points().size());
        for (const InkPoint& p : stroke->points())
            locations.push_back(p.location);
        // No lines means that the sweep did not pass as highlighting of text, and it falls through
        // to be kept as drawn.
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
                                     const std::vector<SmartHighlight::Line>& lines)
{
    // Must come before either path below: finishHighlight() ignores strokes that are not in this
    // list, and without a screen it is called at once.
    pending_.push_back(stroke);
    canvas().markDirty(stroke->renderBounds());

    const double nib = stroke->width;
    const Rect bounds(0, 0, canvas().widget().width(), canvas().widget().height());
    // Clipped to the canvas, so lines wholly outside it leave an empty area and skip the capture.
    const Rect area = SmartHighlight::area(lines, nib).intersection(bounds).integral();
    QScreen* screen = canvas().widget().window() ? canvas().widget().window()->screen() : nullptr;
    // On X11 every client may read the screen, so there is no permission to check first.
    if (!screen || area.isNull() || area.isEmpty()) {
        finishHighlight(stroke, SmartHighlight::bands(lines, nib, nullptr, 1));
        return;
    }
    const double scale = screen->devicePixelRatio();
    const QRectF rect(area.minX(), area.minY(), area.width(), area.height());
    // The canvas is the answer's context: a canvas gone meanwhile gets no answer, and this
    // tool goes with its canvas.
    capture(
        screen, rect, {}, &canvas().widget(),
        [this, stroke, lines, scale,
         origin = rect.topLeft()](QImage image, std::optional<ScreenCapture::Failure> failure) {
            const double nibWidth = stroke->width;
            if (failure) {
                Log::error("smart highlighter: " + ScreenCapture::describe(*failure).toStdString());
                finishHighlight(stroke, SmartHighlight::bands(lines, nibWidth, nullptr, scale));
                return;
            }
            // The picture's corner and scale relate its pixels to the canvas coordinates the lines
            // are in. If no pixels can be had from it, the bands are fitted without them.
            const std::optional<PixelImage> pixels = ScreenCapture::pixels(image, origin, scale);
            finishHighlight(
                stroke, SmartHighlight::bands(lines, nibWidth, pixels ? &*pixels : nullptr, scale));
        });
}

InkStrokePtr HighlighterTool::bandStroke(const InkStroke& sweep, const SmartHighlight::Band& band)
{
    // The band's height becomes the stroke's width, and its middle the line's y: top 100 and
    // bottom 118 give width 18 at y 109. Both height and length are held to at least 2, so a band
    // from x 40 to 41 is drawn to 42.
    auto stroke = std::make_shared<InkStroke>(sweep.color, std::max(band.bottom - band.top, 2.0),
                                              StrokeKind::highlighter, false);
    stroke->flatEnds = true;
    stroke->isPolyline = false;
    const double y = (band.top + band.bottom) * 0.5;
    stroke->setPoints({InkPoint(Point{band.x0, y}, 0.5),
                       InkPoint(Point{std::max(band.x1, band.x0 + 2), y}, 0.5)});
    return stroke;
}

void HighlighterTool::finishHighlight(const InkStrokePtr& stroke,
                                      const std::vector<SmartHighlight::Band>& bands)
{
    // Not waiting any more: the drawing was cleared while the picture was taken.
    if (std::find(pending_.begin(), pending_.end(), stroke) == pending_.end())
        return;
    std::erase(pending_, stroke);
    // The sweep is no longer drawn as pending, so its old area needs repainting even where no band
    // will cover it.
    canvas().markDirty(stroke->renderBounds());

    std::vector<InkStrokePtr> made;
    made.reserve(bands.size());
    for (const SmartHighlight::Band& band : bands)
        made.push_back(bandStroke(*stroke, band));
    Log::debug("smart highlighter: " + std::to_string(made.size()) + " band(s)");
    // Each band is added through change(), which records nothing, and didAdd() then reports them
    // together. Using handOver() would report every band by itself.
    for (const InkStrokePtr& band : made)
        canvas().change([&](CanvasContent& content) { return content.add(band); });
    canvas().didAdd(made);
}

} // namespace zevrin
