/*
 * Converts between a value and an x along the track in both directions: painting goes from value
 * to knob centre, the mouse from pointer x back to value. Both measure against `trackRect`, so the
 * knob's centre lands under a pointer pressed within the track. Press, drag and release all go
 * through `setFromPointer`, which stores the value, asks for a repaint and then reports.
 */
#include "Foundation/Controls/BrandSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zevrin {

BrandSlider::BrandSlider(QWidget* parent) : BrandView(parent) {}

void BrandSlider::setRange(Range range)
{
    range_ = range;
    update();
}

void BrandSlider::setValue(double value)
{
    value_ = value;
    update();
}

QRectF BrandSlider::trackRect() const
{
    const double y0 = height() / 2.0;
    return {knob / 2, y0 - trackHeight / 2, width() - knob, trackHeight};
}

double BrandSlider::knobCentreX() const
{
    const QRectF track = trackRect();
    // The tiny floor avoids a division by zero when both bounds are equal. With a range of 0 to
    // 10, value 2.5 and a width of 218, the track runs from 9 to 209 and the centre is 9 + 0.25 ×
    // 200 = 59.
    const double span = std::max(range_.upper - range_.lower, 0.000000001);
    return track.left() + (value_ - range_.lower) / span * track.width();
}

double BrandSlider::valueAt(double x) const
{
    const QRectF track = trackRect();
    // A widget no wider than the knob has no track left, hence the minimum divisor of 1.
    const double fraction = std::clamp((x - track.left()) / std::max(track.width(), 1.0), 0.0, 1.0);
    return range_.lower + (range_.upper - range_.lower) * fraction;
}

void BrandSlider::setFromPointer(double x, bool dragging)
{
    // Stored before the callback, so an owner that reads `value()` inside `onChange` gets the new
    // value.
    value_ = valueAt(x);
    update();
    if (onChange)
        onChange(value_, dragging);
}

void BrandSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF track = trackRect();
    BrandPaint::fillRounded(painter, track, 2, resolve(Brand::soft2));
    const double cx = knobCentreX();
    BrandPaint::fillRounded(painter,
                            QRectF(track.left(), track.top(), cx - track.left(), track.height()), 2,
                            resolve(Brand::ink));
    const double y0 = height() / 2.0;
    const QRectF knobRect(cx - knob / 2, y0 - knob / 2, knob, knob);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The shadow lies one point below the knob (y grows downwards here).
    painter.setBrush(QColor(0, 0, 0, 31));
    painter.drawEllipse(knobRect.translated(0, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(resolve(Brand::edge), 1));
    painter.drawEllipse(knobRect.adjusted(0.5, 0.5, -0.5, -0.5));
}

void BrandSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFromPointer(event->position().x(), true);
}

void BrandSlider::mouseMoveEvent(QMouseEvent* event)
{
    // A move event carries no button of its own; the held buttons tell a drag from plain hovering.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    setFromPointer(event->position().x(), true);
}

void BrandSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFromPointer(event->position().x(), false);
}

} // namespace zevrin
