#pragma once
// The frame look of an edited video and how the recorded pointer and clicks are drawn into it:
// a backdrop colour or gradient behind the video, which then shrinks by a padding and gets
// rounded corners and a shadow, plus click rings, a pointer halo, a pointer size factor and
// pointer smoothing.
//
// Values outside the adjustable ranges can be stored (and are read back from the settings as
// stored); `normalized` brings them into range, and the geometry (`contentRect`,
// `cornerRadius`) clamps what it uses, so a stored look never draws outside its picture.
//
// The JSON form is the editor's saved look: reading is tolerant (a missing key takes its
// default, an unknown or mistyped backdrop is no backdrop) but a present value of the wrong
// type fails the whole reading; writing gives all eight keys in field order.

#include "Core/Geometry/Geometry.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevrin {

struct VideoLook
{
    enum class Background { none, white, soft, charcoal, black, ocean, dusk, mint, peach };
    static constexpr std::array<Background, 9> allBackgrounds{
        Background::none,     Background::white, Background::soft,
        Background::charcoal, Background::black, Background::ocean,
        Background::dusk,     Background::mint,  Background::peach};
    // Red, green and blue, each 0 … 1.
    using Colour = std::array<double, 3>;

    struct Range
    {
        double lower = 0;
        double upper = 0;
    };
    static constexpr Range paddingRange{0, 0.2};
    static constexpr Range cornerRange{0, 0.08};
    static constexpr Range pointerRange{1, 3};

    Background background = Background::none;
    // Fractions of the picture's shorter side.
    double padding = 0.08;
    double corners = 0.025;
    bool shadow = true;
    bool clickRings = false;
    bool pointerHalo = false;
    double pointerSize = 1.5;
    bool smoothPointer = true;

    VideoLook() = default;
    // The first six fields; the pointer keeps its defaults.
    VideoLook(Background backdrop, double pad, double corner, bool withShadow, bool rings,
              bool halo);

    friend bool operator==(const VideoLook&, const VideoLook&) = default;

    bool framed() const { return background != Background::none; }
    // Padding and corners only count with a backdrop; the pointer fields never do.
    bool isActive() const { return framed() || clickRings || pointerHalo; }
    bool pointerChanged() const { return pointerSize > 1.001 || smoothPointer; }

    VideoLook normalized() const;
    // Where the video sits in a width × height output picture: the whole picture without a
    // backdrop, else shrunk by the padding and centred, keeping its aspect ratio.
    Rect contentRect(double width, double height) const;
    double cornerRadius(double width, double height) const;

    // Compact JSON, or nothing when a number is not finite.
    std::optional<std::string> encoded() const;
    // `failure`, when given, receives why the text was refused ("padding: not a number").
    static std::optional<VideoLook> decode(std::string_view json, std::string* failure = nullptr);
};

std::string_view rawValue(VideoLook::Background background);
std::optional<VideoLook::Background> backgroundFromRawValue(std::string_view text);
// No colour for none, one for a plain backdrop, the two ends of the gradient for the others.
std::vector<VideoLook::Colour> colors(VideoLook::Background background);

} // namespace zevrin
