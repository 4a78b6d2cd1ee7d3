#pragma once
// How the editor draws the webcam bubble over the separately recorded webcam movie: hidden,
// following the places recorded during the recording, or placed by the user. Picture units
// throughout, origin at the picture's top-left corner.

#include "Core/Recording/CameraTrack.h"

#include <optional>
#include <string>
#include <string_view>

namespace zevrin {

struct CameraLook
{
    struct Range
    {
        double lower = 0;
        double upper = 0;
    };
    // The bubble's rectangle and corner radius in a picture.
    struct Bubble
    {
        double x = 0;
        double y = 0;
        double w = 0;
        double h = 0;
        double radius = 0;

        friend bool operator==(const Bubble&, const Bubble&) = default;
    };

    static constexpr Range sizeRange{0.1, 0.7};

    bool show = true;
    // false: follow the camera track; true: use x, y, size and shape.
    bool custom = false;
    // Centre as fractions of the picture's width and height.
    double x = 0.86;
    double y = 0.8;
    // Longer side as a fraction of the picture's shorter side.
    double size = 0.28;
    CamShape shape = CamShape::circle;

    friend bool operator==(const CameraLook&, const CameraLook&) = default;

    CameraLook normalized() const;

    // Where the bubble is drawn at time `at` in a w x h picture; nothing when it is hidden or
    // follows a track that has no place for it.
    std::optional<Bubble> rect(double at, const std::optional<CameraTrack>& track, double w,
                               double h) const;
    // Scale from recorded points to picture units.
    static double unit(const CameraTrack& track, double w, double h);
    // This look made custom so that the bubble stays where the track has it at time `at`.
    CameraLook customized(double at, const std::optional<CameraTrack>& track, double w,
                          double h) const;
    // Places the centre (clamped to the picture) and stops following the track.
    void move(double toX, double toY);

    // Compact JSON, or nothing when a number is not finite.
    std::optional<std::string> encoded() const;
    // Nothing when a key is missing, a value has the wrong type or the shape is unknown.
    // `failure`, when given, receives why a file was refused ("events[3].t: missing").
    static std::optional<CameraLook> decode(std::string_view json, std::string* failure = nullptr);
};

} // namespace zevrin
