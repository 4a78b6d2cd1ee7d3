#pragma once
// One row of timed spans of a single kind (zoom, blur, caption or speed) over a video.
//
// The row is always sorted by start, its spans never overlap (touching is fine), lie inside
// 0 … duration, are at least their kind's minimum length (with a nanosecond of tolerance, since
// the clean-up stretches short spans backwards by subtraction) and are in normalised form. The
// constructor is the one place where an arbitrary list becomes a valid row; every other
// operation keeps the row valid and quietly ignores or clamps a request that does not fit, so
// the editor can pass whatever the user's gesture produced.

#include "Core/Edit/TimedPiece.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zevrin {

struct SpeedSegment;
struct Caption;

template <TimedPiece T> class PieceTrack
{
public:
    // The length of a span made by add() when the free room allows it.
    static constexpr double newLength = 3;
    static constexpr double minLength = T::minLength;
    static constexpr double lengthTolerance = 0.000000001;

    PieceTrack() = default;
    explicit PieceTrack(double duration, const std::vector<T>& segments = {});

    friend bool operator==(const PieceTrack&, const PieceTrack&) = default;

    double duration() const { return duration_; }
    const std::vector<T>& segments() const { return segments_; }
    size_t size() const { return segments_.size(); }
    bool empty() const { return segments_.empty(); }
    const T& operator[](size_t i) const { return segments_[i]; }

    // The first span containing t, both ends included.
    std::optional<size_t> index(double t) const { return containing(t); }

    // Adds a span built by make(start, end) around t in the free room there; nothing when t is
    // inside a span or the room is shorter than the kind's minimum.
    template <class Make>
    requires std::invocable<Make, double, double> std::optional<size_t> add(double t, Make make);

    void remove(size_t i);
    void removeAll() { segments_.clear(); }
    // Lets fn change every field of span i except its times.
    template <class Fn> void update(size_t i, Fn fn);
    // Moves span i to a wished start, keeping its length, between its neighbours.
    void move(size_t i, double start);
    void setStart(size_t i, double start);
    void setEnd(size_t i, double end);

    // The first broken invariant as text; empty when the row is sound.
    std::string checkInvariants() const;

    // Zoom rows.
    static constexpr std::array<double, 5> scales() requires std::same_as<T, ZoomSegment>
    {
        return {1.25, 1.5, 2, 2.5, 3};
    }
    static double clampScale(double scale) requires std::same_as<T, ZoomSegment>
    {
        return ZoomSegment::clampScale(scale);
    }
    // "2×", "1.25×": two decimals with the trailing zeros and point dropped, always with a
    // full stop whatever the process locale says (the app shows people its own language's form).
    static std::string label(double scale) requires std::same_as<T, ZoomSegment>;
    std::optional<size_t> add(double t, double scale) requires std::same_as<T, ZoomSegment>
    {
        return add(t, [scale](double s, double e) { return T{s, e, scale}; });
    }
    void setScale(size_t i, double scale) requires std::same_as<T, ZoomSegment>;
    void setScaleAll(double scale) requires std::same_as<T, ZoomSegment>;

    // Blur rows: every span containing t (both ends included), in row order.
    std::vector<T> active(double t) const requires std::same_as<T, BlurSegment>;

    // Caption rows: the caption showing at t, which excludes its end, so that one caption
    // gives way to the next where they touch.
    std::optional<size_t> index(double t) const requires std::same_as<T, Caption>;
    std::optional<T> active(double t) const requires std::same_as<T, Caption>;

    // Speed rows.
    std::optional<size_t> add(double t, double speed) requires std::same_as<T, SpeedSegment>
    {
        return add(t, [speed](double s, double e) { return T{s, e, speed}; });
    }
    void setSpeed(size_t i, double speed) requires std::same_as<T, SpeedSegment>;

private:
    std::optional<size_t> containing(double t) const;
    // The free room around t: (end of the last span ending at or before t, start of the first
    // span starting at or after t).
    std::pair<double, double> gap(double t) const;
    double endBefore(size_t i) const { return i == 0 ? 0 : segments_[i - 1].end; }
    double startAfter(size_t i) const
    {
        return i + 1 < segments_.size() ? segments_[i + 1].start : duration_;
    }
    void sortByStart()
    {
        std::stable_sort(segments_.begin(), segments_.end(),
                         [](const T& a, const T& b) { return a.start < b.start; });
    }

    double duration_ = 0;
    std::vector<T> segments_;
};

template <TimedPiece T>
PieceTrack<T>::PieceTrack(double duration, const std::vector<T>& segments)
    : duration_(duration >= 0 ? duration : 0)
{
    std::vector<T> sorted;
    sorted.reserve(segments.size());
    for (const T& s : segments) {
        // Times that are not finite cannot be placed anywhere.
        if (std::isfinite(s.start) && std::isfinite(s.end)) {
            sorted.push_back(s);
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const T& a, const T& b) { return a.start < b.start; });
    std::optional<double> previousEnd;
    for (const T& s : sorted) {
        T n = s.normalized();
        const double lo = std::max({n.start, previousEnd.value_or(0.0), 0.0});
        const double end = std::min(n.end, duration_);
        // Too short after cutting: stretch backwards, but never over the previous span.
        double start = std::min(end - minLength, lo);
        start = std::max(start, previousEnd && *previousEnd > 0 ? *previousEnd : 0.0);
        if (end - start >= minLength - lengthTolerance) {
            n.start = start;
            n.end = end;
            segments_.push_back(std::move(n));
            previousEnd = end;
        }
    }
}

template <TimedPiece T> std::optional<size_t> PieceTrack<T>::containing(double t) const
{
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (contains(segments_[i], t)) {
            return i;
        }
    }
    return std::nullopt;
}

template <TimedPiece T> std::pair<double, double> PieceTrack<T>::gap(double t) const
{
    double lo = 0;
    double hi = duration_;
    for (const T& s : segments_) {
        if (s.end <= t) {
            lo = std::max(lo, s.end);
        }
        if (s.start >= t) {
            hi = std::min(hi, s.start);
        }
    }
    return {lo, hi};
}

template <TimedPiece T> template <class Make>
requires std::invocable<Make, double, double> std::optional<size_t> PieceTrack<T>::add(double t,
                                                                                       Make make)
{
    if (!std::isfinite(t) || duration_ < minLength || t < 0 || t > duration_ || containing(t)) {
        return std::nullopt;
    }
    const auto [lo, hi] = gap(t);
    if (hi - lo < minLength) {
        return std::nullopt;
    }
    double start = t - 0.5;
    double end = start + newLength;
    if (start < lo) {
        start = lo;
        end = lo + newLength;
    }
    if (end > hi) {
        start -= end - hi;
        end = hi;
    }
    start = std::max(start, lo);
    T made = make(start, end);
    made.start = start;
    made.end = end;
    segments_.push_back(made.normalized());
    sortByStart();
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].start == start) {
            return i;
        }
    }
    return std::nullopt;
}

template <TimedPiece T> void PieceTrack<T>::remove(size_t i)
{
    if (i < segments_.size()) {
        segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

template <TimedPiece T> template <class Fn> void PieceTrack<T>::update(size_t i, Fn fn)
{
    if (i >= segments_.size()) {
        return;
    }
    T copy = segments_[i];
    fn(copy);
    copy.start = segments_[i].start;
    copy.end = segments_[i].end;
    segments_[i] = copy.normalized();
}

template <TimedPiece T> void PieceTrack<T>::move(size_t i, double start)
{
    if (i >= segments_.size() || !std::isfinite(start)) {
        return;
    }
    T& s = segments_[i];
    const double len = s.end - s.start;
    const double after = startAfter(i);
    const double newStart = std::min(after - len, std::max(start, endBefore(i)));
    s.start = newStart;
    // Rounding of start + length must not reach into the next span.
    s.end = std::min(newStart + len, after);
}

template <TimedPiece T> void PieceTrack<T>::setStart(size_t i, double start)
{
    if (i >= segments_.size() || !std::isfinite(start)) {
        return;
    }
    T& s = segments_[i];
    const double before = endBefore(i);
    // The minimum length wins over the wish; the neighbour still bounds a span that is a hair
    // under the minimum from the clean-up's tolerance.
    s.start = std::max(std::min(s.end - minLength, std::max(start, before)), before);
}

template <TimedPiece T> void PieceTrack<T>::setEnd(size_t i, double end)
{
    if (i >= segments_.size() || !std::isfinite(end)) {
        return;
    }
    T& s = segments_[i];
    const double after = startAfter(i);
    s.end = std::min(std::max(std::min(end, after), s.start + minLength), after);
}

template <TimedPiece T> std::string PieceTrack<T>::checkInvariants() const
{
    if (!(duration_ >= 0)) {
        return "duration is negative or not a number";
    }
    double previousEnd = 0;
    for (size_t i = 0; i < segments_.size(); ++i) {
        const T& s = segments_[i];
        const std::string at = "span " + std::to_string(i) + ": ";
        if (!std::isfinite(s.start) || !std::isfinite(s.end)) {
            return at + "time is not finite";
        }
        if (s.start < previousEnd) {
            return at + "starts before the previous span ends (or before 0)";
        }
        if (s.end > duration_) {
            return at + "ends after the duration";
        }
        if (s.end - s.start < minLength - lengthTolerance) {
            return at + "shorter than the minimum length";
        }
        if (!(s.normalized() == s)) {
            return at + "not in normalised form";
        }
        previousEnd = s.end;
    }
    return {};
}

template <TimedPiece T>
std::string PieceTrack<T>::label(double scale) requires std::same_as<T, ZoomSegment>
{
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, scale, std::chars_format::fixed, 2);
    std::string text(buf, written.ec == std::errc() ? written.ptr : buf);
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text + "\u00D7";
}

template <TimedPiece T>
void PieceTrack<T>::setScale(size_t i, double scale) requires std::same_as<T, ZoomSegment>
{
    if (i < segments_.size()) {
        segments_[i].scale = clampScale(scale);
    }
}

template <TimedPiece T>
void PieceTrack<T>::setScaleAll(double scale) requires std::same_as<T, ZoomSegment>
{
    for (T& s : segments_) {
        s.scale = clampScale(scale);
    }
}

template <TimedPiece T>
std::vector<T> PieceTrack<T>::active(double t) const requires std::same_as<T, BlurSegment>
{
    std::vector<T> out;
    for (const T& s : segments_) {
        if (contains(s, t)) {
            out.push_back(s);
        }
    }
    return out;
}

template <TimedPiece T>
std::optional<size_t> PieceTrack<T>::index(double t) const requires std::same_as<T, Caption>
{
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].start <= t && t < segments_[i].end) {
            return i;
        }
    }
    return std::nullopt;
}

template <TimedPiece T>
std::optional<T> PieceTrack<T>::active(double t) const requires std::same_as<T, Caption>
{
    const auto i = index(t);
    return i ? std::optional<T>(segments_[*i]) : std::nullopt;
}

template <TimedPiece T>
void PieceTrack<T>::setSpeed(size_t i, double speed) requires std::same_as<T, SpeedSegment>
{
    if (i < segments_.size()) {
        T changed = segments_[i];
        changed.speed = speed;
        segments_[i] = changed.normalized();
    }
}

} // namespace zevrin
