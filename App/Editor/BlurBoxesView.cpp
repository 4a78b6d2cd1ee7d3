/*
 * Turns mouse gestures over the picture into box edits and paints the boxes with their covers. A
 * press stores in grab_ what is being dragged: a corner, a whole box, or a point from which a new
 * box may grow. Each later move computes a fresh box from that stored press and reports it, and
 * the release clears grab_. Points become fractions of the picture in box(), and boxRect() maps
 * them back for hit tests and painting, so both directions share picture().
 */
#include "Editor/BlurBoxesView.h"

#include "Editor/PictureFit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace zevrin {

namespace {

// The rectangle grown to whole points, as the covers and outlines are drawn on whole pixels.
QRectF integral(const QRectF& r)
{
    // The far edges are rounded up separately from the origin: a left of 10.4 and a right of 15.6
    // give x 10 and width 6.
    const double x0 = std::floor(r.left());
    const double y0 = std::floor(r.top());
    return {x0, y0, std::ceil(r.right()) - x0, std::ceil(r.bottom()) - y0};
}

// Corners in the order they are tried: top left, top right, bottom left, bottom right.
std::array<QPointF, 4> corners(const QRectF& r)
{
    // Corners k and 3 - k are diagonal opposites, which mousePressEvent relies on to find a resize
    // anchor. A change of order must keep that pairing.
    return {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

BlurBoxesView::BlurBoxesView(QWidget* parent) : BrandView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt sends moves only while a button is held, and the hover cursor would not
    // change.
    setMouseTracking(true);
}

QRectF BlurBoxesView::picture() const
{
    return fittedPicture(size(), aspect);
}

QRectF BlurBoxesView::boxRect(const BlurBox& b) const
{
    return pictureRect(picture(), b.x, b.y, b.w, b.h);
}

// The points may come in either order, so a corner can be dragged past its anchor and the box
// flips over.
BlurBox BlurBoxesView::box(QPointF from, QPointF to) const
{
    const QRectF pic = picture();
    auto fraction = [](double v, double origin, double size) {
        return std::clamp((v - origin) / size, 0.0, 1.0);
    };
    const double x0 = fraction(std::min(from.x(), to.x()), pic.left(), pic.width());
    const double x1 = fraction(std::max(from.x(), to.x()), pic.left(), pic.width());
    const double y0 = fraction(std::min(from.y(), to.y()), pic.top(), pic.height());
    const double y1 = fraction(std::max(from.y(), to.y()), pic.top(), pic.height());
    // A box that is too small grows to the right and down, then shifts back if it would cross the
    // far edge. Two points right of the picture give x0 = x1 = 1, so the width becomes minSize and
    // x becomes 1 - minSize.
    const double w = std::min(1.0, std::max(BlurBox::minSize, x1 - x0));
    const double h = std::min(1.0, std::max(BlurBox::minSize, y1 - y0));
    return {std::min(x0, 1 - w), std::min(y0, 1 - h), w, h};
}

std::vector<int> BlurBoxesView::pickOrder() const
{
    std::vector<int> order;
    const int count = int(boxes.size());
    // The owner sets selected and boxes separately, so the index is checked against the current
    // count. With four boxes and box 1 selected the order is 1, 3, 2, 0.
    if (selected && *selected >= 0 && *selected < count)
        order.push_back(*selected);
    for (int i = count - 1; i >= 0; --i)
        if (i != selected)
            order.push_back(i);
    return order;
}

Qt::CursorShape BlurBoxesView::cursorAt(QPointF p) const
{
    // Later rectangles lie on top: the corners of the last box win.
    Qt::CursorShape shape = picture().contains(p) ? Qt::CrossCursor : Qt::ArrowCursor;
    for (const BlurBox& b : boxes) {
        const QRectF r = boxRect(b);
        if (r.contains(p))
            shape = Qt::OpenHandCursor;
        for (QPointF c : corners(r))
            if (QRectF(c.x() - 7, c.y() - 7, 14, 14).contains(p))
                shape = Qt::CrossCursor;
    }
    return shape;
}

void BlurBoxesView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Keyboard commands keep working after a click on the picture.
    if (QWidget* holder = parentWidget(); holder && holder->parentWidget())
        holder->parentWidget()->setFocus(Qt::MouseFocusReason);
    const QPointF p = event->position();
    const std::vector<int> order = pickOrder();
    // Corners of all boxes are tried before any box's body, hence two loops over the same order.
    for (int i : order) {
        const std::array<QPointF, 4> c = corners(boxRect(boxes[size_t(i)]));
        for (size_t k = 0; k < c.size(); ++k) {
            if (distance(c[k], p) <= cornerReach) {
                if (onSelect)
                    onSelect(i);
                if (onBegin)
                    onBegin();
                // The opposite corner stays fixed during the resize: grabbing the top left, k = 0,
                // anchors c[3], the bottom right.
                grab_ = Corner{i, c[3 - k]};
                return;
            }
        }
    }
    for (int i : order) {
        if (boxRect(boxes[size_t(i)]).contains(p)) {
            if (onSelect)
                onSelect(i);
            if (onBegin)
                onBegin();
            // The box is read after the callbacks have run, so they must leave index i valid. The
            // copy and the press point stay unchanged for the whole drag.
            grab_ = Move{i, boxes[size_t(i)], p};
            setCursor(Qt::ClosedHandCursor);
            return;
        }
    }
    if (onSelect)
        onSelect(std::nullopt);
    // Nothing is begun yet: a plain click on an empty place only clears the selection.
    grab_ = Pending{p};
}

void BlurBoxesView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (!grab_) {
        setCursor(cursorAt(p));
        return;
    }
    if (const auto* pending = std::get_if<Pending>(&*grab_)) {
        if (distance(pending->point, p) <= newBoxDistance)
            return;
        const QPointF start = pending->point;
        if (onBegin)
            onBegin();
        // Once the pointer is more than newBoxDistance away, the new box is added and the drag
        // goes on as a corner resize anchored at the press point. If no index comes back, the grab
        // ends and further moves only set the cursor.
        const std::optional<int> added = onAdd ? onAdd(box(start, p)) : std::nullopt;
        if (added)
            grab_ = Corner{*added, start};
        else
            grab_.reset();
    } else if (const auto* corner = std::get_if<Corner>(&*grab_)) {
        if (onChange)
            onChange(corner->index, box(corner->anchor, p));
    } else if (const auto* move = std::get_if<Move>(&*grab_)) {
        const QRectF pic = picture();
        const BlurBox& b = move->box;
        // The size is brought into range first, so that 1 - w and 1 - h below are never negative.
        const double w = std::min(1.0, std::max(BlurBox::minSize, b.w));
        const double h = std::min(1.0, std::max(BlurBox::minSize, b.h));
        // The pointer's travel is turned into a fraction of the picture and added to the box's
        // position at the press. In a picture 800 wide, a box at x 0.5 with width 0.25 dragged 400
        // to the right would reach 1.0 and stops at 0.75.
        const double x =
            std::min(std::max(0.0, b.x + (p.x() - move->start.x()) / pic.width()), 1 - w);
        const double y =
            std::min(std::max(0.0, b.y + (p.y() - move->start.y()) / pic.height()), 1 - h);
        if (onChange)
            onChange(move->index, {x, y, w, h});
    }
}

void BlurBoxesView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Read before the reset below. A grab still Pending has changed no box, so it reports no
    // finish.
    const bool changed = grab_ && !std::holds_alternative<Pending>(*grab_);
    grab_.reset();
    setCursor(cursorAt(event->position()));
    if (changed && onFinish)
        onFinish();
}

void BlurBoxesView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pic = picture();
    if (still) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.save();
        painter.setClipRect(pic);
        painter.drawImage(pic, still->raw);
        painter.restore();
        for (const auto& [style, hidden] : hiddenNow) {
            const auto cover = still->covers.find(style);
            if (cover == still->covers.end())
                continue;
            for (const BlurBox& b : hidden) {
                painter.save();
                // The cover is a whole frame drawn into the same rectangle as the raw one, so its
                // content lines up, and the clip lets through only the box's area.
                painter.setClipRect(integral(boxRect(b)).intersected(pic));
                painter.drawImage(pic, cover->second);
                painter.restore();
            }
        }
    }
    // Boxes are outlined in list order, so later ones lie on top, which pickOrder mirrors by
    // counting down.
    for (int i = 0; i < int(boxes.size()); ++i) {
        const bool chosen = selected == i;
        const QRectF r = integral(boxRect(boxes[size_t(i)]));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
        painter.drawRect(r.adjusted(-1, -1, 1, 1));
        const double lineWidth = chosen ? 2 : 1.5;
        QPen white(Qt::white, lineWidth);
        // Qt counts dashes in pen widths, so dividing by the width gives 5 on and 4 off whatever
        // the line's thickness.
        if (!chosen)
            white.setDashPattern({5 / lineWidth, 4 / lineWidth});
        painter.setPen(white);
        painter.drawRect(r.adjusted(0.75, 0.75, -0.75, -0.75));
        if (!chosen)
            continue;
        for (QPointF c : corners(r)) {
            const QRectF handle(c.x() - 5, c.y() - 5, 10, 10);
            BrandPaint::fillRounded(painter, handle, 2, Qt::white);
            BrandPaint::strokeRounded(painter, handle.adjusted(0.5, 0.5, -0.5, -0.5), 2,
                                      QColor::fromRgbF(0.04f, 0.04f, 0.04f), 1);
        }
    }
}

} // namespace zevrin
