/*
 * Draws the bar's slots and turns pointer positions into clicks on them. slotRect() is the one
 * source of the layout: painting and hit testing both go through it, so what is drawn and what
 * reacts stay aligned. Hover is tracked here and repaints on change, whereas current is a plain
 * field: whoever sets it must ask for the repaint. Presses run the matching closure if one is set.
 */
#include "Overlay/EditBarView.h"

#include "Foundation/Localization/L10n.h"
#include "Platform/Graphics/Icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace zevrin {

namespace {

QRectF dotRect(const QRectF& slotSquare)
{
    const double inset = (EditBarView::step - EditBarView::dot) / 2;
    return slotSquare.adjusted(inset, inset, -inset, -inset);
}

bool matches(const RGBA& a, const RGBA& b)
{
    // Alpha is left out. Channels each off by 0.005 sum to 0.015 and match; each off by 0.01 they
    // sum to 0.03 and do not.
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <
           EditBarView::matchTolerance;
}

} // namespace

EditBarView::EditBarView(QWidget* parent) : BrandView(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events would come only while a button is held and hover would not
    // follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    setAccessibleName(L10n::text(QStringLiteral("Delete")));
    resize(int(barWidth), int(h));
}

QRectF EditBarView::slotRect(int slot)
{
    double x = slot * step + pad;
    if (slot == deleteSlot)
        x += gap;
    return QRectF(x, 6, step, step);
}

std::optional<int> EditBarView::slot(QPointF at)
{
    for (int i = 0; i <= deleteSlot; ++i) {
        const QRectF r = slotRect(i);
        // Far edges excluded, so neighbouring squares never share a point.
        if (at.x() >= r.left() && at.x() < r.right() && at.y() >= r.top() && at.y() < r.bottom())
            return i;
    }
    return std::nullopt;
}

std::optional<int> EditBarView::matchingSwatch(const RGBA& color)
{
    for (int i = 0; i < colorCount; ++i) {
        if (matches(color, Brand::penPalette[std::size_t(i)].color))
            return i;
    }
    return std::nullopt;
}

void EditBarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Half a pixel inwards, the one-pixel outline falls on pixel centres and is not cut off at the
    // widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(resolve(Brand::edge), 1));
    p.setBrush(resolve(Brand::paper));
    p.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);

    const QColor inkColor = resolve(Brand::ink);
    const std::optional<int> matched = current ? matchingSwatch(*current) : std::nullopt;
    auto ring = [&](const QRectF& d) {
        // The ellipse is 20 + 6 = 26 wide and half of the 2-wide pen lies outside it, so the ring
        // fills the 28-wide slot without reaching its neighbour.
        p.setPen(QPen(inkColor, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(d.adjusted(-3, -3, 3, 3));
    };

    for (int i = 0; i <= deleteSlot; ++i) {
        const QRectF s = slotRect(i);
        const QRectF d = dotRect(s);
        if (hover_ == i) {
            p.setPen(Qt::NoPen);
            p.setBrush(resolve(Brand::soft2));
            p.drawEllipse(s);
        }
        if (i < colorCount) {
            p.setPen(Qt::NoPen);
            p.setBrush(Brand::qColor(Brand::penPalette[std::size_t(i)].color));
            p.drawEllipse(d);
            p.setPen(QPen(resolve(Brand::edge), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(d.adjusted(0.5, 0.5, -0.5, -0.5));
            if (matched == i)
                ring(d);
        } else if (i == wheelSlot) {
            drawWheel(p, d);
            // A colour outside the palette shows as a 10-wide opaque dot in the wheel; with no
            // single colour, neither swatch nor wheel is ringed.
            if (current && !matched) {
                p.setPen(QPen(Qt::white, 1));
                p.setBrush(Brand::qColor(current->withAlpha(1)));
                p.drawEllipse(d.adjusted(5, 5, -5, -5));
                ring(d);
            }
        } else {
            // An unknown symbol draws nothing, which leaves the slot empty but clickable.
            Icons::paintCentered(p, QStringLiteral("trash"), s.center(), 14, inkColor,
                                 Icons::Weight::medium);
        }
    }

    // 6.5 is half the gap of 13, which puts the line in its middle.
    const double separatorX = slotRect(deleteSlot).left() - 6.5;
    p.setPen(QPen(resolve(Brand::line), 1));
    p.drawLine(QPointF(separatorX, 10), QPointF(separatorX, 30));
}

void EditBarView::drawWheel(QPainter& p, const QRectF& d) const
{
    p.save();
    QPainterPath clip;
    clip.addEllipse(d);
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    const QPointF c = d.center();
    constexpr int wedges = 36;
    // Twice the dot's radius of 10: the clip cuts the circle's edge, so the wedges' straight outer
    // segments stay hidden.
    constexpr double radius = 20;
    for (int k = 0; k < wedges; ++k) {
        // Each wedge reaches a little into the next, so no seam shows between them.
        const double from = double(k) / wedges * 2 * std::numbers::pi;
        const double to = double(k + 1) / wedges * 2 * std::numbers::pi + 0.02;
        QPainterPath wedge(c);
        constexpr int arcSteps = 4;
        for (int j = 0; j <= arcSteps; ++j) {
            const double a = from + (to - from) * j / arcSteps;
            wedge.lineTo(c + QPointF(std::cos(a), std::sin(a)) * radius);
        }
        wedge.closeSubpath();
        p.setBrush(QColor::fromHsvF(float(k) / wedges, 0.85F, 1.0F, 1.0F));
        p.drawPath(wedge);
    }
    p.restore();
}

void EditBarView::setHover(std::optional<int> slot)
{
    // Moves within one slot stop here and cost no repaint.
    if (slot == hover_)
        return;
    hover_ = slot;
    update();
}

void EditBarView::mouseMoveEvent(QMouseEvent* event)
{
    setHover(slot(event->position()));
}

void EditBarView::leaveEvent(QEvent*)
{
    setHover(std::nullopt);
}

void EditBarView::mousePressEvent(QMouseEvent* event)
{
    const std::optional<int> at = slot(event->position());
    if (!at)
        return;
    if (*at < colorCount) {
        const RGBA color = Brand::penPalette[std::size_t(*at)].color;
        current = color;
        // repaint() draws the ring at once, before onColor runs; update() would leave it to a
        // later event.
        repaint();
        if (onColor)
            onColor(color);
    } else if (*at == wheelSlot) {
        if (onCustom)
            onCustom();
    } else if (onDelete) {
        onDelete();
    }
}

} // namespace zevrin
