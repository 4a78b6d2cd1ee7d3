/*
 * Holds the visible slice as a start and a length, and converts between times and positions in it.
 * Zooming changes both values, scrolling and following only the start, and each of them keeps the
 * slice inside the video.
 */
#include "Core/Edit/TimeWindow.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

TimeWindow::TimeWindow(double videoDuration)
    : duration(videoDuration >= 0 ? videoDuration : 0), start(0), length(duration)
{
}

double TimeWindow::shortest() const
{
    // A 128 s video stops at 2 s, a 10 s video at 1 s, and a 0.5 s video stays whole.
    return std::min(std::max(duration / maxZoom, minLength), duration);
}

double TimeWindow::videoMaxZoom() const
{
    return duration <= 0 ? 1 : duration / shortest();
}

void TimeWindow::clampStart()
{
    start = std::min(std::max(duration - length, 0.0), std::max(start, 0.0));
}

void TimeWindow::setZoom(double z, double around)
{
    if (!(duration > 0) || !std::isfinite(around)) {
        return;
    }
    // A factor below 1 (or not a number) shows the whole video.
    const double factor = z >= 1 ? z : 1;
    const double newLength = std::min(std::max(duration / factor, shortest()), duration);
    // Not clamped: an anchor outside the window keeps its relative place.
    const double f = length > 0 ? (around - start) / length : 0.5;
    // Uses the new length, which clampStart() would not see yet. Zooming a whole 100 s video to 4
    // around 60 gives length 25 and start 45, so 60 stays at 60 % of the width.
    start = std::min(std::max(duration - newLength, 0.0), std::max(around - f * newLength, 0.0));
    length = newLength;
}

void TimeWindow::scrollBy(double delta)
{
    if (!std::isnan(delta)) {
        start += delta;
        clampStart();
    }
}

void TimeWindow::scrollTo(double t)
{
    if (!std::isnan(t)) {
        start = t;
        clampStart();
    }
}

void TimeWindow::follow(double t)
{
    if (isWhole() || std::isnan(t)) {
        return;
    }
    // Leaving on the right puts the play head 10 % into the window, leaving on the left 90 %,
    // unless the video's edge prevents it.
    if (t > start + length) {
        start = t - 0.1 * length;
    } else if (t < start) {
        start = t - 0.9 * length;
    }
    clampStart();
}

double TimeWindow::x(double t, double x0, double width) const
{
    if (!(length > 0)) {
        return x0;
    }
    return x0 + width * (std::min(std::max(t, 0.0), duration) - start) / length;
}

double TimeWindow::rawTime(double x, double x0, double width) const
{
    if (!(width > 0)) {
        return start;
    }
    return start + (x - x0) / width * length;
}

double TimeWindow::time(double x, double x0, double width) const
{
    return std::clamp(rawTime(x, x0, width), 0.0, duration);
}

} // namespace zevrin
