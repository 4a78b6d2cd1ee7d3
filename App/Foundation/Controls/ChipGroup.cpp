/*
 * Measures the labels once in the constructor and keeps one rectangle per chip; painting, hit
 * testing and the size hint all read those rectangles. Indices into `options_` and `rects_`
 * therefore match. A left release picks the chip under the pointer, and the owner hears of it only
 * when the selection changes.
 */
#include "Foundation/Controls/ChipGroup.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zevrin {

ChipGroup::ChipGroup(QStringList options, int selected, QWidget* parent)
    : BrandView(parent), options_(std::move(options)), selected_(selected),
      font_(systemFont(12.5, QFont::Medium))
{
    const QFontMetricsF metrics(font_);
    double x = 0;
    for (const QString& option : options_) {
        // Labels measuring 30.2 and 41 give widths of 57 and 67, so the chips start at 0 and 63
        // and the row is 130 wide.
        const double w = std::ceil(metrics.horizontalAdvance(option)) + chipPadding;
        rects_.emplace_back(x, 0, w, chipHeight);
        x += w + gap;
    }
    resize(sizeHint());
}

void ChipGroup::setSelected(int index)
{
    selected_ = index;
    update();
}

int ChipGroup::chipAt(QPointF point) const
{
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        const QRectF& r = rects_[i];
        if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() &&
            point.y() < r.bottom())
            return int(i);
    }
    return -1;
}

QSize ChipGroup::sizeHint() const
{
    // The last chip's right edge leaves out the gap that would follow it; a row without chips is 0
    // wide.
    const double w = rects_.empty() ? 0 : rects_.back().right();
    return {int(std::ceil(w)), int(chipHeight)};
}

void ChipGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        const QRectF& r = rects_[i];
        const bool isSelected = int(i) == selected_;
        if (isSelected)
            BrandPaint::fillRounded(painter, r.adjusted(0.5, 0.5, -0.5, -0.5), 15,
                                    resolve(Brand::ink));
        else
            BrandPaint::drawCard(painter, r, 15, resolve(Brand::paper), resolve(Brand::edge));
        const BrandText label{options_[qsizetype(i)], font_,
                              resolve(isSelected ? Brand::paper : Brand::ink)};
        const QSizeF size = label.size();
        label.draw(painter,
                   {r.center().x() - size.width() / 2, r.center().y() - size.height() / 2});
    }
}

void ChipGroup::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes the matching release arrive here, where the choice is made.
    event->accept();
}

void ChipGroup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = chipAt(event->position());
    // Releasing in a gap or on the chip already selected changes and reports nothing.
    if (index < 0 || index == selected_)
        return;
    selected_ = index;
    update();
    if (onChange)
        onChange(index);
}

} // namespace zevrin
