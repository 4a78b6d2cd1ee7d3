// The scroll wheel in draw mode changes the size of what the current tool draws or shows, one
// step at a time: a notch of a wheel is one step, a touchpad gathers 14 points of scrolling
// per step. The pen size is saved by the overlay; the spotlight and lens sizes and the zoom
// last for the run.

#include "Overlay/InkCanvasView.h"

#include "Overlay/CanvasToolSet.h"
#include "Overlay/OverlayManager.h"

#include <QWheelEvent>

#include <cmath>

namespace zevrin {

namespace {

constexpr double pointsPerStep = 14;
constexpr double linesPerStep = 1;
// Qt measures a wheel notch as 120 eighths of a degree.
constexpr double angleUnitsPerLine = 120;

} // namespace

void InkCanvasView::wheelEvent(QWheelEvent* event)
{
    if (!overlay_.drawMode()) {
        event->ignore();
        return;
    }
    // A touchpad reports pixels as well; a wheel with notches only angles.
    if (!event->pixelDelta().isNull())
        scrollWheel(event->pixelDelta().y(), ScrollUnit::points, event->modifiers());
    else
        scrollWheel(event->angleDelta().y() / angleUnitsPerLine, ScrollUnit::lines,
                    event->modifiers());
    event->accept();
}

void InkCanvasView::scrollWheel(double delta, ScrollUnit unit, Qt::KeyboardModifiers modifiers)
{
    if (!overlay_.drawMode() || !std::isfinite(delta))
        return;
    wheelAcc_ += delta;
    const double threshold = unit == ScrollUnit::points ? pointsPerStep : linesPerStep;
    if (std::abs(wheelAcc_) < threshold)
        return;
    const int direction = wheelAcc_ > 0 ? 1 : -1;
    wheelAcc_ = 0;
    switch (overlay_.tool()) {
    case Tool::laser:
    case Tool::textGrab:
        return;
    case Tool::spotlight:
        tools_->spotlight.wheel(direction);
        return;
    case Tool::magnifier:
        tools_->magnifier.wheel(direction, modifiers);
        return;
    case Tool::select:
        // The overlay's size change resizes the selection; without one there is nothing to size.
        if (hasSelection())
            overlay_.setSize(overlay_.penSize() + direction);
        return;
    default:
        overlay_.setSize(overlay_.penSize() + direction);
        return;
    }
}

} // namespace zevrin
