/*
 * Turns a stored look into geometry, colours and JSON. The stored numbers stay as they are:
 * normalized() returns a corrected copy, while contentRect() and cornerRadius() apply the same
 * upper limits themselves, so they can be called on a look that was never normalised. encoded()
 * and decode() share the key names and the backdrop words of rawValue(), which therefore have to
 * change together.
 */
#include "Core/Edit/VideoLook.h"

#include "Core/Json/SideFileJson.h"

#include <algorithm>

namespace zevrin {

namespace {

// Not above 0 (or not a number) gives 0; above `upper` gives `upper`.
double upTo(double value, double upper)
{
    return value > 0 ? std::min(upper, value) : 0;
}

} // namespace

VideoLook::VideoLook(Background backdrop, double pad, double corner, bool withShadow, bool rings,
                     bool halo)
    : background(backdrop), padding(pad), corners(corner), shadow(withShadow), clickRings(rings),
      pointerHalo(halo)
{
}

std::string_view rawValue(VideoLook::Background background)
{
    using B = VideoLook::Background;
    // These words end up in saved looks. After renaming one, a look saved with the old word would
    // decode with no backdrop.
    switch (background) {
    case B::none:
        return "none";
    case B::white:
        return "white";
    case B::soft:
        return "soft";
    case B::charcoal:
        return "charcoal";
    case B::black:
        return "black";
    case B::ocean:
        return "ocean";
    case B::dusk:
        return "dusk";
    case B::mint:
        return "mint";
    case B::peach:
        return "peach";
    }
    return "none";
}

std::optional<VideoLook::Background> backgroundFromRawValue(std::string_view text)
{
    // The comparison is exact, so "White" is not found. Searching through rawValue() keeps both
    // directions in step, provided a new backdrop is also added to allBackgrounds.
    for (VideoLook::Background background : VideoLook::allBackgrounds)
        if (rawValue(background) == text)
            return background;
    return std::nullopt;
}

std::vector<VideoLook::Colour> colors(VideoLook::Background background)
{
    using B = VideoLook::Background;
    switch (background) {
    case B::none:
        return {};
    case B::white:
        return {{1.0, 1.0, 1.0}};
    case B::soft:
        return {{0.925, 0.925, 0.925}};
    case B::charcoal:
        return {{0.16, 0.16, 0.16}};
    case B::black:
        return {{0.04, 0.04, 0.04}};
    case B::ocean:
        return {{0.55, 0.78, 0.98}, {0.33, 0.45, 0.92}};
    case B::dusk:
        return {{0.98, 0.72, 0.80}, {0.56, 0.48, 0.92}};
    case B::mint:
        return {{0.78, 0.96, 0.88}, {0.36, 0.74, 0.72}};
    case B::peach:
        return {{1.00, 0.86, 0.70}, {0.96, 0.58, 0.52}};
    }
    return {};
}

VideoLook VideoLook::normalized() const
{
    VideoLook look = *this;
    look.padding = upTo(padding, paddingRange.upper);
    look.corners = upTo(corners, cornerRange.upper);
    // The lower limit here is 1 and not 0, so upTo() does not fit. The argument order makes a size
    // that is not a number come out as 1.
    look.pointerSize = std::min(pointerRange.upper, std::max(pointerRange.lower, pointerSize));
    return look;
}

Rect VideoLook::contentRect(double width, double height) const
{
    if (!framed())
        return Rect(0, 0, width, height);
    // Doubled because the padding applies on both sides. For 1920 × 1080 and padding 0.08 the
    // inset is 172.8, the factors are 0.84 for the height and 0.91 for the width, and the smaller
    // one gives a 1612.8 × 907.2 picture at (153.6, 86.4).
    const double inset = 2 * upTo(padding, paddingRange.upper) * std::min(width, height);
    // The shorter side loses exactly the inset; the longer one shrinks by the same factor.
    const double f = std::max(0.2, std::min((height - inset) / height, (width - inset) / width));
    return Rect((width - f * width) / 2, (height - f * height) / 2, f * width, f * height);
}

double VideoLook::cornerRadius(double width, double height) const
{
    if (!framed())
        return 0;
    // Measured on the sides passed in, so the result depends on which rectangle the caller means:
    // 0.025 on 1920 × 1080 gives 27.
    return upTo(corners, cornerRange.upper) * std::min(width, height);
}

std::optional<std::string> VideoLook::encoded() const
{
    // JSON has no form for infinity or for a value that is not a number, so such a look is refused
    // before anything is built.
    if (!SideFileJson::allFinite({padding, corners, pointerSize}))
        return std::nullopt;
    SideFileJson::OrderedJson document = SideFileJson::OrderedJson::object();
    // Fields are written as stored, without normalized(): a padding of 0.5 is saved as 0.5.
    document["background"] = rawValue(background);
    document["padding"] = padding;
    document["corners"] = corners;
    document["shadow"] = shadow;
    document["clickRings"] = clickRings;
    document["pointerHalo"] = pointerHalo;
    document["pointerSize"] = pointerSize;
    document["smoothPointer"] = smoothPointer;
    return SideFileJson::compact(document);
}

std::optional<VideoLook> VideoLook::decode(std::string_view json, std::string* failure)
{
    return SideFileJson::decode(
        json,
        [](const JsonReader& document) {
            VideoLook look;
            // Both helpers touch the field only when the key is present, so the defaults that look
            // was constructed with remain for missing keys.
            const auto number = [&document](const char* key, double& field) {
                if (const auto value = document.optionalMember(key))
                    field = value->number();
            };
            const auto boolean = [&document](const char* key, bool& field) {
                if (const auto value = document.optionalMember(key))
                    field = value->boolean();
            };
            // Any backdrop that cannot be read is no backdrop.
            if (const auto value = document.optionalMember("background");
                value && value->json().is_string())
                look.background =
                    backgroundFromRawValue(value->string()).value_or(Background::none);
            number("padding", look.padding);
            number("corners", look.corners);
            boolean("shadow", look.shadow);
            boolean("clickRings", look.clickRings);
            boolean("pointerHalo", look.pointerHalo);
            number("pointerSize", look.pointerSize);
            boolean("smoothPointer", look.smoothPointer);
            return look;
        },
        failure);
}

} // namespace zevrin
