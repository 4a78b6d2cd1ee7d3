/*
 * Paints the two webcam windows and turns mouse and wheel input into calls on the WebcamBubble
 * they share. A drag moves the bubble window directly, and the move event that follows tells the
 * owner, so moves made by code are reported like those made by hand. Wheel steps and handle drags
 * go to the owner, which also supplies the context menu. The views keep little more than the
 * picture and the state of a drag, and they hold the owner by reference, so it must outlive both.
 */
#include "Recorder/WebcamBubbleView.h"

#include "Core/Recording/BubbleModel.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Recorder/WebcamBubble.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

namespace zevrin {

namespace {

// Both windows paint over a transparent start, with smooth edges.
void startClear(QPainter& p, const QRect& bounds)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces pixels instead of blending. A transparent fill under SourceOver would
    // change nothing and leave the old content in place.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(bounds, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace

// --- The bubble -------------------------------------------------------------------------------

WebcamBubbleView::WebcamBubbleView(WebcamBubble& owner, WindowLevels& levels) : owner_(owner)
{
    FloatingWindow::make(this, WebcamBubble::level, levels);
    setCursor(Qt::OpenHandCursor);
}

void WebcamBubbleView::setPicture(QImage picture)
{
    picture_ = std::move(picture);
    update();
}

void WebcamBubbleView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    startClear(p, rect());
    const QRectF bounds(rect());
    // Worked out anew on each paint, so a change of shape or size needs only a repaint.
    const double r = WebcamGeometry::radius(owner_.shape(), Size{bounds.width(), bounds.height()});
    QPainterPath clip;
    clip.addRoundedRect(bounds, r, r);
    p.save();
    p.setClipPath(clip);
    // Black shows inside the shape until a picture arrives, and behind any transparent parts of
    // one.
    p.fillRect(bounds, Qt::black);
    if (!picture_.isNull()) {
        // Filling the shape, cut at the longer sides.
        const QSizeF fill =
            QSizeF(picture_.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
        // Centres the overflow so both sides lose the same amount. A 1280x720 picture in a 200x200
        // window scales to about 355.6x200, so x starts at -77.8 and the clip cuts 77.8 from each
        // side.
        const QRectF target((bounds.width() - fill.width()) / 2,
                            (bounds.height() - fill.height()) / 2, fill.width(), fill.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture_);
    }
    p.restore();
    // A pen of width 3 reaches 1.5 to either side of its path, so this inset puts the ring's outer
    // edge on the window's edge. The radius shrinks by the same amount and stops at 0 for nearly
    // square corners.
    const QRectF ringRect = bounds.adjusted(1.5, 1.5, -1.5, -1.5);
    const double ringRadius = std::max(r - 1.5, 0.0);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(ringRect, ringRadius, ringRadius);
}

void WebcamBubbleView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // With the window at (450, 380), a press at (500, 400) stores (50, 20). A move to (510, 400)
    // then puts the window at (460, 380), keeping the same spot under the mouse.
    grab_ = event->globalPosition().toPoint() - pos();
    setCursor(Qt::ClosedHandCursor);
}

void WebcamBubbleView::mouseMoveEvent(QMouseEvent* event)
{
    if (grab_)
        move(event->globalPosition().toPoint() - *grab_);
}

void WebcamBubbleView::mouseReleaseEvent(QMouseEvent*)
{
    grab_.reset();
    setCursor(Qt::OpenHandCursor);
}

void WebcamBubbleView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    owner_.panelMoved();
}

// The flag tells the owner which unit it gets: true for pixels, false for wheel steps. Dividing by
// 120.0 keeps fractions, so a fine wheel reporting 30 scrolls by 0.25.
void WebcamBubbleView::wheelEvent(QWheelEvent* event)
{
    // A trackpad gives pixels, a mouse wheel steps of 120 eighths of a degree.
    if (!event->pixelDelta().isNull())
        owner_.scroll(event->pixelDelta().y(), true);
    else
        owner_.scroll(event->angleDelta().y() / 120.0, false);
    event->accept();
}

void WebcamBubbleView::contextMenuEvent(QContextMenuEvent* event)
{
    // exec blocks until the menu closes, and the local pointer keeps the menu alive that long.
    std::unique_ptr<QMenu> menu = owner_.makeMenu();
    menu->exec(event->globalPos());
}

// --- The handle -------------------------------------------------------------------------------

WebcamHandleView::WebcamHandleView(WebcamBubble& owner, WindowLevels& levels) : owner_(owner)
{
    FloatingWindow::make(this, WebcamBubble::handleLevel, levels);
    RecordedWindows::setSharingType(this, SharingType::none);
    setCursor(Qt::SizeFDiagCursor);
    const int side = static_cast<int>(BubbleModel::handleSide);
    resize(side, side);
}

void WebcamHandleView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    startClear(p, rect());
    const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 10, 10));
    p.drawEllipse(disc);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(0.75, 0.75, -0.75, -0.75));
    // Two arrowheads on one diagonal: drag out to grow, in to shrink.
    const QPointF c = disc.center();
    const double a = 4;
    QPen arrow(Qt::white, 1.6);
    arrow.setCapStyle(Qt::RoundCap);
    arrow.setJoinStyle(Qt::RoundJoin);
    p.setPen(arrow);
    p.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
    p.drawPolyline(
        QPolygonF{c + QPointF(-a, -a + 3), c + QPointF(-a, -a), c + QPointF(-a + 3, -a)});
    p.drawPolyline(QPolygonF{c + QPointF(a, a - 3), c + QPointF(a, a), c + QPointF(a - 3, a)});
}

void WebcamHandleView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging = true;
}

void WebcamHandleView::mouseMoveEvent(QMouseEvent* event)
{
    // Passes the absolute position, not a difference, so skipped mouse events add up to no error.
    if (dragging)
        owner_.dragHandle(ScreenSpace::current().fromQt(event->globalPosition()));
}

void WebcamHandleView::mouseReleaseEvent(QMouseEvent*)
{
    dragging = false;
}

} // namespace zevrin
