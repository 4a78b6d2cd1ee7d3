#pragma once
// The laser pointer of one canvas: a red dot that follows the pointer and a trail of samples
// that fade out behind it. It is never ink: no stroke, no undo step, nothing saved.
//
// Moves only collect the area to repaint; the canvas repaints on a 1/60-second tick, which
// also drops the samples that have outlived their life. Times are seconds of the overlay's
// monotonic clock, handed in by the caller so that tests can step through a fade.

#include "Core/Geometry/DrawingContext.h"
#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"

#include <optional>
#include <vector>

namespace zevrin {

class LaserTrail
{
public:
    struct Sample
    {
        Point p;
        double t = 0;    // when it was taken
        double life = 0; // how long it stays visible
    };

    enum class Press { hovering, pressed };

    static constexpr double pressedLife = 1.6;
    static constexpr double hoverLife = 0.45;
    static constexpr double tickInterval = 1.0 / 60;
    static constexpr double sampleSquare = 10;
    static constexpr double dotSquare = 20;
    static constexpr double dotDiameter = 14;
    static constexpr RGBA laserColor{1, 40.0 / 255, 40.0 / 255, 1};

    const std::vector<Sample>& trail() const { return trail_; }
    const std::optional<Point>& dot() const { return dot_; }
    const Rect& dirty() const { return dirty_; }
    bool isIdle() const { return trail_.empty() && !dot_; }

    // Moves the dot and adds a sample; the next tick repaints.
    void move(Point p, Press press, double now);
    // The pointer left the canvas: the dot goes at the next tick.
    void removeDot();
    // Drops the samples older than their life and returns the area to repaint (the dropped
    // samples, the collected moves and the dot). The caller stops its timer once the trail is
    // empty; the dot stays until removeDot() or stop().
    Rect tick(double now);
    // Removes trail and dot at once; returns the area they covered (null when idle).
    Rect stop();

    // Alpha of the segment ending at sample i (taken from the newer sample).
    static double segmentAlpha(const Sample& newer, double now);
    void draw(DrawingContext& context, double now) const;

private:
    static Rect square(Point p, double side);

    std::vector<Sample> trail_;
    std::optional<Point> dot_;
    Rect dirty_ = Rect::null();
};

} // namespace zevrin
