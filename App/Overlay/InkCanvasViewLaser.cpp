// The canvas's laser pointer: moves collect repaint areas, a 1/60-second timer repaints them
// and lets the trail fade.

#include "Overlay/InkCanvasView.h"

#include "Overlay/OverlayManager.h"

#include <QTimer>

namespace zevrin {

void InkCanvasView::laserMove(Point point, LaserTrail::Press press)
{
    laser_.move(point, press, overlay_.now());
    startLaserTimer();
}

bool InkCanvasView::laserTimerRunning() const
{
    return laserTimer_ != nullptr;
}

void InkCanvasView::startLaserTimer()
{
    if (laserTimer_)
        return;
    // Owned by the canvas, so it never fires for a canvas that is gone.
    laserTimer_ = new QTimer(this);
    laserTimer_->setInterval(static_cast<int>(LaserTrail::tickInterval * 1000));
    laserTimer_->setTimerType(Qt::PreciseTimer);
    connect(laserTimer_, &QTimer::timeout, this, &InkCanvasView::laserTick);
    laserTimer_->start();
}

void InkCanvasView::laserTick()
{
    markDirty(laser_.tick(overlay_.now()));
    if (laser_.trail().empty() && laserTimer_) {
        laserTimer_->stop();
        laserTimer_->deleteLater();
        laserTimer_ = nullptr;
    }
}

void InkCanvasView::stopLaser()
{
    if (!laserTimer_ && laser_.isIdle())
        return;
    markDirty(laser_.stop());
    if (laserTimer_) {
        laserTimer_->stop();
        laserTimer_->deleteLater();
        laserTimer_ = nullptr;
    }
}

void InkCanvasView::drawLaser(DrawingContext& context)
{
    laser_.draw(context, overlay_.now());
}

} // namespace zevrin
