// How the canvas paints itself: board, ink, waiting highlights, the stroke in progress, the
// phone pen's stroke, texts, then the tools' marks (spotlight, lens, selection, laser, text-grab
// shade), each over the one before. Only what meets the dirty rectangle is drawn. The board's
// pattern is anchored to the display's corner, so any redrawn part continues it.

#include "Overlay/InkCanvasView.h"

#include "Core/Ink/StrokeRenderer.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/TextItem.h"
#include "Platform/Graphics/QPainterDrawingContext.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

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

// One family of parallel lines across the dirty rectangle, stroked as one path.
void strokeLines(DrawingContext& context, const Rect& r, double spacing, double offset,
                 bool vertical, int skipEvery)
{
    Path path;
    const double from = vertical ? r.minX() : r.minY();
    const double to = vertical ? r.maxX() : r.maxY();
    for (auto i = static_cast<long long>(std::floor(from / spacing)); spacing * double(i) <= to;
         ++i) {
        if (skipEvery > 0 && i % skipEvery == 0)
            continue;
        const double at = spacing * double(i) + offset;
        if (vertical) {
            path.moveTo({at, r.minY()});
            path.lineTo({at, r.maxY()});
        } else {
            path.moveTo({r.minX(), at});
            path.lineTo({r.maxX(), at});
        }
    }
    if (path.isEmpty())
        return;
    context.addPath(path);
    context.strokePath();
}

} // namespace

void InkCanvasView::paintEvent(QPaintEvent* event)
{
    auto* panel = qobject_cast<OverlayPanel*>(window());
    const QRect r = event->rect();
    if (panel && panel->isShapedToInk()) {
        // No compositing: painted into a layer first and flattened to opaque or clear pixels,
        // with a pixel of margin so the flattening sees every shown pixel's neighbours.
        const QRect area = r.adjusted(-1, -1, 1, 1).intersected(rect());
        QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter painter(&layer);
            painter.translate(-area.topLeft());
            draw(painter, Rect(area.x(), area.y(), area.width(), area.height()));
        }
        OverlayPanel::flattenInk(layer, area.y());
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(r.topLeft(), layer, r.translated(-area.topLeft()));
    } else {
        QPainter painter(this);
        draw(painter, Rect(r.x(), r.y(), r.width(), r.height()));
    }
    if (panel)
        panel->inkChanged(event->region().translated(mapTo(panel, QPoint(0, 0))));
}

void InkCanvasView::draw(QPainter& painter, const Rect& dirty)
{
    QPainterDrawingContext context(painter);
    drawBoard(context, dirty);
    for (const InkStrokePtr& stroke : content_.strokes()) {
        if (stroke->renderBounds().intersects(dirty))
            drawStroke(context, *stroke, content_.clipOf(stroke));
    }
    tools_->highlighter.drawPending(context);
    if (drag_)
        drag_->draw(context);
    tools_->pen.drawRemote(context);
    const TextItemPtr& editing = tools_->text.editing();
    for (const TextItemPtr& item : content_.texts()) {
        if (item == editing || !item->hitBounds().intersects(dirty))
            continue;
        painter.save();
        if (const Rect* clip = content_.clipOf(item))
            painter.setClipRect(toQRectF(*clip), Qt::IntersectClip);
        item->draw(painter);
        painter.restore();
    }
    for (const CanvasTool* tool : tools_->all())
        tool->draw(painter, context, dirty);
}

void InkCanvasView::drawBoard(DrawingContext& context, const Rect& dirty) const
{
    const Board board = overlay_.board();
    if (board == Board::none)
        return;
    const bool white = board == Board::white;
    context.saveGState();
    context.setFillColor(white ? RGBA(1, 1, 1, 1) : RGBA(30.0 / 255, 30.0 / 255, 30.0 / 255, 1));
    context.fillRect(dirty);
    const RGBA minor =
        white ? RGBA(48.0 / 255, 96.0 / 255, 192.0 / 255, 56.0 / 255) : RGBA(1, 1, 1, 64.0 / 255);
    const RGBA major =
        white ? RGBA(48.0 / 255, 96.0 / 255, 192.0 / 255, 96.0 / 255) : RGBA(1, 1, 1, 112.0 / 255);
    // The pattern is anchored to the display's corner, so any redrawn part continues it.
    switch (overlay_.boardPattern()) {
    case 1: // grid
        context.setStrokeColor(minor);
        context.setLineWidth(1);
        strokeLines(context, dirty, 40, 0.5, true, 0);
        strokeLines(context, dirty, 40, 0.5, false, 0);
        break;
    case 2: // lined: a line at the bottom of every row
        context.setStrokeColor(minor);
        context.setLineWidth(1);
        strokeLines(context, dirty, 40, 39.5, false, 0);
        break;
    case 3: // graph paper
        context.setStrokeColor(minor);
        context.setLineWidth(1);
        strokeLines(context, dirty, 20, 0.5, true, 5);
        strokeLines(context, dirty, 20, 0.5, false, 5);
        context.setStrokeColor(major);
        context.setLineWidth(1.2);
        strokeLines(context, dirty, 100, 0.5, true, 0);
        strokeLines(context, dirty, 100, 0.5, false, 0);
        break;
    default:
        break;
    }
    context.restoreGState();
}

} // namespace zevrin
