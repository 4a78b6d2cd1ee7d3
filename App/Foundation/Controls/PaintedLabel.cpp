#include "Foundation/Controls/PaintedLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zevrin {

PaintedLabel::PaintedLabel(QString text, QFont font, Brand::DynamicColor color, Lines lines,
                           QWidget* parent)
    : BrandView(parent), text_(std::move(text)), font_(std::move(font)), color_(color),
      lines_(lines)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PaintedLabel::setText(QString text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    update();
}

void PaintedLabel::setColor(Brand::DynamicColor color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void PaintedLabel::setAlignment(Qt::Alignment horizontal)
{
    alignment_ = horizontal;
    update();
}

QSizeF PaintedLabel::fittingSize(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    return {std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height())};
}

double PaintedLabel::wrappedHeight(const QString& text, const QFont& font, double width,
                                   double maxHeight)
{
    return std::ceil(WrappedText(text, font, width, 0, 0, maxHeight).size().height());
}

void PaintedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(rect());
    // Both kinds end with an ellipsis where the box runs out, never with a cut line or glyph.
    const WrappedText shown(text_, font_, box.width(), 0, lines_ == Lines::one ? 1 : 0,
                            box.height() + 0.5);
    shown.draw(painter, box, resolve(color_), alignment_);
}

} // namespace zevrin
