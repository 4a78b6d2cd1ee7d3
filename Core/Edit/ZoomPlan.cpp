/*
 * Computes the camera path of an edit and proposes zoom spans from recorded events. The
 * constructor turns cleaned spans into shots, gathers pointer positions, then walks through the
 * video frame by frame, combining the zoom level of the current shot with a spring that chases the
 * pointer. at() only reads the stored frames, so nothing changes after construction.
 * autoSegments() stands apart from that state; its spans can be passed to the constructor like any
 * others.
 */
#include "Core/Edit/ZoomPlan.h"

#include "Core/Edit/PieceTrack.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

struct PositionSample
{
    double t;
    double x;
    double y;
};

bool byTime(const PositionSample& a, const PositionSample& b)
{
    return a.t < b.t;
}

// Any kind other than "M" counts as a trigger, so a new event kind would start zooms too unless it
// is excluded here.
bool triggersZoom(const RecEvents::Event& e)
{
    return e.k != "M";
}

bool hasArea(const RecEvents* log)
{
    return log != nullptr && log->area.w > 0 && log->area.h > 0;
}

bool isUsableDuration(double duration)
{
    return std::isfinite(duration) && duration > 0 && duration <= ZoomPlan::maxDuration;
}

// The slope is zero at both ends, so a ramp starts and stops without a jerk; u = 0.5 gives exactly
// 0.5.
double smootherstep(double u)
{
    return u * u * u * (10 + u * (6 * u - 15));
}

double clampCentre(double c, double scale)
{
    // Half of the visible width: at scale 2 the centre stays within 0.25 … 0.75, at scale 1 only
    // 0.5 is left. Scale must be at least 1, or the two limits cross.
    const double d = 0.5 / scale;
    return std::min(1 - d, std::max(d, c));
}

std::vector<PositionSample> positionSamples(const RecEvents* log,
                                            const std::vector<ZoomSegment>& spans)
{
    std::vector<PositionSample> samples;
    if (!hasArea(log)) {
        return samples;
    }
    for (const RecEvents::Event& e : log->events) {
        if (e.t >= 0) {
            samples.push_back({e.t, e.x, e.y});
        }
    }
    // Aim at the first click or key of a span from the moment the span begins. The triggers are
    // sorted once (stably, so equal times keep log order) and each span looks up its first one.
    std::vector<PositionSample> triggers;
    for (const RecEvents::Event& e : log->events) {
        if (e.t >= 0 && triggersZoom(e)) {
            triggers.push_back({e.t, e.x, e.y});
        }
    }
    std::stable_sort(triggers.begin(), triggers.end(), byTime);
    std::vector<PositionSample> aims;
    for (const ZoomSegment& span : spans) {
        const auto first =
            std::lower_bound(triggers.begin(), triggers.end(), span.start,
                             [](const PositionSample& sample, double t) { return sample.t < t; });
        if (first != triggers.end() && first->t <= span.end) {
            // The aim takes the trigger's position but the span's start time: for a span from 2.65
            // and a click at 3, the camera is directed there from 2.65 on.
            aims.push_back({span.start, first->x, first->y});
        }
    }
    // Aims go in after the log's samples. The stable sort keeps them behind a sample of equal
    // time, and the constructor lets the last one win.
    samples.insert(samples.end(), aims.begin(), aims.end());
    std::stable_sort(samples.begin(), samples.end(), byTime);
    return samples;
}

} // namespace

std::vector<ZoomSegment> ZoomPlan::autoSegments(const RecEvents* log, double duration, double scale)
{
    if (!hasArea(log) || !std::isfinite(duration) || duration <= 0) {
        return {};
    }
    std::vector<RecEvents::Event> triggers;
    for (const RecEvents::Event& e : log->events) {
        if (triggersZoom(e) && 0 <= e.t && e.t <= duration) {
            triggers.push_back(e);
        }
    }
    std::stable_sort(
        triggers.begin(), triggers.end(),
        [](const RecEvents::Event& a, const RecEvents::Event& b) { return a.t < b.t; });
    std::vector<ZoomSegment> spans;
    for (const RecEvents::Event& e : triggers) {
        const double start = std::max(0.0, e.t - lead);
        // A click at 3 makes the span 2.65 … 5.4. One at 6.9 would start at 6.55, within 5.4 +
        // 1.2, so it extends the span to 9.3 instead of zooming out and in again. This needs the
        // triggers in time order.
        if (!spans.empty() && start <= spans.back().end + join) {
            spans.back().end = std::max(spans.back().end, e.t + stay + rampOut);
        } else {
            spans.push_back({start, std::max(start + rampIn, e.t + stay) + rampOut, scale});
        }
    }
    return PieceTrack<ZoomSegment>(duration, spans).segments();
}

ZoomPlan::ZoomPlan(const std::vector<ZoomSegment>& segments, const RecEvents* events,
                   double duration)
    : duration_(std::isfinite(duration) && duration >= 0 ? duration : 0)
{
    // A finite duration above maxDuration is still reported by duration(), but the plan has no
    // shots or frames and at() returns the default unzoomed frame.
    if (!isUsableDuration(duration)) {
        return;
    }
    const std::vector<ZoomSegment> spans = PieceTrack<ZoomSegment>(duration, segments).segments();
    if (spans.empty()) {
        return;
    }
    for (const ZoomSegment& s : spans) {
        const double length = s.end - s.start;
        // Each ramp takes at most 40 % of the span, which leaves a fifth or more at full zoom and
        // keeps full before hold: a 1 s span ramps for 0.4 s, holds for 0.2 s and ramps back for
        // 0.4 s.
        const double in = std::min(0.4 * length, rampIn);
        const double out = std::min(0.4 * length, rampOut);
        shots_.push_back({s.start, s.start + in, s.end - out, s.end, s.scale});
    }

    const std::vector<PositionSample> positions = positionSamples(events, spans);
    // Without a usable area there are no positions either, so the 1 is never divided by and the
    // target stays at the middle.
    const double w = hasArea(events) ? events->area.w : 1;
    const double h = hasArea(events) ? events->area.h : 1;
    constexpr double dt = 1 / framesPerSecond;
    constexpr double stiffness = spring * spring;
    // Twice the square root of the stiffness (25 gives 10) is critical damping for a unit mass.
    // Changing one without the other brings overshoot or a sluggish view.
    constexpr double damping = 2 * spring;

    const auto n = static_cast<size_t>(std::ceil(framesPerSecond * duration));
    // One more than n, because frames are stored for both ends: 2.5 s gives n = 150 and 151
    // frames.
    samples_.reserve(n + 1);
    double targetX = 0.5, targetY = 0.5;
    double posX = 0.5, posY = 0.5;
    double velX = 0, velY = 0;
    size_t nextSample = 0;
    size_t shot = 0;
    for (size_t l = 0; l <= n; ++l) {
        const double time = static_cast<double>(l) / framesPerSecond;
        // Time only grows, so each position is consumed once; when several fall within one frame,
        // the latest sets the target.
        for (; nextSample < positions.size() && positions[nextSample].t <= time; ++nextSample) {
            targetX = std::min(1.0, std::max(0.0, positions[nextSample].x / w));
            targetY = std::min(1.0, std::max(0.0, positions[nextSample].y / h));
        }
        while (shot < shots_.size() && shots_[shot].end < time) {
            ++shot;
        }
        const double e =
            shot < shots_.size() && shots_[shot].start <= time ? level(shots_[shot], time) : 1;
        // Resetting the velocity as well lets the next zoom start at rest on the pointer, without
        // motion left over from the previous shot.
        if (e <= 1.0001) {
            posX = targetX;
            posY = targetY;
            velX = 0;
            velY = 0;
        } else {
            // Velocity is updated first and the new value moves the position; this order keeps the
            // stepping stable. At rest and 0.3 from the target, one frame gives velocity 0.125 and
            // a move of about 0.002.
            velX += (stiffness * (targetX - posX) - damping * velX) * dt;
            velY += (stiffness * (targetY - posY) - damping * velY) * dt;
            posX += velX * dt;
            posY += velY * dt;
        }
        // Only the stored copy is clamped. The spring keeps its free position, so the limit of one
        // frame does not disturb the next.
        samples_.push_back({e, clampCentre(posX, e), clampCentre(posY, e)});
    }
}

// Before full the level rises, after hold it falls, and in between e stays 1. With scale 2 and a
// ramp of 0.6 s, 0.3 s into it gives 1.5. The 0.001 floor guards against dividing by an empty
// ramp.
double ZoomPlan::level(const Shot& shot, double t)
{
    double e = 1;
    if (t < shot.full) {
        const double u =
            std::clamp((t - shot.start) / std::max(shot.full - shot.start, 0.001), 0.0, 1.0);
        e = smootherstep(u);
    } else if (t > shot.hold) {
        const double u =
            std::clamp((t - shot.hold) / std::max(shot.end - shot.hold, 0.001), 0.0, 1.0);
        e = 1 - smootherstep(u);
    }
    return 1 + (shot.scale - 1) * e;
}

ZoomPlan::Frame ZoomPlan::at(double t) const
{
    if (samples_.empty()) {
        return {};
    }
    // A time that is not a number reads as the start.
    const double clamped = std::isnan(t) ? 0 : std::min(duration_, std::max(0.0, t));
    const double p = clamped * framesPerSecond;
    const size_t last = samples_.size() - 1;
    const size_t i = std::min(last, static_cast<size_t>(std::floor(p)));
    // On the last frame j equals i, so the blend returns that frame. Elsewhere t = 0.025 gives p =
    // 1.5: halfway between frames 1 and 2.
    const size_t j = std::min(last, i + 1);
    const double a = p - static_cast<double>(i);
    const Frame& f = samples_[i];
    const Frame& g = samples_[j];
    const double scale = f.scale + (g.scale - f.scale) * a;
    // The centre is limited by the blended scale, not by that of either frame, to keep the visible
    // part inside the picture.
    return {scale, clampCentre(f.cx + (g.cx - f.cx) * a, scale),
            clampCentre(f.cy + (g.cy - f.cy) * a, scale)};
}

} // namespace zevrin
