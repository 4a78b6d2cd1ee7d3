#pragma once
// Where the webcam bubble was during a recording: timed places in the recorded area. The
// pointer recorder notes the live bubble at every sample and keeps only real changes; the
// editor draws the separately recorded webcam movie where these places say.

#include "Core/Edit/RecEvents.h"
#include "Core/Recording/CamShape.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevrin {

struct CameraTrack
{
    struct Place
    {
        double t = 0; // movie time from which this place holds
        // Top-left corner in points from the recorded area's top-left corner, y downward.
        double x = 0;
        double y = 0;
        double w = 0;
        double h = 0;
        CamShape shape = CamShape::circle;

        friend bool operator==(const Place&, const Place&) = default;
    };

    RecEvents::Area area;
    std::vector<Place> places; // in time order

    friend bool operator==(const CameraTrack&, const CameraTrack&) = default;

    // Appends `place` unless it goes back in time or moved and resized by less than half a
    // point with the same shape.
    void note(const Place& place);
    // The place that holds at time `at`; the first place before it; nothing without places.
    std::optional<Place> place(double at) const;

    // "Clip.mp4" -> "Clip.camera.json".
    static std::string logName(std::string_view forVideo);

    // Compact JSON, or nothing when a number is not finite.
    std::optional<std::string> encoded() const;
    // Nothing when a key is missing, a value has the wrong type or a shape is unknown.
    // `failure`, when given, receives why a file was refused ("events[3].t: missing").
    static std::optional<CameraTrack> decode(std::string_view json, std::string* failure = nullptr);
};

} // namespace zevrin
