/*
 * Keeps a thinned, time-ordered list of webcam bubble places and answers which one holds at a
 * given time. note() builds the order that place() searches by; a place holds until the next one
 * starts, with no blending in between. encoded() and decode() carry the list through a JSON side
 * file, and both give up on the whole track at the first bad value.
 */
#include "Core/Recording/CameraTrack.h"

#include "Core/Json/SideFileJson.h"

#include <cmath>

namespace zevrin {

namespace {

// The bubble's jitter below this many points is not a move.
constexpr double moveThreshold = 0.5;

} // namespace

void CameraTrack::note(const Place& next)
{
    if (!places.empty()) {
        const Place& last = places.back();
        const bool still = std::abs(last.x - next.x) < moveThreshold &&
                           std::abs(last.y - next.y) < moveThreshold &&
                           std::abs(last.w - next.w) < moveThreshold &&
                           std::abs(last.h - next.h) < moveThreshold;
        // The comparison is with the last kept place, not the last one offered, so slow drift adds
        // up: in steps of 0.3 points, 0.3 is dropped and 0.6 is kept. An equal time is accepted,
        // and place() then returns the later of the two.
        if (last.t > next.t || (still && last.shape == next.shape))
            return;
    }
    places.push_back(next);
}

std::optional<CameraTrack::Place> CameraTrack::place(double at) const
{
    if (places.empty())
        return std::nullopt;
    // The last place with t <= at. Asked for every frame of an export, so a binary search over
    // the time order that note() keeps; on a file out of order it still stays in bounds.
    std::size_t low = 0;
    std::size_t high = places.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (places[mid].t <= at)
            low = mid + 1;
        else
            high = mid;
    }
    // low is now the number of places that start at or before `at`: with starts 0, 2 and 5 and at
    // = 3 it is 2, so places[1] holds.
    return low == 0 ? places.front() : places[low - 1];
}

std::string CameraTrack::logName(std::string_view forVideo)
{
    return SideFileJson::sideFileName(forVideo, ".camera.json");
}

std::optional<std::string> CameraTrack::encoded() const
{
    using SideFileJson::OrderedJson;
    if (!SideFileJson::allFinite({area.w, area.h}))
        return std::nullopt;
    OrderedJson list = OrderedJson::array();
    for (const Place& p : places) {
        if (!SideFileJson::allFinite({p.t, p.x, p.y, p.w, p.h}))
            return std::nullopt;
        OrderedJson item = OrderedJson::object();
        item["t"] = p.t;
        item["x"] = p.x;
        item["y"] = p.y;
        item["w"] = p.w;
        item["h"] = p.h;
        item["shape"] = rawValue(p.shape);
        list.push_back(std::move(item));
    }
    OrderedJson document = OrderedJson::object();
    document["area"] = SideFileJson::areaJson(area);
    document["places"] = std::move(list);
    return SideFileJson::compact(document);
}

std::optional<CameraTrack> CameraTrack::decode(std::string_view json, std::string* failure)
{
    return SideFileJson::decode(
        json,
        [](const JsonReader& document) {
            CameraTrack track;
            track.area = readArea(document.member("area"));
            track.places = document.member("places").list([](const JsonReader& item) {
                const JsonReader shape = item.member("shape");
                const auto known = camShapeFromRawValue(shape.integer());
                // The dereference of known below relies on fail() not returning.
                if (!known)
                    shape.fail("not a known shape");
                return Place{item.member("t").number(), item.member("x").number(),
                             item.member("y").number(), item.member("w").number(),
                             item.member("h").number(), *known};
            });
            return track;
        },
        failure);
}

} // namespace zevrin
