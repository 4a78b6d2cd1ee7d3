/*
 * Paints a round swatch and runs its action when the left button is released over the widget. The
 * setters only store state and ask for a repaint; painting then derives the ring, the plain dot or
 * the colour wheel from that state and from hovering.
 */
#include "Toolbar/ColorSwatch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <numbers>

namespace zevrin {

ColorSwatch::ColorSwatch(const RGBA& color, const QString& name, std::function<void()> action,
                         QWidget* parent)
    : ToolbarControl(parent), color_(color), action_(std::move(action))
{
    setName(name);
}

void ColorSwatch::setColor(const RGBA& color)
{
    color_ = color;
    update();
}

void ColorSwatch::setCustom(bool custom)
{
    if (custom_ == custom)
        return;
    custom_ = custom;
    update();
}

void ColorSwatch::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void ColorSwatch::setName(const QString& name)
{
    setHint(name);
    setAccessibleName(name);
}

void ColorSwatch::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from passing to the parent widget and makes this one receive
    // the matching release.
    event->accept();
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Dragging off the widget before letting go cancels the click, and an empty action is skipped
    // because calling it would throw.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        action_)
        action_();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF dot(centre.x() - dotSide / 2, centre.y() - dotSide / 2, dotSide, dotSide);

    if (selected_ || isHovered()) {
        // Growing the 14-point dot by 3.5 on each side gives a ring 21 across. Selection takes
        // precedence over hovering in the choice of pen.
        const QRectF ring = dot.adjusted(-3.5, -3.5, 3.5, 3.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(selected_ ? QPen(resolve(Brand::ink), 2) : QPen(resolve(Brand::edge), 1));
        painter.drawEllipse(ring);
    }
    if (!custom_) {
        painter.setBrush(Brand::qColor(color_));
        painter.setPen(QPen(resolve(Brand::edge), 1));
        painter.drawEllipse(dot);
        return;
    }
    painter.save();
    QPainterPath clip;
    clip.addEllipse(dot);
    // The wedges reach 14 from the centre while the dot's radius is 7, so this clip is what gives
    // the wheel its round edge.
    painter.setClipPath(clip);
    painter.setPen(Qt::NoPen);
    constexpr int wedges = 36;
    constexpr double radius = 14;
    for (int i = 0; i < wedges; ++i) {
        const double start = double(i) / wedges * 2 * std::numbers::pi;
        // The extra 0.02 radians make each wedge run slightly under the next, so antialiasing
        // leaves no thin gaps between them.
        const double end = double(i + 1) / wedges * 2 * std::numbers::pi + 0.02;
        QPainterPath wedge;
        wedge.moveTo(centre);
        // Qt's angles run counter-clockwise in degrees from 3 o'clock.
        const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        // Negated angles turn the wheel clockwise: wedge 9 of 36 starts at -90 degrees, which is 6
        // o'clock, with hue 0.25.
        wedge.arcTo(box, -start * 180 / std::numbers::pi, -(end - start) * 180 / std::numbers::pi);
        wedge.closeSubpath();
        painter.setBrush(QColor::fromHsvF(float(i) / wedges, 0.85f, 1.0f));
        painter.drawPath(wedge);
    }
    painter.restore();
    if (selected_) {
        // Shrinking by 3.5 on each side leaves a disc 7 across, with a band of the wheel 3.5 wide
        // still visible around it.
        const QRectF disc = dot.adjusted(3.5, 3.5, -3.5, -3.5);
        painter.setBrush(Brand::qColor(color_));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawEllipse(disc);
    }
}

} // namespace zevrin
