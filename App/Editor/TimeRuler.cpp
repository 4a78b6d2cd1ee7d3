/*
 * Ticks, labels and the playhead are placed by x(), and pointer positions go back through time(),
 * so drawing and scrubbing share the one mapping held in `shown`. A paint picks a tick spacing for
 * the visible length, walks the ticks and draws the marker last, on top. Scrubbing only reports a
 * time; the marker moves when setPlayhead() is called.
 */
#include "Editor/TimeRuler.h"

#include "Editor/PlayheadRepaint.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zevrin {

TimeRuler::TimeRuler(QWidget* parent) : BrandView(parent) {}

void TimeRuler::setPlayhead(double seconds)
{
    movePlayhead(*this, playhead_, seconds, [this](double t) { return markerRect(t); });
}

QRectF TimeRuler::markerRect(double t) const
{
    // The triangle is 10 wide and 7 high, so this box leaves 2 points at each side and above for
    // smoothed edges. Enlarge it along with the triangle, or a moving playhead leaves traces.
    return {x(t) - 7, height() - 9.0, 14, 9};
}

double TimeRuler::step(double duration, double width, double gapPoints)
{
    // Written as negated comparisons so that NaN is caught too.
    if (!(duration > 0) || !(width > 0))
        return 1;
    // The steps ascend, so the first fit is the finest: 60 s across 600 points gives 50 points for
    // 5 s, below a gap of 64, and 100 for 10 s, so 10 is returned.
    for (double s : steps) {
        if (s / duration * width >= gapPoints)
            return s;
    }
    return steps.back();
}

QString TimeRuler::label(double t, double step)
{
    const auto seconds = static_cast<long long>(std::floor(t));
    const QString minutes = QString::number(seconds / 60);
    const QString secs = QString::number(seconds % 60).rightJustified(2, '0');
    if (step >= 1)
        return minutes + ':' + secs;
    const auto tenths = static_cast<long long>(std::llround(t * 10)) % 10;
    return minutes + ':' + secs + '.' + QString::number(tenths);
}

void TimeRuler::paintEvent(QPaintEvent* event)
{
    if (!(range.duration > 0))
        return;
    QPainter painter(this);
    painter.setClipRect(rect());
    const double w = width();
    const double h = height();
    const double tick = step(shown.length, w, minGap);
    const QColor edge = resolve(Brand::edge);
    const QColor mute = resolve(Brand::mute);
    const QFont font = systemFont(10.5, QFont::Medium);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(mute);
    const QRectF dirty = event->rect();
    // Labels reach beyond their tick, so the repaint test below is widened by one tick spacing, at
    // least 80 points.
    const double labelBand = std::max(80.0, w * tick / std::max(shown.length, 0.000000001));
    const double last = std::min(shown.start + shown.length + tick, range.duration) + 0.000001;
    // Starting on a multiple of the step at or before the slice keeps ticks on round times and
    // draws a half tick whose full tick is out of view: from 7 s with a step of 5, the walk starts
    // at 5 and marks 7.5.
    for (double t = std::floor(shown.start / tick) * tick; t <= last; t += tick) {
        const double at = x(t);
        painter.fillRect(QRectF(at - 0.5, h - 6, 1, 6), edge);
        const double half = t + tick / 2;
        if (half < range.duration)
            painter.fillRect(QRectF(x(half) - 0.5, h - 3, 1, 3), edge);
        if (at < -0.5 || at > w + 0.5 || at + labelBand < dirty.left() ||
            at - labelBand > dirty.right() + 1)
            continue;
        const QString text = label(t, tick);
        const double textWidth = metrics.horizontalAdvance(text);
        // Centred on the tick but pushed inward at both ends, so the label at 0:00 is not cut off.
        const double left = std::min(w - textWidth, std::max(0.0, at - textWidth / 2));
        painter.drawText(QPointF(left, metrics.ascent()), text);
    }
    const double xp = x(playhead_);
    QPainterPath marker;
    marker.moveTo(xp - 5, h - 7);
    marker.lineTo(xp + 5, h - 7);
    marker.lineTo(xp, h);
    marker.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(marker, resolve(Brand::ink));
}

void TimeRuler::scrub(QMouseEvent* event)
{
    event->accept();
    if (!(range.duration > 0) || !onScrub)
        return;
    onScrub(time(event->position().x()));
}

void TimeRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        scrub(event);
}

void TimeRuler::mouseMoveEvent(QMouseEvent* event)
{
    // A move event carries no single button, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton)
        scrub(event);
}

void TimeRuler::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && range.duration > 0 && onScrubEnd)
        onScrubEnd();
}

} // namespace zevrin
