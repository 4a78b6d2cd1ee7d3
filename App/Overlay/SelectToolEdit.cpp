// The selection's edits that are not gestures: recolour, pen size, delete, the undo of a move
// or resize, and the selection's drawing.

#include "Core/Ink/Tool.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/SelectTool.h"
#include "Overlay/TextItem.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <QPainter>
#include <QPen>
#include <QPointer>

namespace zevrin {

namespace {

QRectF toQRectF(const Rect& r)
{
    return QRectF(r.minX(), r.minY(), r.width(), r.height());
}

} // namespace

void SelectTool::recolorSelection(const RGBA& color)
{
    if (!hasSelection())
        return;
    struct Change
    {
        std::vector<std::pair<InkStrokePtr, RGBA>> strokes;
        std::vector<std::pair<TextItemPtr, RGBA>> texts;
    };
    // Both states are fixed now, so undo and redo reach these items whatever is selected by then.
    Change old;
    Change next;
    for (const InkStrokePtr& s : strokes_) {
        old.strokes.emplace_back(s, s->color);
        // A highlighter stays see-through: it keeps its own alpha.
        const double alpha = s->kind == StrokeKind::highlighter ? s->color.a : color.a;
        next.strokes.emplace_back(s, RGBA(color.r, color.g, color.b, alpha));
    }
    for (const TextItemPtr& t : texts_) {
        old.texts.emplace_back(t, t->color);
        next.texts.emplace_back(t, color);
    }
    // The items change even when their canvas has gone; only the redisplay needs it.
    const WeakToolContext weak(canvas());
    // One mark per item is enough here, since a new colour does not change the area it covers.
    auto apply = [weak](const Change& change) {
        ToolContext* context = weak.get();
        for (const auto& [stroke, c] : change.strokes) {
            stroke->color = c;
            if (context)
                context->markDirty(stroke->renderBounds());
        }
        for (const auto& [text, c] : change.texts) {
            text->color = c;
            if (context)
                context->markDirty(text->hitBounds());
        }
    };
    // The edit is made directly, and the same function then serves as undo with the old values and
    // redo with the new ones.
    apply(next);
    canvas().record([apply, old] { apply(old); }, [apply, next] { apply(next); });
}

void SelectTool::resizeSelection(double size)
{
    struct Sizes
    {
        std::vector<std::pair<InkStrokePtr, double>> strokes;
        std::vector<std::pair<TextItemPtr, double>> texts;
    };
    Sizes old;
    Sizes next;
    // Highlighters keep the width of their own rule and step badges their diameter.
    for (const InkStrokePtr& s : strokes_) {
        if (s->kind == StrokeKind::highlighter)
            continue;
        old.strokes.emplace_back(s, s->width);
        next.strokes.emplace_back(s, size);
    }
    for (const TextItemPtr& t : texts_) {
        if (dynamic_cast<const StepItem*>(t.get()))
            continue;
        old.texts.emplace_back(t, t->fontSize);
        // Strokes take the size as their width, but a text needs it converted to a font size
        // first.
        next.texts.emplace_back(t, ToolRules::fontSize(size));
    }
    // A selection of only highlighters and step badges ends here, so no empty undo step is
    // recorded.
    if (old.strokes.empty() && old.texts.empty())
        return;
    const WeakToolContext weak(canvas());
    auto apply = [weak](const Sizes& sizes) {
        ToolContext* context = weak.get();
        for (const auto& [stroke, width] : sizes.strokes) {
            // Width and font size change the bounds, so each item is marked both before and after.
            if (context)
                context->markDirty(stroke->renderBounds());
            stroke->width = width;
            if (context)
                context->markDirty(stroke->renderBounds());
        }
        for (const auto& [text, fontSize] : sizes.texts) {
            if (context)
                context->markDirty(text->hitBounds());
            text->fontSize = fontSize;
            if (context)
                context->markDirty(text->hitBounds());
        }
        // The frame's margin follows the widest stroke: going from 4 to 20 moves it from 8 out to
        // 16. The marks above cover only the items, so the whole canvas is marked. The notice also
        // goes out on undo and redo.
        if (context) {
            context->markAllDirty();
            context->post(ToolContext::Notice::selectionMoving);
        }
    };
    apply(next);
    canvas().record([apply, old] { apply(old); }, [apply, next] { apply(next); });
}

void SelectTool::deleteSelection()
{
    if (!hasSelection())
        return;
    // Copied because clearSelection empties the lists. The copies also keep the deleted items
    // alive for the undo step.
    const std::vector<InkStrokePtr> strokes = strokes_;
    const std::vector<TextItemPtr> texts = texts_;
    clearSelection();
    ToolContext& view = canvas();
    for (const InkStrokePtr& s : strokes)
        view.remove(s);
    for (const TextItemPtr& t : texts)
        view.removeText(t);
    const WeakToolContext weak(view);
    // Undo adds back the same objects, not clones, so older steps that hold these pointers still
    // act on them. The selection itself is not restored.
    view.record(
        [weak, strokes, texts] {
            ToolContext* context = weak.get();
            if (!context)
                return;
            for (const InkStrokePtr& s : strokes)
                context->add(s);
            for (const TextItemPtr& t : texts)
                context->addText(t);
        },
        [weak, strokes, texts] {
            ToolContext* context = weak.get();
            if (!context)
                return;
            for (const InkStrokePtr& s : strokes)
                context->remove(s);
            for (const TextItemPtr& t : texts)
                context->removeText(t);
        });
}

void SelectTool::applyMove(const Snapshot& target, const Snapshot& source)
{
    std::vector<DrawingItem> items;
    for (const auto& s : target.strokes)
        items.emplace_back(s.item);
    for (const auto& t : target.texts)
        items.emplace_back(t.item);
    StickyInkServices* sticky = canvas().sticky();
    // Comes before any present position is read below; placed follows once the final positions are
    // set.
    if (sticky)
        sticky->unpark(items);
    ToolContext& view = canvas();
    view.markDirty(selectionDirty());
    // What an item moved after `source` was taken (sticky ink following its window) is kept.
    const std::size_t strokes = std::min(target.strokes.size(), source.strokes.size());
    // Items are paired by index, so both snapshots must list the same items in the same order. The
    // smaller count keeps the index in range.
    for (std::size_t i = 0; i < strokes; ++i) {
        const InkStrokePtr& stroke = target.strokes[i].item;
        const std::vector<InkPoint>& from = source.strokes[i].points;
        view.markDirty(stroke->renderBounds());
        // The first point stands for the whole stroke. If source has it at x = 100 and it is now
        // at 130, delta is 30, and a target point at x = 40 ends at 70. Without points on either
        // side delta stays zero.
        Point delta{0, 0};
        if (!stroke->points().empty() && !from.empty())
            delta = stroke->points().front().location - from.front().location;
        std::vector<InkPoint> points = target.strokes[i].points;
        for (InkPoint& p : points)
            p.location = p.location + delta;
        stroke->setPoints(std::move(points));
        view.markDirty(stroke->renderBounds());
    }
    const std::size_t texts = std::min(target.texts.size(), source.texts.size());
    for (std::size_t i = 0; i < texts; ++i) {
        const Snapshot::Text& to = target.texts[i];
        view.markDirty(to.item->hitBounds());
        // The same shift for a text, read from its present origin before that is overwritten. The
        // font size is simply restored.
        to.item->origin = to.origin + (to.item->origin - source.texts[i].origin);
        to.item->fontSize = to.fontSize;
        view.markDirty(to.item->hitBounds());
    }
    // The selection may hold other items than the ones moved, so its frame is marked apart from
    // the items' own bounds.
    view.markDirty(selectionDirty());
    if (sticky)
        sticky->placed(items);
    canvas().redrawAll();
}

void SelectTool::draw(QPainter& painter, DrawingContext&, const Rect&) const
{
    drawSelection(painter);
}

void SelectTool::drawSelection(QPainter& painter) const
{
    if (!bandRect_ && !hasSelection())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The dark line goes down first and the white dashes over it, so the outline shows on light
    // and dark content alike.
    QPen solid(QColor::fromRgbF(0, 0, 0, 0.65f), 1);
    QPen dashed(QColor::fromRgbF(1, 1, 1, 1), 1);
    dashed.setDashPattern({4, 3});
    dashed.setDashOffset(0);
    if (bandRect_) {
        const QRectF band = toQRectF(*bandRect_);
        painter.fillRect(band, QColor::fromRgbF(1, 1, 1, 0.12f));
        // Half a unit outwards puts the line, 1 wide, just outside the filled band.
        const QRectF outline = toQRectF(bandRect_->insetBy(-0.5, -0.5));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(solid);
        painter.drawRect(outline);
        painter.setPen(dashed);
        painter.drawRect(outline);
    }
    if (hasSelection()) {
        const Rect box = selectionBox();
        // drawRect also fills with the current brush, which would cover the selected items.
        painter.setBrush(Qt::NoBrush);
        solid.setColor(QColor::fromRgbF(0, 0, 0, 0.7f));
        painter.setPen(solid);
        painter.drawRect(toQRectF(box));
        painter.setPen(dashed);
        painter.drawRect(toQRectF(box));
        const QPen edge(QColor::fromRgbF(0.04f, 0.04f, 0.04f, 1), 1);
        for (const Rect& square : handleRects(box)) {
            painter.fillRect(toQRectF(square), Qt::white);
            painter.setPen(edge);
            // Half a unit inwards keeps the edge line within the 9 by 9 square.
            painter.drawRect(toQRectF(square.insetBy(0.5, 0.5)));
        }
    }
    painter.restore();
}

} // namespace zevrin
