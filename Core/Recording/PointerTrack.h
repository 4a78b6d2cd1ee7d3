#pragma once
// The recorded path of the pointer: per sample its movie time, its place in the recorded area
// and which cursor picture showed, with every distinct picture stored once. The editor and the
// export ask at() for every frame, so samples are kept as parallel columns and looked up by
// binary search, and smoothing only ever looks at the samples within three standard deviations
// of the asked time.
//
// A track read from a file is not checked for equal column lengths or valid picture indices;
// at() looks at no more samples than the shortest column holds and draws no pointer for an
// index that names no picture.

#include "Core/Edit/RecEvents.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevrin {

struct PointerTrack
{
    // One cursor picture.
    struct Shape
    {
        std::vector<std::uint8_t> png; // rendered at the display's backing scale
        double w = 0;                  // size in points
        double h = 0;
        double hotX = 0; // hot spot in points from the top-left corner
        double hotY = 0;

        friend bool operator==(const Shape&, const Shape&) = default;
    };

    // Where the pointer is drawn at some time: a place in the recorded area and the picture.
    struct Position
    {
        double x = 0;
        double y = 0;
        int shape = 0;

        friend bool operator==(const Position&, const Position&) = default;
    };

    enum class Smoothing { off, on };

    // Standard deviation of the smoothing kernel, seconds.
    static constexpr double smoothSigma = 0.07;

    RecEvents::Area area;
    std::vector<Shape> shapes; // in order of first appearance
    std::vector<double> t;     // sample times, strictly increasing
    std::vector<double> x;     // points from the area's left edge
    std::vector<double> y;     // points from the area's top edge, downward
    std::vector<int> s;        // index into shapes, or -1 when the pointer was outside

    friend bool operator==(const PointerTrack&, const PointerTrack&) = default;

    bool isEmpty() const { return t.empty(); }
    // Appends a sample; one not later than the last sample is dropped.
    void add(double time, double atX, double atY, int shape);
    // The pointer at `time`; nothing before the first sample or while it was outside the area.
    std::optional<Position> at(double time, Smoothing smooth) const;
    // The samples from `from` to `to` (both included), re-timed to start at 0.
    PointerTrack cut(double from, double to) const;

    // "Clip.mp4" -> "Clip.pointer.json".
    static std::string logName(std::string_view forVideo);

    // Compact JSON, or nothing when a number is not finite.
    std::optional<std::string> encoded() const;
    // Nothing when a key is missing, a value has the wrong type or a picture is not valid
    // base64.
    // `failure`, when given, receives why a file was refused ("events[3].t: missing").
    static std::optional<PointerTrack> decode(std::string_view json,
                                              std::string* failure = nullptr);
};

} // namespace zevrin
