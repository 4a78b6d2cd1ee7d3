/*
 * Keeps a video's clips as sorted split points with two parallel lists, speeds and camera flags,
 * that hold one entry more than there are points. split and join change all three lists together,
 * and setSpeed passes values through speedRule. Lookups by time go through clip, a binary search
 * that relies on the points ascending, and bounds turns an index back into times.
 */
#include "Core/Edit/ClipList.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

std::ptrdiff_t offset(size_t i)
{
    return static_cast<std::ptrdiff_t>(i);
}

} // namespace

// A duration that is not a number fails the comparison and becomes 0.
ClipList::ClipList(double duration) : duration_(duration >= 0 ? duration : 0) {}

ClipList::ClipList(double duration, std::vector<double> points, const std::vector<double>& speeds)
    : ClipList(duration)
{
    // Sorting decides which of two close points survives: of 5.0 and 5.1 the earlier is kept and
    // split refuses the later.
    std::sort(points.begin(), points.end());
    for (double p : points) {
        split(p);
    }
    for (size_t i = 0; i < speeds.size() && i < count(); ++i) {
        setSpeed(i, speeds[i]);
    }
}

double ClipList::speedRule(double speed)
{
    if (speed <= 0) {
        return 0;
    }
    // Values from 1.05 up to 1.1 are raised to 1.1, so 1.04 gives 1 and 1.07 gives 1.1.
    if (speed < 1.05) {
        return 1;
    }
    return std::min(SpeedSegment::maxSpeed, std::max(SpeedSegment::minSpeed, speed));
}

std::pair<double, double> ClipList::bounds(size_t i) const
{
    i = std::min(i, points_.size());
    return {i == 0 ? 0 : points_[i - 1], i == points_.size() ? duration_ : points_[i]};
}

size_t ClipList::clip(double at) const
{
    // Searching for the first point after the time yields the number of points at or before it,
    // which is the clip's index.
    const auto it = std::upper_bound(points_.begin(), points_.end(), at);
    return static_cast<size_t>(it - points_.begin());
}

bool ClipList::split(double at)
{
    // A video shorter than twice minClip has no time that passes both limits.
    if (!std::isfinite(at) || at < minClip || at > duration_ - minClip) {
        return false;
    }
    for (double p : points_) {
        if (std::abs(p - at) < minClip) {
            return false;
        }
    }
    const size_t i = clip(at);
    points_.insert(points_.begin() + offset(i), at);
    // Duplicating the entry gives both halves the old clip's speed. With a point at 4 and speeds 1
    // and 2, splitting at 7 gives 1, 2, 2.
    speeds_.insert(speeds_.begin() + offset(i), speeds_[i]);
    camHidden_.insert(camHidden_.begin() + offset(i), camHidden_[i]);
    return true;
}

void ClipList::join(size_t i)
{
    // The last clip has no point after it and so nothing to join.
    if (i >= points_.size()) {
        return;
    }
    points_.erase(points_.begin() + offset(i));
    // The later clip's entry goes: joining clip 0 of speeds 1, 2, 4 leaves 1, 4.
    speeds_.erase(speeds_.begin() + offset(i + 1));
    camHidden_.erase(camHidden_.begin() + offset(i + 1));
}

void ClipList::setSpeed(size_t i, double speed)
{
    // A value that is not a number would pass through speedRule as 1.1, so it is ignored here.
    if (i < count() && !std::isnan(speed)) {
        speeds_[i] = speedRule(speed);
    }
}

void ClipList::setCamHidden(size_t i, bool hidden)
{
    if (i < camHidden_.size()) {
        camHidden_[i] = hidden;
    }
}

bool ClipList::camHidden(double at) const
{
    return camHidden_[std::min(clip(at), camHidden_.size() - 1)];
}

std::vector<std::pair<double, double>> ClipList::camHiddenRanges() const
{
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < camHidden_.size(); ++i) {
        if (camHidden_[i]) {
            out.push_back(bounds(i));
        }
    }
    return out;
}

std::vector<SpeedSegment> ClipList::segments() const
{
    std::vector<SpeedSegment> out;
    for (size_t i = 0; i < speeds_.size(); ++i) {
        // Exact comparison works because speedRule returns exactly 1 for normal speed.
        if (speeds_[i] != 1) {
            const auto [start, end] = bounds(i);
            out.push_back({start, end, speeds_[i]});
        }
    }
    return out;
}

bool ClipList::isEdited() const
{
    return std::any_of(speeds_.begin(), speeds_.end(), [](double s) { return s != 1; });
}

std::string ClipList::checkInvariants() const
{
    if (!(duration_ >= 0)) {
        return "duration is negative or not a number";
    }
    if (speeds_.size() != points_.size() + 1 || camHidden_.size() != points_.size() + 1) {
        return "speeds or camera flags do not hold one entry per clip";
    }
    for (size_t i = 0; i < points_.size(); ++i) {
        const double p = points_[i];
        // The negated form also reports a point that is not a number, as every comparison with it
        // is false.
        if (!(p >= minClip && p <= duration_ - minClip)) {
            return "split point " + std::to_string(i) + " is too near an end";
        }
        if (i > 0 && !(p - points_[i - 1] >= minClip)) {
            return "split point " + std::to_string(i) + " is too near the one before";
        }
    }
    for (size_t i = 0; i < speeds_.size(); ++i) {
        const double s = speeds_[i];
        if (!(s == 0 || s == 1 || (s >= SpeedSegment::minSpeed && s <= SpeedSegment::maxSpeed))) {
            return "clip " + std::to_string(i) + " has a speed outside the speed rule";
        }
    }
    return {};
}

} // namespace zevrin
