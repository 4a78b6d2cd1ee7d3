/*
 * Turns mouse events into drag callbacks, with the stored press point as the only sign that a drag
 * runs. A left press stores it, moves report the distance from it, and a left release or a
 * double-click clears it.
 */
#include "Editor/SplitBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace zevrin {

SplitBar::SplitBar(QWidget* parent) : BrandView(parent)
{
    setCursor(Qt::SizeVerCursor);
}

QRectF SplitBar::grip() const
{
    const double w = hover_ || start_ ? 56 : 40;
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - w / 2, centre.y() - 2, w, 4};
}

void SplitBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BrandPaint::fillRounded(painter, grip(), 2,
                            resolve(hover_ || start_ ? Brand::ink2 : Brand::edge));
}

void SplitBar::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    update();
    BrandView::enterEvent(event);
}

void SplitBar::leaveEvent(QEvent* event)
{
    // During a drag the pointer may leave the bar; the grip stays wide until the release works out
    // the hover again.
    if (!start_) {
        hover_ = false;
        update();
    }
    BrandView::leaveEvent(event);
}

void SplitBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    start_ = event->scenePosition();
    if (onBegin)
        onBegin();
}

void SplitBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // With the press point gone, the release that ends the double-click returns early, so `onEnd`
    // does not follow `onReset`.
    start_.reset();
    if (onReset)
        onReset();
}

void SplitBar::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (start_ && onDrag)
        onDrag(event->scenePosition().y() - start_->y());
}

void SplitBar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!start_ || event->button() != Qt::LeftButton)
        return;
    start_.reset();
    hover_ = QRectF(rect()).contains(event->position());
    update();
    if (onEnd)
        onEnd();
}

} // namespace zevrin
