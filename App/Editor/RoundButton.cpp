/*
 * Draws a disc in one of two faces and turns a left press and release into one call of `action`.
 * The pressed flag links the mouse handlers with the painting: it picks the darker or lighter fill
 * and tells a release whether it belongs to a press taken here.
 */
#include "Editor/RoundButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace zevrin {

RoundButton::RoundButton(QWidget* parent) : BrandView(parent)
{
    setCursor(Qt::PointingHandCursor);
}

QString RoundButton::symbol() const
{
    if (glyph)
        return *glyph;
    return playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QPointF RoundButton::symbolCentre() const
{
    const QPointF centre = QRectF(rect()).center();
    // In a 30 by 30 button the play symbol is centred at (16.5, 15), the others at (15, 15).
    return glyph || playing ? centre : centre + QPointF(1.5, 0);
}

void RoundButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (glyph) {
        painter.setBrush(resolve(pressed_ ? Brand::edge : Brand::soft2));
        painter.drawEllipse(QRectF(rect()));
        BrandPaint::drawSymbol(painter, *glyph, symbolCentre(), 14, QFont::DemiBold,
                               resolve(Brand::ink));
    } else {
        painter.setBrush(resolve(pressed_ ? Brand::hover : Brand::ink));
        painter.drawEllipse(QRectF(rect()));
        BrandPaint::drawSymbol(painter, symbol(), symbolCentre(), 15, QFont::Bold,
                               resolve(Brand::paper));
    }
}

void RoundButton::mousePressEvent(QMouseEvent* event)
{
    // Accepted even when ignored, so the press does not travel on to the parent widget.
    event->accept();
    if (event->button() != Qt::LeftButton || !enabled)
        return;
    pressed_ = true;
    update();
}

void RoundButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Tests the press, not `enabled`: a press already taken completes even if the button was
    // disabled meanwhile.
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    // The button is up again before `action` runs, and no member is touched after that call.
    pressed_ = false;
    update();
    if (QRectF(rect()).contains(event->position()) && action)
        action();
}

} // namespace zevrin
