/*
 * Paints a label along one of several text paths, chosen at each paint from the line mode, the
 * alignment and the optional settings. The setters store state and ask for a repaint but never
 * resize the label, so its owner measures with textWidth(), fittingSize() or wrappedHeight() and
 * sizes it. paintEvent() handles text that has to wrap and hands the rest to drawLine(), which
 * tries shrinking, then a one-line paragraph, then elided runs on a shared baseline.
 */
#include "Foundation/Controls/PaintedLabel.h"

#include "Foundation/Controls/TextAudit.h"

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
    setAccessibleName(text_);
}

void PaintedLabel::setText(QString text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    setAccessibleName(text_);
    update();
}

void PaintedLabel::setColor(Brand::DynamicColor color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void PaintedLabel::setLines(Lines lines)
{
    if (lines == lines_)
        return;
    lines_ = lines;
    update();
}

void PaintedLabel::setAlignment(Qt::Alignment alignment)
{
    // Each axis is replaced only when the flags name it: a left and top label given AlignRight
    // becomes right and top. The old bits of that axis are cleared first, or left and right would
    // both be set.
    for (const Qt::Alignment mask :
         {Qt::Alignment(Qt::AlignHorizontal_Mask), Qt::Alignment(Qt::AlignVertical_Mask)})
        if (alignment & mask)
            alignment_ = (alignment_ & ~mask) | (alignment & mask);
    update();
}

void PaintedLabel::setElideMode(Qt::TextElideMode mode)
{
    elide_ = mode;
    update();
}

void PaintedLabel::setSecondRun(QString text, QFont font, Brand::DynamicColor color)
{
    second_ = Run{std::move(text), std::move(font), color};
    update();
}

void PaintedLabel::setLineSpacing(double spacing)
{
    lineSpacing_ = spacing;
    update();
}

void PaintedLabel::setShrinkToFit(double floorPoints)
{
    // Any value set here, even 0, switches drawLine() to the shrinking path; no setter clears it
    // again.
    shrinkFloor_ = floorPoints;
    update();
}

void PaintedLabel::setCutAtHeight(bool cut)
{
    cutAtHeight_ = cut;
    update();
}

double PaintedLabel::textWidth() const
{
    double width = QFontMetricsF(font_).horizontalAdvance(text_);
    if (second_)
        width += QFontMetricsF(second_->font).horizontalAdvance(second_->text);
    // Rounded once, after the sum: runs of 40.3 and 20.4 give 61, not 41 + 21 = 62.
    return std::ceil(width);
}

QSizeF PaintedLabel::fittingSize(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    return {std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height())};
}

double PaintedLabel::wrappedHeight(const QString& text, const QFont& font, double width,
                                   double maxHeight)
{
    // Measured with no extra line spacing; a label that has some needs the member overload to get
    // the height it paints.
    return std::ceil(WrappedText(text, font, width, 0, 0, maxHeight).size().height());
}

double PaintedLabel::wrappedHeight(double width, double maxHeight) const
{
    if (text_.isEmpty())
        return 0;
    return std::ceil(WrappedText(text_, font_, width, lineSpacing_, 0, maxHeight).size().height());
}

void PaintedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(contentsRect());
    const QColor color = resolve(color_);
    const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
    const bool centred = (alignment_ & Qt::AlignVCenter) != 0;
    // The half point added to the height limit keeps a last line that passes the box by a
    // fraction: one ending at 40.3 in a box 40 high still shows. A limit of 0 means none.
    if (lines_ == Lines::wrap && !centred) {
        // Wrapped as the owner measured it for this width, so the lines fill the height.
        const WrappedText wrapped(text_, font_, box.width(), lineSpacing_, 0,
                                  cutAtHeight_ ? box.height() + 0.5 : 0);
        wrapped.draw(painter, box, color, horizontal);
        return;
    }
    // Only centred text reaches this test in wrap mode. Text with a second run goes to drawLine()
    // however wide it is, since this layout draws a single font.
    if (lines_ == Lines::wrap && !second_ &&
        QFontMetricsF(font_).horizontalAdvance(text_) > box.width()) {
        // Qt's own paragraph layout, whose lines end at their last glyph: a right-aligned line
        // does not stand off the edge by the space it broke at.
        painter.setFont(font_);
        painter.setPen(color);
        painter.drawText(box, int(horizontal | Qt::AlignVCenter | Qt::TextWordWrap), text_);
        return;
    }
    drawLine(painter, box, color);
}

void PaintedLabel::drawLine(QPainter& painter, const QRectF& box, const QColor& color) const
{
    const bool centred = (alignment_ & Qt::AlignVCenter) != 0;
    // Shrinking comes before the other paths and passes on only the box's top left and width, so
    // alignment, elide mode and second run play no part in it.
    if (shrinkFloor_) {
        BrandText{text_, font_, color}.drawFitted(painter, box.topLeft(), box.width(),
                                                  *shrinkFloor_);
        return;
    }
    if (!centred && !second_ && elide_ == Qt::ElideRight) {
        // A paragraph of one line: it grows with glyphs of other scripts taller than the font's,
        // and ends with an ellipsis where the box runs out, never with a cut glyph.
        const WrappedText shown(text_, font_, box.width(), 0, 1, box.height() + 0.5);
        shown.draw(painter, box, color, alignment_ & Qt::AlignHorizontal_Mask);
        return;
    }
    // What is left is a line that is centred, has a second run or is not elided at its end.
    const QFontMetricsF metrics(font_);
    const double width = box.width();
    const QString shown = metrics.elidedText(text_, elide_, width);
    // A right-aligned line ends on a whole pixel.
    double x = box.left();
    // In a box 100 wide, text of 60.7 counts as 61 and moves 39 to the right. Text wider than the
    // box stays at the left edge instead of starting outside it.
    if (alignment_ & Qt::AlignRight)
        x += std::max(0.0, width - textWidth());
    // The font's metrics set the baseline, not the glyphs shown: with a height of 20, an ascent of
    // 12 and a line box of 16, the top is 2 and the baseline 14.
    const double top = centred ? box.top() + (box.height() - metrics.height()) / 2 : box.top();
    const double baseline = top + metrics.ascent();
    painter.setFont(font_);
    painter.setPen(color);
    painter.drawText(QPointF(x, baseline), shown);
    // Measured on the elided text, so the second run starts right after what was drawn.
    const double used = metrics.horizontalAdvance(shown);
    // Must come before the painter takes the second font, because TextAudit::drawn() measures with
    // the painter's current font.
    if (TextAudit::active())
        TextAudit::drawn(painter, shown, QRectF(x, top, used, metrics.height()));
    if (!second_)
        return;
    const QFontMetricsF secondMetrics(second_->font);
    // The first run has first claim on the width; this one is elided into what remains, which is
    // never less than 0.
    const QString rest =
        secondMetrics.elidedText(second_->text, elide_, std::max(0.0, width - used));
    painter.setFont(second_->font);
    painter.setPen(resolve(second_->color));
    painter.drawText(QPointF(x + used, baseline), rest);
    if (TextAudit::active())
        TextAudit::drawn(painter, rest,
                         QRectF(x + used, baseline - secondMetrics.ascent(),
                                secondMetrics.horizontalAdvance(rest), secondMetrics.height()));
}

} // namespace zevrin
