/*
 * Draws a pill-shaped button and turns a left press and release into a call of its action. The
 * mouse events set the hover and press flags, which the next paint reads. label() serves both
 * sizeHint() and paintEvent(), so the title is measured and drawn in the same font. The action is
 * public and may be empty, so it is tested before each call.
 */
#include "Foundation/Controls/PillButton.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zevrin {

namespace {

QString accessibleTitle(QString title)
{
    // Only the accessible name loses the marks: "A~~B" is announced as "AB", while title_ keeps
    // them for drawing.
    return title.remove(QStringLiteral("~~"));
}

} // namespace

PillButton::PillButton(QString title, Style style, std::function<void()> onClick, QWidget* parent)
    : BrandView(parent), action(std::move(onClick)), title_(std::move(title)), style_(style)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleTitle(title_));
}

void PillButton::setTitle(QString title)
{
    title_ = std::move(title);
    setAccessibleName(accessibleTitle(title_));
    updateGeometry();
    update();
}

BrandText PillButton::label() const
{
    return {title_, systemFont(13, QFont::DemiBold),
            resolve(primary() ? Brand::paper : Brand::ink)};
}

QSize PillButton::sizeHint() const
{
    return {int(std::ceil(label().size().width()) + horizontalPadding), int(buttonHeight)};
}

void PillButton::press()
{
    if (isEnabled() && action)
        action();
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Half a pixel in on each side: at the standard height of 34 the shape is 33 high and its
    // radius 16.5, which makes the ends half circles.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = shape.height() / 2;
    if (primary()) {
        BrandPaint::fillRounded(painter, shape, radius,
                                resolve(hovered_ ? Brand::hover : Brand::ink));
    } else {
        BrandPaint::drawCard(painter, rect(), radius,
                             resolve(hovered_ ? Brand::soft : Brand::paper), resolve(Brand::edge));
    }
    const BrandText text = label();
    const QSizeF size = text.size();
    text.draw(painter, {(width() - size.width()) / 2, (height() - size.height()) / 2});
    // A mid-grey at about 15 percent opacity (38 of 255) laid over the title too, so a press shows
    // on light and dark fills alike.
    if (pressed_)
        BrandPaint::fillRounded(painter, shape, radius, QColor(128, 128, 128, 38));
}

void PillButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    BrandView::enterEvent(event);
}

void PillButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    BrandView::leaveEvent(event);
}

void PillButton::mousePressEvent(QMouseEvent* event)
{
    // A press of any mouse button stops here instead of reaching the parent, though only the left
    // one starts a click.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
}

void PillButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    // Cleared before the action runs, so the action finds the button already released.
    pressed_ = false;
    update();
    const QPointF at = event->position();
    // The press grabs the mouse, so a release outside arrives here as well. The far edges are
    // excluded: on a button 100 wide, x = 99.9 counts and x = 100 does not.
    const bool inside = at.x() >= 0 && at.y() >= 0 && at.x() < width() && at.y() < height();
    if (inside && action)
        action();
}

void PillButton::changeEvent(QEvent* event)
{
    // A button disabled in the middle of a press never gets the release: forget the press.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && pressed_) {
        pressed_ = false;
        update();
    }
    BrandView::changeEvent(event);
}

} // namespace zevrin
