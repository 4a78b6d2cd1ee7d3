#pragma once
// The event log of one recording: the clicks, pointer moves and key presses that the recorder
// saw, with their video times and pointer positions. The recorder writes it beside the movie,
// the save of an edited copy writes a re-timed copy for the new movie, and the editor reads it
// for automatic zoom, click rings and the pointer halo.
//
// The file is compact JSON with the members in a fixed order ("video", "area", "events",
// "edited"), so the text is written by hand rather than through a JSON object type that might
// reorder keys or print numbers differently. Reading is strict: anything missing, of the wrong
// type or not a finite number rejects the whole file, and the editor then carries on without a
// log.

#include "Core/Geometry/Geometry.h"
#include "Core/Json/JsonReader.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zevrin {

class TimeMap;

struct RecEvents
{
    // Size of the recorded area in points. Also the area of the pointer and camera tracks.
    struct Area
    {
        double w = 0;
        double h = 0;

        friend bool operator==(const Area&, const Area&) = default;
    };

    // One logged event. Kinds: "L" and "R" (mouse buttons down), "M" (pointer moved), "K" (key
    // down); readers treat any other letter like "K". x and y are points from the top-left
    // corner of the recorded area.
    struct Event
    {
        std::string k;
        double t = 0;
        double x = 0;
        double y = 0;

        friend bool operator==(const Event&, const Event&) = default;
    };

    // A click ring showing at some time: position as fractions of the picture from its top-left
    // corner, progress from 0 (the click) to just under 1.
    struct Ring
    {
        double x = 0;
        double y = 0;
        double progress = 0;

        friend bool operator==(const Ring&, const Ring&) = default;
    };

    RecEvents() = default;
    RecEvents(std::string videoName, Area recordedArea, std::vector<Event> loggedEvents,
              std::optional<bool> isEdited = std::nullopt)
        : video(std::move(videoName)), area(recordedArea), events(std::move(loggedEvents)),
          edited(isEdited)
    {
    }

    std::string video;
    Area area;
    std::vector<Event> events;
    // Set on the log of an edited copy whose picture the save changed; absent otherwise.
    std::optional<bool> edited;

    friend bool operator==(const RecEvents&, const RecEvents&) = default;

    // How long a click ring shows after its click.
    static constexpr double ringSeconds = 0.5;

    // "Zevrin_20250301_101500.mp4" -> "Zevrin_20250301_101500.json".
    static std::string logName(std::string_view forVideo);

    // The compact JSON text of the log, or nothing when a number is not finite (JSON has no form
    // for it, and writing null would make the file unreadable).
    std::optional<std::string> encoded() const;
    // Reads a log; nothing when the text is not a complete, well-typed log.
    // `failure`, when given, receives why a file was refused ("events[3].t: missing").
    static std::optional<RecEvents> decode(std::string_view json, std::string* failure = nullptr);

    // The log re-timed for an edited copy named videoName: events in cut parts or outside the
    // kept range are dropped, the others get their output times. The copy is marked edited when
    // isEdited is set or this log already was.
    RecEvents cut(const TimeMap& map, const std::string& videoName, bool isEdited) const;

    // The click rings that show at time t, in event order.
    std::vector<Ring> rings(double t) const;
    // The pointer position at time t as fractions of the area, eased between samples; nothing
    // before the first event or when the pointer has been still for stale seconds or more.
    std::optional<Point> pointer(double t, double stale) const;
};

// JSON adapters for the area, which the pointer and camera tracks embed in their own files.
// Writing refuses a non-finite side; reading requires both members as finite numbers (both throw
// JsonError).
template <class Json> void to_json(Json& j, const RecEvents::Area& area)
{
    j = Json::object();
    j["w"] = writableNumber(area.w, "w");
    j["h"] = writableNumber(area.h, "h");
}

template <class Json> RecEvents::Area readArea(const BasicJsonReader<Json>& r)
{
    return RecEvents::Area{r.member("w").number(), r.member("h").number()};
}

template <class Json> void from_json(const Json& j, RecEvents::Area& area)
{
    area = readArea(BasicJsonReader<Json>(j));
}

} // namespace zevrin
