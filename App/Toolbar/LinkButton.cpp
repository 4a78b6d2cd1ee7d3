/*
 * Draws an underlined title and runs its action when the left button is released inside. The
 * preferred size and the painting share one font, so a link given its preferred width needs no
 * shrinking. Changing the title redraws but does not resize, which leaves placing the link to its
 * container.
 */
#include "Toolbar/LinkButton.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zevrin {

LinkButton::LinkButton(const QString& title, QWidget* parent) : BrandView(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setTitle(title);
}

QFont LinkButton::font()
{
    QFont f = systemFont(11.5, QFont::Medium);
    f.setUnderline(true);
    return f;
}

void LinkButton::setTitle(const QString& title)
{
    title_ = title;
    setAccessibleName(title);
    update();
}

QSize LinkButton::sizeHint() const
{
    const QSizeF size = BrandText{title_, font(), {}}.size();
    // Rounded up because widget sizes are whole numbers, and rounding down could leave the label
    // slightly too wide for its widget.
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void LinkButton::mousePressEvent(QMouseEvent* event)
{
    // Taking the press is what brings the release to this widget, and nothing else happens until
    // then.
    event->accept();
}

void LinkButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The position is checked at release, so dragging off the link before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action)
        action();
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawer gives the link at most its text column: a longer title gets smaller, then
    // ends with an ellipsis.
    BrandText{title_, font(), resolve(Brand::ink2)}.drawFitted(painter, QPointF(0, 0), width(),
                                                               9.5);
}

} // namespace zevrin
