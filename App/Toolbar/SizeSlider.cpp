/*
 * Turns pointer positions and wheel movement into a whole value and draws it as a knob on a track.
 * User input goes through change(), which reports to onChange, while code that sets the value uses
 * setValue() and triggers no callback. Painting is the inverse of valueAt(): both let the knob's
 * centre run from half a knob inside one end to half a knob inside the other.
 */
#include "Toolbar/SizeSlider.h"

#include "Foundation/Localization/L10n.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zevrin {

SizeSlider::SizeSlider(QWidget* parent) : ToolbarControl(parent)
{
    setAccessibleName(L10n::text("Size"));
    setAccessibleDescription(QString::number(int(value_)));
}

double SizeSlider::valueAt(double x, double width)
{
    const double room = width - knob;
    // For a slider 90 wide the room is 78, so x = 45 gives t = 39 / 78 = 0.5 and 1 + 39 * 0.5 =
    // 20.5, rounded to 21. With no room the result is the lower bound, which also avoids dividing
    // by zero.
    double t = room > 0 ? (x - knob / 2) / room : 0;
    t = std::clamp(t, 0.0, 1.0);
    // std::round rounds halves away from zero.
    return std::round(lower + (upper - lower) * t);
}

double SizeSlider::stepped(double value, double delta)
{
    if (delta == 0)
        return value;
    // The size of the delta is ignored and only its sign counts. At 40 an upward step stays at 40.
    return std::clamp(value + (delta > 0 ? 1.0 : -1.0), lower, upper);
}

void SizeSlider::setValue(double value)
{
    if (value_ == value)
        return;
    // Stored as given, so callers pass a value from lower to upper; painting maps it straight to a
    // position.
    value_ = value;
    setAccessibleDescription(QString::number(int(value_)));
    update();
}

void SizeSlider::change(double value)
{
    if (value == value_)
        return;
    // The value is stored before the callback runs, so a listener that reads value() sees the new
    // one.
    setValue(value);
    if (onChange)
        onChange(value);
}

void SizeSlider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        change(valueAt(event->position().x(), width()));
}

void SizeSlider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (event->buttons() & Qt::LeftButton)
        change(valueAt(event->position().x(), width()));
}

void SizeSlider::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const QPoint pixels = event->pixelDelta();
    // Devices without pixel scrolling report a null pixel delta, and the angle is used then.
    // Purely horizontal scrolling gives 0 and changes nothing.
    const double delta = pixels.isNull() ? event->angleDelta().y() : pixels.y();
    change(stepped(value_, delta));
}

void SizeSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double midY = height() / 2.0;
    const double t = (value_ - lower) / (upper - lower);
    const double knobX = (w - knob) * t;
    BrandPaint::fillRounded(painter, QRectF(6, midY - 1, w - 12, 2), 1, resolve(Brand::edge));
    // The dark part ends at the knob's centre, 6 + knobX. At the lowest value it would have no
    // width and is skipped.
    if (knobX > 0)
        BrandPaint::fillRounded(painter, QRectF(6, midY - 1, knobX, 2), 1, resolve(Brand::ink));
    painter.setPen(Qt::NoPen);
    const QRectF knobRect(knobX, midY - knob / 2, knob, knob);
    painter.setBrush(resolve(Brand::ink));
    painter.drawEllipse(knobRect);
    painter.setBrush(resolve(Brand::paper));
    // The inner disc is 12 - 7 = 5 across, which leaves a ring 3.5 thick.
    painter.drawEllipse(knobRect.adjusted(3.5, 3.5, -3.5, -3.5));
}

} // namespace zevrin
