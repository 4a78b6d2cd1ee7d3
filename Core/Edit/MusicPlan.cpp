/*
 * Computes the music's gain at a given output time and breaks that curve into straight ramps.
 * `level` multiplies the volume, the fades and `duckFactor`; `ramps` gathers the times where the
 * curve bends in a sorted set, asks `level` for the gain at each and joins flat neighbours. The
 * constructor filters out times that are not finite; fields assigned later do not pass through it.
 */
#include "Core/Edit/MusicPlan.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace zevrin {

namespace {

// Gains and times closer than this are the same.
constexpr double samePoint = 0.000001;

// Adds from, from + step, … while below `to`, then `to` itself.
void addSteps(std::set<double>& points, double from, double to, double step)
{
    if (step > 0 && std::isfinite(step))
        for (long k = 0;; ++k) {
            // Multiplying rather than adding `step` again and again keeps rounding errors from
            // piling up.
            const double t = from + double(k) * step;
            if (!(t < to))
                break;
            points.insert(t);
        }
    else
        points.insert(from);
    points.insert(to);
}

} // namespace

MusicPlan::MusicPlan(MusicLook musicLook, double seconds, std::vector<SecondsRange> speechRanges)
    : duration(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0), look(std::move(musicLook))
{
    // `speech` stays empty here, which makes `duckFactor` answer 1 without asking `look.duck`.
    if (!look.duck)
        return;
    speech = std::move(speechRanges);
    // A time that is not a number would break the ordering of the ramps' points.
    std::erase_if(speech, [](const SecondsRange& r) {
        return !std::isfinite(r.first) || !std::isfinite(r.second);
    });
}

double MusicPlan::level(double t) const
{
    if (!look.on || !(duration > 0))
        return 0;
    double v = std::clamp(std::isfinite(look.volume) ? look.volume : 0.0, 0.0, 1.0);
    if (look.fade) {
        const double d = duration;
        // A third of the duration at most keeps the two fades apart: 3 seconds of output fade in
        // for 1 second and out for 1 second.
        const double fi = std::min(MusicLook::fadeIn, d / 3);
        const double fo = std::min(MusicLook::fadeOut, d / 3);
        if (fi > 0 && t < fi)
            v *= std::max(t / fi, 0.0);
        if (fo > 0 && t > d - fo)
            v *= std::max((d - t) / fo, 0.0);
    }
    return v * duckFactor(t);
}

double MusicPlan::duckFactor(double t) const
{
    constexpr double low = MusicLook::duckLevel;
    double f = 1;
    // For speech from 10 s to 12 s, the factor at 9.9 s is 0.3 + 0.7 × 0.1 / 0.25 = 0.58, and at
    // 12.35 s it is 0.3 + 0.7 × 0.35 / 0.7 = 0.65.
    for (const auto& [s, e] : speech) {
        if (s <= t && t <= e)
            f = std::min(f, low);
        else if (t < s && s - t < MusicLook::duckDown)
            f = std::min(f, low + (1 - low) * (s - t) / MusicLook::duckDown);
        else if (t > e && t - e < MusicLook::duckUp)
            f = std::min(f, low + (1 - low) * (t - e) / MusicLook::duckUp);
    }
    return f;
}

std::vector<MusicPlan::Ramp> MusicPlan::ramps(double step) const
{
    const double d = duration;
    if (!look.on || !(d > 0))
        return {};
    std::set<double> points{0, d};
    if (look.fade) {
        // The fade lengths here must match those in `level`, or the ramps would miss the points
        // where the curve bends.
        const double fi = std::min(std::min(d / 3, MusicLook::fadeIn), d);
        if (fi > 0)
            addSteps(points, 0, fi, step);
        const double start = std::max(d - std::min(d / 3, MusicLook::fadeOut), 0.0);
        if (d > start)
            addSteps(points, start, d, step);
    }
    for (const auto& [s, e] : speech) {
        const double a = std::min(s, d);
        const double b = std::max(s - MusicLook::duckDown, 0.0);
        if (a > b)
            addSteps(points, b, a, step);
        points.insert(std::max(std::min(e, d), 0.0));
        const double h = std::min(e + MusicLook::duckUp, d);
        const double l = std::max(e, 0.0);
        if (h > l)
            addSteps(points, l, h, step);
    }
    std::vector<Ramp> out;
    for (auto q = std::next(points.begin()); q != points.end(); ++q) {
        const double p = *std::prev(q);
        // Points of different bends may differ by rounding alone; such a sliver gets no ramp.
        if (!(*q - p > samePoint))
            continue;
        const double va = level(p);
        const double vb = level(*q);
        if (!out.empty()) {
            Ramp& last = out.back();
            // Only two flat pieces of the same gain are joined; extending a sloped one would
            // change the curve between its ends.
            if (std::abs(last.v0 - last.v1) < samePoint && std::abs(va - vb) < samePoint &&
                std::abs(last.v1 - va) < samePoint) {
                last.t1 = *q;
                continue;
            }
        }
        out.push_back({p, *q, va, vb});
    }
    return out;
}

} // namespace zevrin
