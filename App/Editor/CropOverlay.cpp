/*
 * Draws the crop box and turns mouse drags on it into new crops. A press decides what is held, an
 * edge set or the whole box, and stores the crop of that moment; each move computes a crop from
 * that stored one and reports it through `onChange`. `onBegin` and `onFinish` frame a drag, and a
 * click without movement sends both with no change between them. Positions come from `picture()`
 * and `box()`, which are worked out afresh from the view's size and the public fields.
 */
#include "Editor/CropOverlay.h"

#include "Editor/PictureFit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zevrin {

CropOverlay::CropOverlay(QWidget* parent) : BrandView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, moves arrive only while a button is down, and the cursor could not follow
    // the handles.
    setMouseTracking(true);
}

QRectF CropOverlay::picture() const
{
    return fittedPicture(size(), aspect);
}

QRectF CropOverlay::box() const
{
    return pictureRect(picture(), crop.x, crop.y, crop.w, crop.h);
}

std::vector<CropOverlay::Handle> CropOverlay::handles() const
{
    const QRectF b = box();
    const QPointF mid = b.center();
    return {
        {b.topLeft(), {true, true, false, false}},
        {b.topRight(), {false, true, true, false}},
        {b.bottomRight(), {false, false, true, true}},
        {b.bottomLeft(), {true, false, false, true}},
        {{mid.x(), b.top()}, {false, true, false, false}},
        {{b.right(), mid.y()}, {false, false, true, false}},
        {{mid.x(), b.bottom()}, {false, false, false, true}},
        {{b.left(), mid.y()}, {true, false, false, false}},
    };
}

// The order of `handles()` decides overlaps. On a box 40 wide, a point 10 right of the top left
// corner is within 16 of both the corner and the top middle at 20; the corner comes first and
// wins.
std::optional<CropOverlay::Edges> CropOverlay::handleAt(QPointF p) const
{
    for (const Handle& h : handles())
        if (std::abs(h.point.x() - p.x()) <= handleReach &&
            std::abs(h.point.y() - p.y()) <= handleReach)
            return h.edges;
    return std::nullopt;
}

Qt::CursorShape CropOverlay::cursorAt(QPointF p) const
{
    if (const std::optional<Edges> e = handleAt(p)) {
        // The flags add up as 0 or 1: a corner moves two edges, a side middle one.
        const int sides = e->left + e->top + e->right + e->bottom;
        if (sides == 2)
            return Qt::CrossCursor;
        return e->top || e->bottom ? Qt::SizeVerCursor : Qt::SizeHorCursor;
    }
    const double inset = handleReach;
    if (box().adjusted(inset, inset, -inset, -inset).contains(p))
        return Qt::OpenHandCursor;
    return Qt::ArrowCursor;
}

void CropOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF p = event->position();
    if (const std::optional<Edges> edges = handleAt(p)) {
        // Keeps the crop as it is at the press, so later moves don't add up on top of each other.
        grab_ = Grab{edges, crop, p};
    } else if (box().contains(p)) {
        grab_ = Grab{std::nullopt, crop, p};
        setCursor(Qt::ClosedHandCursor);
    } else {
        grab_.reset();
        return;
    }
    if (onBegin)
        onBegin();
}

void CropOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (!grab_) {
        setCursor(cursorAt(p));
        return;
    }
    const QRectF pic = picture();
    // Written as a negated test so that an empty picture, which would divide by zero below, is
    // turned away.
    if (!(pic.width() > 0 && pic.height() > 0))
        return;
    // Crops are measured in fractions of the picture: 192 to the right on a picture 960 wide gives
    // a `dx` of 0.2.
    const double dx = (p.x() - grab_->start.x()) / pic.width();
    const double dy = (p.y() - grab_->start.y()) / pic.height();
    const CropRect& from = grab_->crop;
    CropRect next;
    if (const std::optional<Edges>& e = grab_->edges) {
        next = from.dragged(e->left, e->top, e->right, e->bottom, dx, dy, ratio, pixels.width(),
                            pixels.height());
    } else {
        // The size stays as it was and only the origin shifts; `clamped()` then applies the crop's
        // limits.
        next = CropRect{from.x + dx, from.y + dy, from.w, from.h, from.shape}.clamped(
            pixels.width(), pixels.height());
    }
    if (onChange)
        onChange(next);
}

void CropOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !grab_)
        return;
    // The grab is gone before `onFinish` runs, so moves after it only update the cursor.
    grab_.reset();
    setCursor(cursorAt(event->position()));
    if (onFinish)
        onFinish();
}

void CropOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pic = picture();
    const QRectF b = box();

    // With the odd-even rule the box, lying in both rectangles, counts twice and stays clear; only
    // the picture around it is darkened.
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(pic);
    dim.addRect(b);
    painter.fillPath(dim, QColor(0, 0, 0, 150));

    QPainterPath grid;
    // Lines at one and two thirds: a box 300 wide gets them 100 and 200 from its left edge.
    for (int k = 1; k <= 2; ++k) {
        const double x = b.left() + b.width() * k / 3;
        const double y = b.top() + b.height() * k / 3;
        grid.moveTo(x, b.top());
        grid.lineTo(x, b.bottom());
        grid.moveTo(b.left(), y);
        grid.lineTo(b.right(), y);
    }
    painter.strokePath(grid, QPen(QColor::fromRgbF(1, 1, 1, 0.35f), 1));

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.3f), 4));
    painter.drawRect(b);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(b);

    for (const Handle& h : handles()) {
        // Drawn 12 wide, though `handleAt()` accepts 16 to each side of the point.
        const QRectF square(h.point.x() - 6, h.point.y() - 6, 12, 12);
        BrandPaint::fillRounded(painter, square, 2.5, Qt::white);
        BrandPaint::strokeRounded(painter, square, 2.5, QColor::fromRgbF(0, 0, 0, 0.45f), 1);
    }
}

} // namespace zevrin
