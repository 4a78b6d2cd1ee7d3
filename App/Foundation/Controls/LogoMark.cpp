/*
 * Paints the colour mark into its whole rectangle and lets mouse events through to the widget
 * beneath.
 */
#include "Foundation/Controls/LogoMark.h"

#include "Foundation/Brand.h"

#include <QPainter>

namespace zevrin {

LogoMark::LogoMark(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LogoMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Brand::drawColorMark(painter, QRectF(rect()));
}

} // namespace zevrin
