/*
 * Places the webcam bubble in a picture of w x h, either from the look's own fractions (custom) or
 * by scaling the place recorded in the camera track. rect computes both forms, and customized
 * turns the recorded one into fractions so that it can be edited from where it stood. encoded and
 * decode carry the look to and from JSON; neither clamps, which is left to normalized.
 */
#include "Core/Recording/CameraLook.h"

#include "Core/Json/SideFileJson.h"

#include <algorithm>

namespace zevrin {

namespace {

// The live bubble's corner for the rectangular shapes, in recorded points.
constexpr double liveCornerPoints = 16;
// A custom bubble keeps this fraction of the picture's shorter side from every edge.
constexpr double customMargin = 0.02;

double clampUnit(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

double clampSize(double v)
{
    return std::clamp(v, CameraLook::sizeRange.lower, CameraLook::sizeRange.upper);
}

} // namespace

CameraLook CameraLook::normalized() const
{
    CameraLook look = *this;
    look.x = clampUnit(x);
    look.y = clampUnit(y);
    look.size = clampSize(size);
    return look;
}

double CameraLook::unit(const CameraTrack& track, double w, double h)
{
    // Written as a negated comparison so that a NaN width also takes this exit and never reaches
    // the division.
    if (!(track.area.w > 0))
        return 1;
    // The smaller ratio wins so the scaled bubble fits both ways: a 1440 x 900 area in a 2880 x
    // 1620 picture gives min(2, 1.8) = 1.8.
    return std::min(w / track.area.w, h / std::max(1.0, track.area.h));
}

std::optional<CameraLook::Bubble>
CameraLook::rect(double at, const std::optional<CameraTrack>& track, double w, double h) const
{
    if (!show)
        return std::nullopt;
    Size wanted;
    double cx = 0;
    double cy = 0;
    double margin = 0;
    std::optional<CameraTrack::Place> place;
    double k = 1;
    if (custom) {
        const double shorter = std::min(w, h);
        wanted = box(shape, size * shorter);
        margin = customMargin * shorter;
        cx = x * w;
        cy = y * h;
    } else {
        if (!track || !(track->area.w > 0))
            return std::nullopt;
        place = track->place(at);
        if (!place)
            return std::nullopt;
        k = unit(*track, w, h);
        // Scaled uniformly, so the recorded shape keeps its proportions.
        wanted = {k * place->w, k * place->h};
        // The centre is scaled by each axis' own ratio, unlike the size, so the bubble keeps its
        // relative position when picture and area differ in proportion.
        cx = (place->x + place->w / 2) * w / track->area.w;
        cy = (place->y + place->h / 2) * h / std::max(1.0, track->area.h);
    }
    const double fw = std::min(w - 2 * margin, wanted.width);
    const double fh = std::min(h - 2 * margin, wanted.height);
    // In a 1920 x 1080 picture a custom circle of size 0.25 is 270 wide with a margin of 21.6; at
    // x = 1 its left edge stops at 1628.4. When the wanted width was cut down, both limits equal
    // the margin.
    const double left = std::min(w - margin - fw, std::max(margin, cx - wanted.width / 2));
    const double top = std::min(h - margin - fh, std::max(margin, cy - wanted.height / 2));

    double corner = 0;
    if (custom)
        corner = radius(shape, fw, fh);
    else if (place->shape == CamShape::wide || place->shape == CamShape::tall)
        corner = liveCornerPoints * k;
    else
        corner = radius(place->shape, fw, fh);
    return Bubble{left, top, fw, fh, corner};
}

CameraLook CameraLook::customized(double at, const std::optional<CameraTrack>& track, double w,
                                  double h) const
{
    if (custom)
        return *this;
    CameraLook look = *this;
    look.custom = true;
    // rect runs on this object, whose custom flag is still off, so it gives the recorded bubble.
    // If the look is hidden or the track has no place, the copy becomes custom with its own stored
    // values.
    const auto bubble = rect(at, track, w, h);
    const auto place = track ? track->place(at) : std::nullopt;
    if (!bubble || !place)
        return look;
    look.x = clampUnit((bubble->x + bubble->w / 2) / w);
    look.y = clampUnit((bubble->y + bubble->h / 2) / h);
    // Reverses the size * shorter step in rect: a longer side of 270 in a 1080-high landscape
    // picture becomes 0.25.
    look.size = clampSize(std::max(bubble->w, bubble->h) / std::min(w, h));
    look.shape = place->shape;
    return look;
}

void CameraLook::move(double toX, double toY)
{
    x = clampUnit(toX);
    y = clampUnit(toY);
    // Size and shape are left as they are; only customized takes them over from the track.
    custom = true;
}

std::optional<std::string> CameraLook::encoded() const
{
    // JSON has no form for NaN or infinity, and decode would refuse the null written instead.
    if (!SideFileJson::allFinite({x, y, size}))
        return std::nullopt;
    SideFileJson::OrderedJson document = SideFileJson::OrderedJson::object();
    document["show"] = show;
    document["custom"] = custom;
    document["x"] = x;
    document["y"] = y;
    document["size"] = size;
    document["shape"] = rawValue(shape);
    return SideFileJson::compact(document);
}

std::optional<CameraLook> CameraLook::decode(std::string_view json, std::string* failure)
{
    return SideFileJson::decode(
        json,
        [](const JsonReader& document) {
            CameraLook look;
            look.show = document.member("show").boolean();
            look.custom = document.member("custom").boolean();
            look.x = document.member("x").number();
            look.y = document.member("y").number();
            look.size = document.member("size").number();
            // The reader is kept so that an unknown number is reported with its path, as "shape:
            // not a known shape".
            const JsonReader shapeField = document.member("shape");
            const auto known = camShapeFromRawValue(shapeField.integer());
            if (!known)
                shapeField.fail("not a known shape");
            look.shape = *known;
            return look;
        },
        failure);
}

} // namespace zevrin
