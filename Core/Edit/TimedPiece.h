#pragma once
// What every timed span of an edit shares (start and end in seconds of the source video, a
// minimum length of its kind, and a normalising step for its other fields), plus the two span
// kinds that need nothing else: zoom spans and blur spans with their boxes.

#include "Core/Json/JsonReader.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevrin {

template <class T>
concept TimedPiece = std::equality_comparable<T> && requires(T piece, const T& cpiece)
{
    {
        piece.start
        } -> std::convertible_to<double>;
    {
        piece.end
        } -> std::convertible_to<double>;
    {
        T::minLength
        } -> std::convertible_to<double>;
    {
        cpiece.normalized()
        } -> std::same_as<T>;
};

template <TimedPiece T> double length(const T& piece)
{
    return piece.end - piece.start;
}

// Both ends included.
template <TimedPiece T> bool contains(const T& piece, double t)
{
    return piece.start <= t && t <= piece.end;
}

struct ZoomSegment
{
    double start = 0;
    double end = 0;
    double scale = 2;

    static constexpr double minLength = 1;
    static constexpr double minScale = 1.1;
    static constexpr double maxScale = 4;

    friend bool operator==(const ZoomSegment&, const ZoomSegment&) = default;

    // A scale that is not a number reads as the smallest zoom.
    static double clampScale(double scale) { return std::min(maxScale, std::max(minScale, scale)); }
    ZoomSegment normalized() const { return {start, end, clampScale(scale)}; }
};

// One hidden rectangle, in fractions of the picture from its top-left corner.
struct BlurBox
{
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    static constexpr double minSize = 0.02;
    static const BlurBox standard;

    friend bool operator==(const BlurBox&, const BlurBox&) = default;

    // Size first, then the position is pushed back inside the picture.
    BlurBox clamped() const;
};

inline constexpr BlurBox BlurBox::standard{0.35, 0.42, 0.3, 0.16};

struct BlurSegment
{
    enum class Style { blur, pixelate };
    static constexpr std::array<Style, 2> allStyles{Style::blur, Style::pixelate};

    double start = 0;
    double end = 0;
    std::vector<BlurBox> boxes;
    Style style = Style::blur;

    static constexpr double minLength = 0.3;

    friend bool operator==(const BlurSegment&, const BlurSegment&) = default;

    BlurSegment normalized() const;
};

std::string_view rawValue(BlurSegment::Style style);
std::optional<BlurSegment::Style> blurStyleFromRawValue(std::string_view text);

// JSON forms: keys equal to the field names, every key required, no normalising on reading.
// Damaged input throws JsonError (a std::invalid_argument) naming the field.
template <class Json> void to_json(Json& j, const ZoomSegment& z)
{
    j = Json::object();
    j["start"] = writableNumber(z.start, "start");
    j["end"] = writableNumber(z.end, "end");
    j["scale"] = writableNumber(z.scale, "scale");
}

template <class Json> void from_json(const Json& j, ZoomSegment& z)
{
    const BasicJsonReader<Json> r(j);
    z = ZoomSegment{r.member("start").number(), r.member("end").number(),
                    r.member("scale").number()};
}

template <class Json> void to_json(Json& j, const BlurBox& b)
{
    j = Json::object();
    j["x"] = writableNumber(b.x, "x");
    j["y"] = writableNumber(b.y, "y");
    j["w"] = writableNumber(b.w, "w");
    j["h"] = writableNumber(b.h, "h");
}

template <class Json> BlurBox readBlurBox(const BasicJsonReader<Json>& r)
{
    return BlurBox{r.member("x").number(), r.member("y").number(), r.member("w").number(),
                   r.member("h").number()};
}

template <class Json> void from_json(const Json& j, BlurBox& b)
{
    b = readBlurBox(BasicJsonReader<Json>(j));
}

template <class Json> void to_json(Json& j, const BlurSegment& s)
{
    j = Json::object();
    j["start"] = writableNumber(s.start, "start");
    j["end"] = writableNumber(s.end, "end");
    Json boxes = Json::array();
    for (const BlurBox& box : s.boxes) {
        boxes.push_back(box);
    }
    j["boxes"] = std::move(boxes);
    j["style"] = std::string(rawValue(s.style));
}

template <class Json> void from_json(const Json& j, BlurSegment& s)
{
    const BasicJsonReader<Json> r(j);
    BlurSegment out;
    out.start = r.member("start").number();
    out.end = r.member("end").number();
    out.boxes =
        r.member("boxes").list([](const BasicJsonReader<Json>& box) { return readBlurBox(box); });
    const auto styleReader = r.member("style");
    const auto style = blurStyleFromRawValue(styleReader.string());
    if (!style) {
        styleReader.fail("not a blur style");
    }
    out.style = *style;
    s = std::move(out);
}

} // namespace zevrin
