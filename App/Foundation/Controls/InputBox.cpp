/*
 * Paints one card over the widget's whole rectangle, resolving both colours at each paint.
 */
#include "Foundation/Controls/InputBox.h"

#include <QPainter>

namespace zevrin {

InputBox::InputBox(QWidget* parent) : BrandView(parent) {}

void InputBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BrandPaint::drawCard(painter, rect(), cornerRadius, resolve(Brand::soft), resolve(Brand::edge));
}

} // namespace zevrin
