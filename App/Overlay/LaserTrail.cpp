/*
 * Keeps the pointer's recent samples and works out both what to paint and which area has to be
 * repainted. Calls to move() and removeDot() gather their area in dirty_, which tick() joins with
 * the area of the trail and then resets. Ages are plain differences, so move(), tick() and draw()
 * must be given times of one clock.
 */
#include "Overlay/LaserTrail.h"

#include <algorithm>

namespace zevrin {

Rect LaserTrail::square(Point p, double side)
{
    return Rect(p.x - side / 2, p.y - side / 2, side, side);
}

void LaserTrail::move(Point p, Press press, double now)
{
    // The old dot's place is collected before dot_ is overwritten, or a red disc would stay
    // behind.
    if (dot_)
        dirty_ = dirty_.unionWith(square(*dot_, dotSquare));
    dot_ = p;
    trail_.push_back({p, now, press == Press::pressed ? pressedLife : hoverLife});
    dirty_ = dirty_.unionWith(square(p, dotSquare));
}

void LaserTrail::removeDot()
{
    if (!dot_)
        return;
    dirty_ = dirty_.unionWith(square(*dot_, dotSquare));
    dot_.reset();
}

Rect LaserTrail::tick(double now)
{
    Rect old = Rect::null();
    // Measured before the erase below, so the place of an expiring sample is still painted over.
    for (const Sample& s : trail_)
        old = old.unionWith(square(s.p, sampleSquare));
    // Lives differ, so a newer hover sample can expire before an older pressed one; the whole
    // trail is searched, not just its front.
    std::erase_if(trail_, [now](const Sample& s) { return now - s.t > s.life; });
    Rect repaint = old.unionWith(dirty_);
    if (dot_)
        repaint = repaint.unionWith(square(*dot_, dotSquare));
    dirty_ = Rect::null();
    return repaint;
}

Rect LaserTrail::stop()
{
    Rect covered = Rect::null();
    for (const Sample& s : trail_)
        covered = covered.unionWith(square(s.p, sampleSquare));
    if (dot_)
        covered = covered.unionWith(square(*dot_, dotSquare));
    trail_.clear();
    dot_.reset();
    return covered;
}

double LaserTrail::segmentAlpha(const Sample& newer, double now)
{
    // A pressed sample taken 0.4 s ago gives 1 - 0.4 / 1.6 = 0.75; past its life the result is
    // negative and draw() skips the segment.
    return 1 - (now - newer.t) / newer.life;
}

void LaserTrail::draw(DrawingContext& context, double now) const
{
    if (isIdle())
        return;
    context.saveGState();
    context.setLineCap(LineCap::round);
    context.setStrokeColor(laserColor);
    for (std::size_t i = 1; i < trail_.size(); ++i) {
        const double alpha = segmentAlpha(trail_[i], now);
        if (alpha <= 0)
            continue;
        context.setAlpha(alpha);
        // Alpha 0.75 gives a width of 5.25; below about 0.21 the floor of 1.5 takes over.
        context.setLineWidth(std::max(7 * alpha, 1.5));
        context.strokeLine(trail_[i - 1].p, trail_[i].p);
    }
    context.setAlpha(1);
    if (dot_) {
        const Rect disc = square(*dot_, dotDiameter);
        context.setFillColor(laserColor);
        context.fillEllipse(disc);
        context.setLineWidth(2);
        context.setStrokeColor(RGBA(1, 1, 1, 1));
        // Inset by half the line width, so the ring's outer edge meets the disc's edge.
        context.strokeEllipse(disc.insetBy(1, 1));
    }
    context.restoreGState();
}

} // namespace zevrin
