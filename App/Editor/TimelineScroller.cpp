/*
 * thumb() turns the shown slice into a rectangle and startFor() turns a left edge back into a
 * start time; painting, hit testing and dragging all build on this pair. A press fixes the grab
 * offset, and moves report new starts until the release clears it.
 */
#include "Editor/TimelineScroller.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zevrin {

TimelineScroller::TimelineScroller(QWidget* parent) : BrandView(parent) {}

QRectF TimelineScroller::thumb() const
{
    if (!(shown.duration > 0))
        return {};
    const double w = width();
    // With the least width in force, the position is scaled to the remaining travel: 10 s of 600
    // on a 300-point track gives 28 instead of 5, and a start of 295 out of 590 puts the thumb at
    // 136, half of 272.
    const double tw = std::max(minThumbWidth, shown.length / shown.duration * w);
    const double x =
        shown.length >= shown.duration - 0.000000001
            ? 0
            : (w - tw) * shown.start / std::max(shown.duration - shown.length, 0.000000001);
    return {x, 0, tw, double(height())};
}

double TimelineScroller::startFor(double left) const
{
    // No travel is left when the thumb fills the track, and the start is then 0.
    const double travel = width() - thumb().width();
    if (!(travel > 0))
        return 0;
    return (shown.duration - shown.length) * std::clamp(left / travel, 0.0, 1.0);
}

void TimelineScroller::scroll(double left) const
{
    if (onScroll)
        onScroll(startFor(left));
}

void TimelineScroller::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = height() / 2.0;
    BrandPaint::fillRounded(painter, rect(), radius, resolve(Brand::soft2));
    const QRectF knob = thumb();
    if (!knob.isEmpty())
        BrandPaint::fillRounded(painter, knob, radius,
                                resolve(hover_ || grab_ ? Brand::ink2 : Brand::edge));
}

void TimelineScroller::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    update();
    BrandView::enterEvent(event);
}

void TimelineScroller::leaveEvent(QEvent* event)
{
    // During a drag the highlight stays on outside the widget; the release settles it from the
    // pointer's position.
    if (!grab_) {
        hover_ = false;
        update();
    }
    BrandView::leaveEvent(event);
}

void TimelineScroller::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF p = event->position();
    const QRectF knob = thumb();
    if (knob.contains(p)) {
        grab_ = p.x() - knob.left();
        return;
    }
    // A press beside the thumb asks for it to be centred under the pointer, and the same press can
    // go on as a drag.
    grab_ = knob.width() / 2;
    scroll(p.x() - *grab_);
}

void TimelineScroller::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (grab_)
        scroll(event->position().x() - *grab_);
}

void TimelineScroller::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    grab_.reset();
    hover_ = QRectF(rect()).contains(event->position());
    update();
}

} // namespace zevrin
