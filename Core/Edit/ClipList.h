#pragma once
// The clips of a video: split points cut the whole source video into clips, and every clip has
// its own speed (0 cuts it out, 1 is normal, 1.1 … 16 speeds it up; there is no slow motion) and
// its own flag that hides the webcam picture while it plays.
//
// Every operation keeps the list sound: speeds and camera flags hold one entry per clip, split
// points ascend, keep minClip from both ends and from each other, and every speed obeys the
// speed rule. Requests that would break this are ignored or clamped without a report.

#include "Core/Edit/PieceTrack.h"
#include "Core/Json/JsonReader.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zevrin {

// A span of source time played at one speed; speed 0 (or below) cuts the span out.
struct SpeedSegment
{
    double start = 0;
    double end = 0;
    double speed = 1;

    static constexpr double minLength = 0.2;
    static constexpr double minSpeed = 1.1;
    static constexpr double maxSpeed = 16;
    static constexpr std::array<double, 5> speeds{0, 1.5, 2, 4, 8};

    friend bool operator==(const SpeedSegment&, const SpeedSegment&) = default;

    bool isCut() const { return speed <= 0; }
    // A speed span always changes the speed: 1 becomes 1.1.
    SpeedSegment normalized() const
    {
        return {start, end, speed <= 0 ? 0 : std::min(maxSpeed, std::max(minSpeed, speed))};
    }
};

template <class Json> void to_json(Json& j, const SpeedSegment& s)
{
    j = Json::object();
    j["start"] = writableNumber(s.start, "start");
    j["end"] = writableNumber(s.end, "end");
    j["speed"] = writableNumber(s.speed, "speed");
}

template <class Json> void from_json(const Json& j, SpeedSegment& s)
{
    const BasicJsonReader<Json> r(j);
    s = SpeedSegment{r.member("start").number(), r.member("end").number(),
                     r.member("speed").number()};
}

class ClipList
{
public:
    static constexpr double minClip = 0.2;

    ClipList() = default;
    explicit ClipList(double duration);
    // Points that break the split rules are dropped; speeds go to the remaining clips by index.
    ClipList(double duration, std::vector<double> points, const std::vector<double>& speeds);

    friend bool operator==(const ClipList&, const ClipList&) = default;

    // A speed below 1.05 plays normally, from 1.05 on it is clamped to 1.1 … 16, 0 or below cuts.
    static double speedRule(double speed);

    double duration() const { return duration_; }
    const std::vector<double>& points() const { return points_; }
    const std::vector<double>& speeds() const { return speeds_; }
    const std::vector<bool>& camHidden() const { return camHidden_; }
    size_t count() const { return speeds_.size(); }

    // Clip i runs from the split point before it (or 0) to the one after it (or the duration).
    // An index past the last clip is read as the last clip.
    std::pair<double, double> bounds(size_t i) const;
    // A time exactly on a split point belongs to the later clip.
    size_t clip(double at) const;
    // True when a split point was added.
    bool split(double at);
    // Merges clips i and i + 1; the merged clip keeps clip i's speed and camera flag.
    void join(size_t i);
    void setSpeed(size_t i, double speed);
    void setCamHidden(size_t i, bool hidden);
    bool camHidden(double at) const;
    // The bounds of every clip with the camera hidden; neighbours stay separate ranges.
    std::vector<std::pair<double, double>> camHiddenRanges() const;
    // A span for every clip whose speed is not exactly 1 (cut clips give speed 0).
    std::vector<SpeedSegment> segments() const;
    // Any clip plays at another speed than 1; splits and camera flags alone do not count.
    bool isEdited() const;

    // The first broken invariant as text; empty when the list is sound.
    std::string checkInvariants() const;

private:
    double duration_ = 0;
    std::vector<double> points_;
    std::vector<double> speeds_{1.0};
    std::vector<bool> camHidden_{false};
};

} // namespace zevrin
