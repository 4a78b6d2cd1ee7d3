// How the canvas paints itself: board, ink, waiting highlights, the stroke in progress, texts,
// spotlight, lens, selection marks, laser and the text-grab shade, each over the one before.
// Only what meets the dirty rectangle is drawn.

#include "Overlay/InkCanvasView.h"

#include "Core/Ink/StrokeRenderer.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/Graphics/QPainterDrawingContext.h"

#include <QPaintEvent>
#include <QPainter>

namespace zevrin {

namespace {

QRectF toQRectF(const Rect& r)
{
    return QRectF(r.minX(), r.minY(), r.width(), r.height());
}

void drawStroke(DrawingContext& context, const InkStroke& stroke, const Rect* clip)
{
    if (!clip) {
        StrokeRenderer::draw(stroke, context);
        return;
    }
    context.saveGState();
    Path area;
    area.addRect(*clip);
    context.addPath(area);
    context.clip();
    StrokeRenderer::draw(stroke, context);
    context.restoreGState();
}

} // namespace

void InkCanvasView::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        const QRect r = event->rect();
        draw(painter, Rect(r.x(), r.y(), r.width(), r.height()));
    }
    if (auto* panel = qobject_cast<OverlayPanel*>(window()))
        panel->inkChanged();
}

void InkCanvasView::draw(QPainter& painter, const Rect& dirty)
{
    QPainterDrawingContext context(painter);
    auto clipOf = [this](const auto& item) -> const Rect* {
        const auto found = clips.find(item);
        return found == clips.end() ? nullptr : &found->second;
    };

    drawBoard(context, dirty);
    for (const InkStrokePtr& stroke : strokes) {
        if (stroke->renderBounds().intersects(dirty))
            drawStroke(context, *stroke, clipOf(stroke));
    }
    for (const InkStrokePtr& stroke : pending_)
        StrokeRenderer::draw(*stroke, context);
    if (active_)
        StrokeRenderer::draw(*active_, context);
    if (remote_)
        StrokeRenderer::draw(*remote_, context);
    for (const TextItemPtr& item : texts) {
        if (item == editing_ || !item->hitBounds().intersects(dirty))
            continue;
        painter.save();
        if (const Rect* clip = clipOf(item))
            painter.setClipRect(toQRectF(*clip), Qt::IntersectClip);
        item->draw(painter);
        painter.restore();
    }
    drawSpotlight(context, dirty);
    drawLens(painter);
    drawSelection(context);
    drawLaser(context);
    drawGrabRect(context);
}

void InkCanvasView::drawGrabRect(DrawingContext& context) const
{
    if (!grabRect_)
        return;
    const QRect b = rect();
    context.saveGState();
    Path shade;
    shade.addRect(Rect(b.x(), b.y(), b.width(), b.height()));
    shade.addRect(*grabRect_);
    context.setFillColor(RGBA(0, 0, 0, 0.28));
    context.addPath(shade);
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
