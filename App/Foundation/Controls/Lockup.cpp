/*
 * Splits the work between a child widget that paints the mark and a name this widget paints
 * itself. Both take their horizontal place from markWidth() and centre on the current height, so
 * the mark is placed again at each resize and the name at each paint.
 */
#include "Foundation/Controls/Lockup.h"

#include "Foundation/Controls/LogoMark.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zevrin {

Lockup::Lockup(double markHeight, double fontSize, QWidget* parent)
    : BrandView(parent), mark_(new LogoMark(this)), size_(markHeight),
      font_(systemFont(fontSize, QFont::DemiBold))
{
    resize(sizeHint());
    // A hidden widget gets its resize event only when it is shown, so the mark is placed here for
    // the time before.
    placeMark();
}

BrandText Lockup::name() const
{
    return {QStringLiteral("Zevrin"), font_, resolve(Brand::ink)};
}

QSizeF Lockup::intrinsicSize() const
{
    const QSizeF nameSize = name().size();
    return {markWidth() + spacing + std::ceil(nameSize.width()),
            std::max(size_, std::ceil(nameSize.height()))};
}

QSize Lockup::sizeHint() const
{
    const QSizeF size = intrinsicSize();
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void Lockup::placeMark()
{
    // Widgets sit on whole points; the mark's drawing scales with the width it gets.
    const double y = (height() - size_) / 2;
    // toAlignedRect() rounds outwards: a 25-point mark in a height of 30 spans 2.5 to 27.5 and
    // gets rows 2 to 28.
    mark_->setGeometry(QRectF(0, y, markWidth(), size_).toAlignedRect());
}

void Lockup::resizeEvent(QResizeEvent* event)
{
    BrandView::resizeEvent(event);
    placeMark();
}

void Lockup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const BrandText text = name();
    text.draw(painter, {markWidth() + spacing, (height() - text.size().height()) / 2});
}

} // namespace zevrin
