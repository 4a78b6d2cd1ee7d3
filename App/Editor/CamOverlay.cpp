/*
 * Lets the pointer pick up the webcam bubble and reports where its centre should go. A press
 * inside the rectangle given by rect() stores the pointer's offset from the centre in grab_, moves
 * subtract that offset, and the release reports the final centre. The view keeps no position of
 * its own: it asks rect() anew, and lastRect_ serves only to notice a change between refreshes.
 */
#include "Editor/CamOverlay.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zevrin {

namespace {

// Being a child of the overlay, the filter is deleted with it, and Qt then drops it from the
// watched parent.
class ParentFill : public QObject
{
public:
    explicit ParentFill(QWidget& overlay) : QObject(&overlay), overlay_(overlay) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After a change of parent, resizes of the former parent are ignored.
        if (event->type() == QEvent::Resize && watched == overlay_.parentWidget())
            overlay_.setGeometry(overlay_.parentWidget()->rect());
        return false;
    }

private:
    QWidget& overlay_;
};

} // namespace

// The overlay needs its parent before this call; without one no filter is installed.
void fillParent(QWidget& overlay)
{
    QWidget* parent = overlay.parentWidget();
    if (!parent)
        return;
    parent->installEventFilter(new ParentFill(overlay));
    overlay.setGeometry(parent->rect());
}

CamOverlay::CamOverlay(QWidget* parent) : BrandView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    fillParent(*this);
}

double CamOverlay::outlineRadius(const QRectF& bubble)
{
    // The larger radius needs a shorter side above 80: a 100 by 90 bubble gives 45 and so 18, a
    // 100 by 70 one gives 35 and so 10.
    return std::min(bubble.width(), bubble.height()) / 2 > 40 ? 18 : 10;
}

std::optional<QRectF> CamOverlay::current() const
{
    if (!rect || !isVisible())
        return std::nullopt;
    return rect();
}

void CamOverlay::setHovering(bool on)
{
    if (hovering_ == on)
        return;
    hovering_ = on;
    update();
}

void CamOverlay::refresh()
{
    const std::optional<QRectF> now = rect ? rect() : std::nullopt;
    if (now == lastRect_)
        return;
    lastRect_ = now;
    // The outline is painted only while hovering or dragging, so otherwise a moved bubble needs no
    // repaint.
    if (hovering_ || grab_)
        update();
    // The cursor follows the bubble even while the pointer stands still.
    if (!grab_)
        setCursor(now && now->contains(mapFromGlobal(QCursor::pos())) ? Qt::OpenHandCursor
                                                                      : Qt::ArrowCursor);
}

void CamOverlay::mousePressEvent(QMouseEvent* event)
{
    const std::optional<QRectF> bubble = current();
    if (event->button() != Qt::LeftButton || !bubble || !bubble->contains(event->position())) {
        // Not ours: the picture below answers it.
        event->ignore();
        return;
    }
    // With the centre at (100, 100) and a press at (110, 95) the offset is (10, -5); a pointer at
    // (150, 95) then reports (140, 100).
    grab_ = event->position() - bubble->center();
    setCursor(Qt::ClosedHandCursor);
    if (onDrag)
        onDrag(bubble->center(), Phase::began);
}

void CamOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (grab_) {
        if (onDrag)
            onDrag(event->position() - *grab_, Phase::changed);
        return;
    }
    const std::optional<QRectF> bubble = current();
    const bool over = bubble && bubble->contains(event->position());
    setCursor(over ? Qt::OpenHandCursor : Qt::ArrowCursor);
    setHovering(over);
}

void CamOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (!grab_) {
        event->ignore();
        return;
    }
    const QPointF centre = event->position() - *grab_;
    // Cleared before the callback, so dragging() is already false when the end is reported, but
    // after the centre has been worked out from it.
    grab_.reset();
    if (onDrag)
        onDrag(centre, Phase::ended);
    update();
    // Forgetting the last rectangle keeps refresh() from returning early when the bubble is where
    // it was last seen.
    lastRect_.reset();
    refresh();
    const std::optional<QRectF> bubble = current();
    setCursor(bubble && bubble->contains(event->position()) ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CamOverlay::leaveEvent(QEvent* event)
{
    // During a drag the pointer may leave the view, and the outline stays.
    if (!grab_)
        setHovering(false);
    BrandView::leaveEvent(event);
}

void CamOverlay::paintEvent(QPaintEvent*)
{
    if (!hovering_ && !grab_)
        return;
    const std::optional<QRectF> bubble = rect ? rect() : std::nullopt;
    if (!bubble)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.9f), 2);
    // Dashes are counted in pen widths: 6 on, 4 off.
    pen.setDashPattern({3, 2});
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double radius = outlineRadius(*bubble);
    painter.drawRoundedRect(bubble->adjusted(-3, -3, 3, 3), radius, radius);
}

} // namespace zevrin
