/*
 * Paints a disc across the widget's current rectangle with the symbol on top. The diameter sets
 * the preferred size and the symbol's size, so resizing the widget changes the disc but not the
 * symbol.
 */
#include "Foundation/Controls/IconBadge.h"

#include <QPainter>

#include <cmath>

namespace zevrin {

IconBadge::IconBadge(QString symbol, double diameter, QWidget* parent)
    : BrandView(parent), symbol_(std::move(symbol)), diameter_(diameter)
{
    resize(sizeHint());
}

void IconBadge::setSymbol(QString symbol)
{
    symbol_ = std::move(symbol);
    update();
}

QSize IconBadge::sizeHint() const
{
    // Rounded up to whole pixels: a diameter of 31.5 asks for 32.
    const int side = int(std::ceil(diameter_));
    return {side, side};
}

void IconBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolve(Brand::ink));
    painter.drawEllipse(QRectF(rect()));
    BrandPaint::drawSymbol(painter, symbol_, QRectF(rect()).center(), symbolSize(), QFont::Medium,
                           resolve(Brand::paper));
}

} // namespace zevrin
