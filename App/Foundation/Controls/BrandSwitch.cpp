/*
 * Draws the switch from a single flag and flips it when the left button is released. The release
 * goes through `press`, so a click and a direct call share the enabled check, the repaint and the
 * report. The rectangles depend only on the height and state passed in, which keeps the drawing
 * centred vertically in a taller widget.
 */
#include "Foundation/Controls/BrandSwitch.h"

#include <QMouseEvent>
#include <QPainter>

namespace zevrin {

BrandSwitch::BrandSwitch(bool isOn, QWidget* parent) : BrandView(parent), isOn_(isOn)
{
    setGeometry(0, 0, int(trackWidth), int(trackHeight));
}

void BrandSwitch::setOn(bool isOn)
{
    isOn_ = isOn;
    update();
}

QRectF BrandSwitch::trackRect(double viewHeight)
{
    return {0, (viewHeight - trackHeight) / 2, trackWidth, trackHeight};
}

QRectF BrandSwitch::knobRect(double viewHeight, bool isOn)
{
    const QRectF track = trackRect(viewHeight);
    // On, the knob spans x 24 to 42 of the 46-point track; off, 4 to 22. The gap to the nearer end
    // is 4 either way.
    const double x = isOn ? track.right() - 22 : track.left() + 4;
    // 4 points from the track's lower edge; the same as from its upper edge.
    return {x, track.bottom() - 4 - knobDiameter, knobDiameter, knobDiameter};
}

QSize BrandSwitch::sizeHint() const
{
    return {int(trackWidth), int(trackHeight)};
}

void BrandSwitch::press()
{
    if (!isEnabled())
        return;
    isOn_ = !isOn_;
    update();
    if (onChange)
        onChange(isOn_);
}

void BrandSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double h = double(height());
    BrandPaint::fillRounded(painter, trackRect(h), 13,
                            resolve(isOn_ ? Brand::ink : Brand::switchOff));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The off knob is white in both appearances; the on knob follows the palette.
    painter.setBrush(isOn_ ? resolve(Brand::paper) : QColor(Qt::white));
    painter.drawEllipse(knobRect(h, isOn_));
}

void BrandSwitch::mousePressEvent(QMouseEvent* event)
{
    // The flip happens on release; accepting the press keeps the release coming here.
    event->accept();
}

void BrandSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    press();
}

} // namespace zevrin
