#include "Editor/EditorLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zevrin {

EditorLabel::EditorLabel(QFont font, Brand::DynamicColor color, QWidget* parent)
    : BrandView(parent), font_(std::move(font)), color_(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EditorLabel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

void EditorLabel::setSecondRun(const QString& text, QFont font, Brand::DynamicColor color)
{
    second_ = Run{text, std::move(font), color};
    update();
}

void EditorLabel::setWrap(Wrap wrap)
{
    if (wrap == wrap_)
        return;
    wrap_ = wrap;
    update();
}

double EditorLabel::textWidth() const
{
    double width = QFontMetricsF(font_).horizontalAdvance(text_);
    if (second_)
        width += QFontMetricsF(second_->font).horizontalAdvance(second_->text);
    return std::ceil(width);
}

void EditorLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF metrics(font_);
    const double width = double(this->width());
    if (wrap_ == Wrap::words && !second_ && metrics.horizontalAdvance(text_) > width) {
        painter.setFont(font_);
        painter.setPen(resolve(color_));
        const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
        painter.drawText(QRectF(rect()), int(horizontal | Qt::AlignVCenter | Qt::TextWordWrap),
                         text_);
        return;
    }
    const QString shown = metrics.elidedText(text_, elide_, width);
    double x = 0;
    if (alignment_ & Qt::AlignRight)
        x = std::max(0.0, width - textWidth());
    const double baseline = (double(height()) - metrics.height()) / 2 + metrics.ascent();
    painter.setFont(font_);
    painter.setPen(resolve(color_));
    painter.drawText(QPointF(x, baseline), shown);
    if (!second_)
        return;
    const double used = metrics.horizontalAdvance(shown);
    const QFontMetricsF secondMetrics(second_->font);
    painter.setFont(second_->font);
    painter.setPen(resolve(second_->color));
    painter.drawText(QPointF(x + used, baseline),
                     secondMetrics.elidedText(second_->text, elide_, std::max(0.0, width - used)));
}

QFont monospacedDigitFont(double sizePoints, QFont::Weight weight)
{
    // Qt 6.4 offers no switch for tabular figures; the desktop fonts we meet (Cantarell, DejaVu,
    // Noto) draw their digits at one width already.
    return systemFont(sizePoints, weight);
}

} // namespace zevrin
