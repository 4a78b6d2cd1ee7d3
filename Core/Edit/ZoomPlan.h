#pragma once
// The virtual camera of an edit: for every moment of the video, how far the picture is enlarged
// and which point of it sits at the centre of the output.
//
// Each zoom span becomes a shot that eases in (smootherstep), holds and eases out. While zoomed,
// the centre follows the recorded pointer through a critically damped spring, so the view glides
// after the pointer instead of jumping and never overshoots; while not zoomed it jumps straight
// to the pointer, since nothing is enlarged and the jump cannot be seen. The spring is stepped
// once per frame, so the whole plan is computed up front at 60 frames per second and the preview
// and the exporters only interpolate between two stored frames.
//
// The same type proposes zoom spans from the recorded clicks and key presses.

#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TimedPiece.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace zevrin {

class ZoomPlan
{
public:
    struct Shot
    {
        double start = 0; // the zoom starts to grow
        double full = 0;  // full zoom reached
        double hold = 0;  // full zoom held until here
        double end = 0;   // back to no zoom
        double scale = 1;

        friend bool operator==(const Shot&, const Shot&) = default;
    };

    // The camera at one moment: the output shows 1/scale of the picture centred on (cx, cy),
    // fractions of the picture from its top-left corner.
    struct Frame
    {
        double scale = 1;
        double cx = 0.5;
        double cy = 0.5;

        friend bool operator==(const Frame&, const Frame&) = default;
    };

    static constexpr double lead = 0.35;
    static constexpr double rampIn = 0.6;
    static constexpr double rampOut = 0.8;
    static constexpr double stay = 1.6;
    static constexpr double join = 1.2;
    static constexpr double spring = 5;
    static constexpr double framesPerSecond = 60;
    // Longer (or non-finite) durations are damaged input and give an empty plan rather than an
    // unbounded number of frames.
    static constexpr double maxDuration = 24 * 3600;

    // Zoom spans for the clicks and key presses of log, at factor scale, cleaned for the video.
    static std::vector<ZoomSegment> autoSegments(const RecEvents* log, double duration,
                                                 double scale);
    static std::vector<ZoomSegment> autoSegments(const std::optional<RecEvents>& log,
                                                 double duration, double scale)
    {
        return autoSegments(log ? &*log : nullptr, duration, scale);
    }

    ZoomPlan() = default;
    ZoomPlan(const std::vector<ZoomSegment>& segments, const RecEvents* events, double duration);
    ZoomPlan(const std::vector<ZoomSegment>& segments, const std::optional<RecEvents>& events,
             double duration)
        : ZoomPlan(segments, events ? &*events : nullptr, duration)
    {
    }

    double duration() const { return duration_; }
    const std::vector<Shot>& shots() const { return shots_; }
    bool isEmpty() const { return shots_.empty(); }
    size_t frameCount() const { return samples_.size(); }

    // The camera at time t, interpolated between the stored frames; times outside the video give
    // its first or last frame.
    Frame at(double t) const;

private:
    static double level(const Shot& shot, double t);

    double duration_ = 0;
    std::vector<Shot> shots_;
    std::vector<Frame> samples_;
};

} // namespace zevrin
