/*
 * Paints a rounded background with an edge around it, both on the widget's rectangle drawn in by
 * half a pixel on each side.
 */
#include "Foundation/InputBox.h"

#include <QPainter>

namespace zevrin {

InputBox::InputBox(QWidget* parent) : BrandView(parent) {}

void InputBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    BrandPaint::fillRounded(painter, shape, cornerRadius, resolve(Brand::soft));
    BrandPaint::strokeRounded(painter, shape, cornerRadius, resolve(Brand::edge));
}

} // namespace zevrin
