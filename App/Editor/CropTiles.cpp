/*
 * Shows one tile for each crop shape in a row, with an outline icon and a name, and reports a
 * clicked shape through `onPick`. `tileRect()` is the one source of geometry for both painting and
 * hit testing, so what is drawn is what can be clicked. The view tracks only the hovered tile
 * itself; `selected` is set from outside, and a click does not change it.
 */
#include "Editor/CropTiles.h"

#include "Foundation/Localization/L10n.h"

#include <QMouseEvent>
#include <QPainter>

namespace zevrin {

CropTiles::CropTiles(QWidget* parent) : BrandView(parent)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

QRectF CropTiles::tileRect(CropRect::Shape shape) const
{
    // The gaps lie only between tiles, one fewer than there are tiles. Five tiles in a width of
    // 316 with a gap of 4 would be (316 - 16) / 5 = 60 wide, the third starting at 2 × 64 = 128.
    const double n = double(CropRect::allShapes.size());
    const double tw = (width() - (n - 1) * gap) / n;
    // The shape's enum value serves as its column, so the values must run from 0 without holes, or
    // tiles would overlap or leave the row.
    return {(tw + gap) * int(shape), 0, tw, double(height())};
}

std::optional<CropRect::Shape> CropTiles::shapeAt(QPointF p) const
{
    for (CropRect::Shape shape : CropRect::allShapes)
        if (tileRect(shape).contains(p))
            return shape;
    // A point in a gap belongs to no tile.
    return std::nullopt;
}

QString CropTiles::name(CropRect::Shape shape)
{
    if (shape == CropRect::Shape::free)
        return L10n::text("crop|Free");
    // The length is passed along, so the label needs no terminating zero.
    return QString::fromUtf8(label(shape).data(), qsizetype(label(shape).size()));
}

QSizeF CropTiles::iconSize(CropRect::Shape shape)
{
    // Each icon is the largest of its ratio within 26 × 20: wide is 26 × 9 / 16 = 14.625 high,
    // tall is 20 × 9 / 16 = 11.25 wide, and classic is 26 × 3 / 4 = 19.5 high.
    switch (shape) {
    case CropRect::Shape::free:
        return {26, 20};
    case CropRect::Shape::wide:
        return {26, 14.625};
    case CropRect::Shape::tall:
        return {11.25, 20};
    case CropRect::Shape::square:
        return {20, 20};
    case CropRect::Shape::classic:
        return {26, 19.5};
    }
    return {};
}

void CropTiles::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<CropRect::Shape> now = shapeAt(event->position());
    // Repaints only when the pointer crosses into another tile or a gap, not on each move.
    if (now != hover_) {
        hover_ = now;
        update();
    }
}

void CropTiles::leaveEvent(QEvent* event)
{
    if (hover_) {
        hover_.reset();
        update();
    }
    BrandView::leaveEvent(event);
}

void CropTiles::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The place of the release decides, so a press on one tile let go over another picks the
    // second.
    if (const std::optional<CropRect::Shape> shape = shapeAt(event->position()); shape && onPick)
        onPick(*shape);
}

void CropTiles::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (CropRect::Shape shape : CropRect::allShapes) {
        const QRectF r = tileRect(shape);
        const bool chosen = shape == selected;
        // Chosen wins over hovered; an empty `hover_` equals no shape.
        const Brand::DynamicColor& fill = chosen            ? Brand::ink
                                          : shape == hover_ ? Brand::soft2
                                                            : Brand::soft;
        BrandPaint::fillRounded(painter, r, 10, resolve(fill));
        const QColor fore = resolve(chosen ? Brand::paper : Brand::ink);

        const QSizeF icon = iconSize(shape);
        // Centres the icon in a band 20 high that starts 10 below the tile's top; the wide one,
        // 14.625 high, sits 2.6875 further down.
        const QRectF iconRect(r.center().x() - icon.width() / 2,
                              r.top() + 10 + (20 - icon.height()) / 2, icon.width(), icon.height());
        QPen pen(fore, 1.6);
        // Qt measures dashes in pen widths, so dividing by 1.6 gives dashes 3 long with gaps of
        // 2.5.
        if (shape == CropRect::Shape::free)
            pen.setDashPattern({3 / 1.6, 2.5 / 1.6});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(iconRect, 2.5, 2.5);

        const BrandText text{name(shape), systemFont(12, QFont::DemiBold), fore};
        const QSizeF size = text.size();
        // Placed from the bottom up, so the name ends 12 above the tile's lower edge whatever its
        // height.
        text.draw(painter, {r.center().x() - size.width() / 2, r.bottom() - 12 - size.height()});
    }
}

} // namespace zevrin
