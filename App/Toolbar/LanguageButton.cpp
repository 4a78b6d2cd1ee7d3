/*
 * Shows the current interface language by its own name and runs an action when it is clicked. The
 * name is cached by refreshName(), and both the preferred size and the painting use it, so whoever
 * refreshes the name must also lay the button out again, as the drawer does. Hovering only
 * switches the rounded background.
 */
#include "Toolbar/LanguageButton.h"

#include "Foundation/Localization/L10n.h"
#include "Platform/Graphics/Icons.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zevrin {

LanguageButton::LanguageButton(QWidget* parent) : BrandView(parent)
{
    // A click leaves the keyboard focus where it was.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    refreshName();
}

QFont LanguageButton::font()
{
    return systemFont(11.5, QFont::Medium);
}

void LanguageButton::refreshName()
{
    name_ = ownName(L10n::resolved());
    // Not a toolbar control: the plain tool tip is what it had all along.
    setToolTip(L10n::text("Language"));
    setAccessibleName(L10n::text("Language") + QStringLiteral(": ") + name_);
    QWidget::update();
}

QSize LanguageButton::sizeHint() const
{
    const double name = BrandText{name_, font(), {}}.size().width();
    // The 42 covers 24 before the name, a gap of 4 after it, and 14 for the chevron and right
    // padding. A name 50.2 wide gives 92.2, rounded up to 93. These numbers must follow the
    // offsets in paintEvent().
    return {int(std::ceil(name + 42)), 22};
}

void LanguageButton::enterEvent(QEnterEvent*)
{
    hover_ = true;
    QWidget::update();
}

void LanguageButton::leaveEvent(QEvent*)
{
    hover_ = false;
    QWidget::update();
}

void LanguageButton::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes Qt send the matching release here instead of passing both to the
    // parent.
    event->accept();
}

void LanguageButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Releasing outside the button cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action)
        action();
}

void LanguageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    if (hover_)
        BrandPaint::fillRounded(painter, QRectF(rect()), h / 2, resolve(Brand::soft));
    const QColor ink2 = resolve(Brand::ink2);
    BrandPaint::drawSymbol(painter, QStringLiteral("globe"), QPointF(6 + 6.5, h / 2), 11,
                           QFont::Medium, ink2);
    const BrandText text{name_, font(), ink2};
    const QSizeF size = text.size();
    text.draw(painter, QPointF(24, (h - size.height()) / 2));
    // The chevron's place follows the measured name, so it moves with the length of the name.
    const double chevronX = 24 + size.width() + 4;
    BrandPaint::drawSymbol(painter, QStringLiteral("chevron.down"),
                           QPointF(chevronX + Icons::naturalSide(8) / 2, h / 2), 8, QFont::DemiBold,
                           resolve(Brand::mute));
}

} // namespace zevrin
