/*
 * Tells a click from a drag on the same left press, and paints the button from its state flags. A
 * press stores the starting point; moving far enough turns it into a drag that is reported to the
 * delegate, and otherwise a release inside runs the action. Once a drag begins, the pressed state
 * is cleared and the release goes to the delegate instead. Setters only store state and request a
 * repaint, and painting picks the fill and colour by a fixed priority.
 */
#include "Toolbar/ToolButton.h"

#include "Platform/Graphics/Icons.h"
#include "Toolbar/ToolbarDragDelegate.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zevrin {

namespace {

// Used both to measure the icon and title group and to draw it; the two must agree for the group
// to stay centred.
constexpr double iconGap = 6;

} // namespace

ToolButton::ToolButton(QString symbol, std::optional<QString> title, const QString& help,
                       std::function<void()> action, QWidget* parent)
    : ToolbarControl(parent), symbol_(std::move(symbol)), title_(std::move(title)),
      action_(std::move(action))
{
    setHelp(help);
}

void ToolButton::setSymbol(const QString& symbol)
{
    if (symbol_ == symbol)
        return;
    symbol_ = symbol;
    update();
}

void ToolButton::setTitle(std::optional<QString> title)
{
    if (title_ == title)
        return;
    title_ = std::move(title);
    update();
}

void ToolButton::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void ToolButton::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    // Only this flag changes and not QWidget's own enabled state, so Qt still delivers the mouse
    // events that drags and the right-click menu of a disabled button depend on.
    enabled_ = enabled;
    // Disabling in the middle of a press must not leave the button drawn as pressed.
    if (!enabled_)
        pressed_ = false;
    update();
}

void ToolButton::setDimmed(bool dimmed)
{
    if (dimmed_ == dimmed)
        return;
    dimmed_ = dimmed;
    update();
}

void ToolButton::setSymbolTint(std::optional<QColor> tint)
{
    symbolTint_ = std::move(tint);
    update();
}

void ToolButton::setHelp(const QString& help)
{
    setHint(help);
    setAccessibleName(help);
}

void ToolButton::setDragDelegate(ToolbarDragDelegate* delegate, QObject* lifetime)
{
    // The delegate is a plain pointer that cannot tell when its object dies, so a guarded pointer
    // to the lifetime object stands watch for it. If lifetime is null, delegate() returns null and
    // the button neither drags nor offers a menu.
    delegate_ = delegate;
    delegateLifetime_ = lifetime;
}

ToolbarDragDelegate* ToolButton::delegate() const
{
    return delegateLifetime_ ? delegate_ : nullptr;
}

void ToolButton::press()
{
    if (enabled_ && action_)
        action_();
}

QImage ToolButton::ghostImage()
{
    const qreal ratio = devicePixelRatioF();
    // The image holds device pixels: a 36 by 36 button at ratio 2 needs 72 by 72. Setting the
    // ratio on the image lets render() go on working in logical units.
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, and the areas outside the rounded shape are not painted
    // over.
    image.fill(Qt::transparent);
    // The hovered look is forced for the rendering and then put back. Dimming is not lifted, so a
    // ghost taken while the button is dimmed comes out faint too.
    const bool was = isHovered();
    setHoveredForDrawing(true);
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    setHoveredForDrawing(was);
    return image;
}

void ToolButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (!itemID.isEmpty() && delegate()) {
            delegate()->contextMenu(this, event);
            event->accept();
        } else {
            // Ignoring the event lets Qt offer it to the parent widget.
            event->ignore();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    // Recorded for a disabled button too, because it can still be dragged.
    downAt_ = event->globalPosition();
    dragging_ = false;
    if (enabled_) {
        pressed_ = true;
        update();
    }
}

void ToolButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (dragging_) {
        if (auto* d = delegate())
            d->dragMoved(this);
        return;
    }
    // The distance is a straight line and must exceed 6: a move by (3, 4) is 5 and stays a click,
    // while (5, 5) is about 7.1 and starts a drag.
    if (downAt_ && !itemID.isEmpty() && delegate() &&
        QLineF(*downAt_, event->globalPosition()).length() > dragThreshold) {
        // The flags are settled before the delegate is called, so it already sees the button as
        // dragging and not pressed. The first dragMoved comes with the next move event.
        dragging_ = true;
        pressed_ = false;
        update();
        delegate()->dragBegan(this);
        return;
    }
    if (enabled_ && downAt_) {
        // Leaving the button lifts the pressed look and coming back restores it, so the release
        // acts only if the pointer is inside.
        const bool inside = rect().contains(event->position().toPoint());
        if (inside != pressed_) {
            pressed_ = inside;
            update();
        }
    }
}

void ToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    downAt_.reset();
    if (dragging_) {
        // Cleared before the delegate hears of the end, and also when the delegate has gone, so
        // the next press starts afresh.
        dragging_ = false;
        if (auto* d = delegate())
            d->dragEnded(this);
        return;
    }
    if (enabled_ && pressed_) {
        pressed_ = false;
        update();
        if (rect().contains(event->position().toPoint()) && action_)
            action_();
    }
}

void ToolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (dimmed_)
        painter.setOpacity(0.35);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool titled = title_.has_value();
    const double radius = titled ? bounds.height() / 2 : 9;

    const QColor content = symbolTint_ ? *symbolTint_ : resolve(Brand::ink);
    std::optional<QColor> fill;
    QColor colour = content;
    // The first match wins: selected, pressed, hovered pill, plain pill, hovered icon. A pill has
    // a background even at rest, whereas an icon button gets one on hover only while enabled.
    if (selected_) {
        fill = resolve(Brand::ink);
        colour = resolve(Brand::paper);
    } else if (pressed_) {
        fill = resolve(Brand::soft2);
    } else if (titled && isHovered()) {
        fill = resolve(Brand::soft2);
    } else if (titled) {
        fill = resolve(Brand::soft);
    } else if (isHovered() && enabled_) {
        fill = resolve(Brand::soft);
    }
    if (fill)
        BrandPaint::fillRounded(painter, bounds, radius, *fill);
    // This replaces any alpha the tint had. On a dimmed button the two effects multiply: 0.3 *
    // 0.35 is about 0.1.
    colour.setAlphaF(enabled_ ? 1.0f : 0.3f);

    const double w = width();
    const double h = height();
    if (!titled) {
        BrandPaint::drawSymbol(painter, symbol_, QPointF(w / 2, h / 2), 15, QFont::Normal, colour);
        return;
    }
    TitleLayout fit = layoutTitle(*title_, w);
    fit.title.color = colour;
    // Icon and title are centred as one group: a group 70 wide in a button of 100 starts at 15.
    const double left = (w - fit.groupWidth) / 2;
    double textLeft = left;
    if (fit.showsIcon) {
        const double iconSide = Icons::naturalSide(13);
        BrandPaint::drawSymbol(painter, symbol_, QPointF(left + iconSide / 2, h / 2), 13,
                               QFont::Normal, colour);
        textLeft += iconSide + iconGap;
    }
    fit.title.draw(painter, QPointF(textLeft, (h - fit.title.size().height()) / 2));
}

ToolButton::TitleLayout ToolButton::layoutTitle(const QString& title, double buttonWidth)
{
    const BrandText full{title, systemFont(titlePoints, QFont::DemiBold), {}};
    // A button 100 wide leaves 100 - 14 = 86 for the content, and with the icon the title gets
    // that less the icon and the gap.
    const double room = buttonWidth - 2 * titleInset;
    const double iconSide = Icons::naturalSide(13);
    TitleLayout out;
    out.title = full.fitted(room - iconSide - iconGap, titleFloorPoints);
    // Unchanged text means the title fitted whole at some size down to the floor. If it was cut,
    // the icon is dropped and the fitting starts again from the full size with all the room. The
    // colour is left for the caller to set.
    if (out.title.text == title) {
        out.groupWidth = iconSide + iconGap + out.title.size().width();
        return out;
    }
    out.showsIcon = false;
    out.title = full.fitted(room, titleFloorPoints);
    out.groupWidth = out.title.size().width();
    return out;
}

} // namespace zevrin
