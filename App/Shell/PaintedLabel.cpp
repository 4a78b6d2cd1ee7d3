/*
 * Paints one text in its own font and colour, either as a single line shortened with an ellipsis
 * or wrapped within the widget. The setters store a value and ask for a repaint but never resize,
 * so the owner chooses the geometry, for which the two static measuring functions help.
 */
#include "Shell/PaintedLabel.h"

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
    // Rounded up because a label even slightly too narrow would be elided: an advance of 40.2
    // needs 41, not 40.
    return {std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height())};
}

double PaintedLabel::wrappedHeight(const QString& text, const QFont& font, double width,
                                   double maxHeight)
{
    const QFontMetricsF metrics(font);
    // Uses the same word wrapping as painting. A text 52.3 high gives 53, or 48 when `maxHeight`
    // is 48, and painting then cuts off the rest.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, width, maxHeight), Qt::TextWordWrap, text);
    return std::min(maxHeight, std::ceil(box.height()));
}

void PaintedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(resolve(color_));
    const QRectF box(rect());
    if (lines_ == Lines::one) {
        const QString shown = QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, box.width());
        painter.drawText(box, int(alignment_ | Qt::AlignTop | Qt::TextSingleLine), shown);
    } else {
        painter.setClipRect(box);
        painter.drawText(box, int(alignment_ | Qt::AlignTop | Qt::TextWordWrap), text_);
    }
}

} // namespace zevrin
