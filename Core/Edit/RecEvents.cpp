/*
 * Turns the log of events recorded over a video into JSON and back, and works out from it what to
 * draw at a given time. encoded() and decode() are the two directions, and both give nothing on
 * failure rather than a partial result. cut() carries a log over to an edited video by passing
 * each event's time through a TimeMap. rings() and pointer() divide positions by the recorded
 * area, so callers get fractions of it. pointer() stops at the first event later than t, so events
 * must be in time order.
 */
#include "Core/Edit/RecEvents.h"

#include "Core/Edit/TimeMap.h"

#include <algorithm>
#include <charconv>

namespace zevrin {

namespace {

using Json = nlohmann::json;

// Shortest text that reads back as the same double; whole numbers without a fraction.
bool appendNumber(std::string& out, double v)
{
    // JSON has no form for NaN or infinity; the false travels through appendMember() and makes
    // encoded() return nothing.
    if (!std::isfinite(v)) {
        return false;
    }
    if (v == 0 && std::signbit(v)) {
        out += "-0.0"; // "-0" would read back as an integer zero and lose the sign
        return true;
    }
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
    return true;
}

void appendString(std::string& out, const std::string& text)
{
    // A file name that is not valid UTF-8 keeps the rest of the log readable.
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The key is written unescaped, and it stays in `out` even when the number fails, so the caller
// must then drop the text.
bool appendMember(std::string& out, const char* key, double v)
{
    out += '"';
    out += key;
    out += "\":";
    return appendNumber(out, v);
}

RecEvents::Event eventFrom(const JsonReader& e)
{
    return RecEvents::Event{e.member("k").string(), e.member("t").number(), e.member("x").number(),
                            e.member("y").number()};
}

bool isClick(const RecEvents::Event& e)
{
    return e.k == "L" || e.k == "R";
}

} // namespace

// "a.b/clip" becomes "a.b/clip.json", because a dot in a folder name lies before nameStart, and
// "a/.clip" becomes "a/.clip.json".
std::string RecEvents::logName(std::string_view forVideo)
{
    const size_t slash = forVideo.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = forVideo.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot != std::string_view::npos && dot > nameStart) {
        forVideo = forVideo.substr(0, dot);
    }
    std::string name(forVideo);
    name += ".json";
    return name;
}

std::optional<std::string> RecEvents::encoded() const
{
    std::string out;
    out.reserve(64 + events.size() * 48);
    out += "{\"video\":";
    appendString(out, video);
    out += ",\"area\":{";
    bool ok = appendMember(out, "w", area.w);
    out += ',';
    // `ok` stands on the right so that the member is still appended and an earlier failure is
    // kept.
    ok = appendMember(out, "h", area.h) && ok;
    out += "},\"events\":[";
    for (size_t i = 0; i < events.size() && ok; ++i) {
        const Event& e = events[i];
        if (i > 0) {
            out += ',';
        }
        out += "{\"k\":";
        appendString(out, e.k);
        out += ',';
        ok = appendMember(out, "t", e.t) && ok;
        out += ',';
        ok = appendMember(out, "x", e.x) && ok;
        out += ',';
        ok = appendMember(out, "y", e.y) && ok;
        out += '}';
    }
    out += ']';
    // An unset flag writes no key, which keeps it distinct from false.
    if (edited) {
        out += *edited ? ",\"edited\":true" : ",\"edited\":false";
    }
    out += '}';
    if (!ok) {
        return std::nullopt;
    }
    return out;
}

std::optional<RecEvents> RecEvents::decode(std::string_view json, std::string* failure)
{
    try {
        const Json document = JsonReader::parse(json);
        const JsonReader root(document);
        RecEvents log;
        log.video = root.member("video").string();
        log.area = readArea(root.member("area"));
        log.events = root.member("events").list(eventFrom);
        if (const auto edited = root.nullableMember("edited")) {
            log.edited = edited->boolean();
        }
        return log;
    } catch (const JsonError& e) {
        if (failure != nullptr) {
            *failure = e.what();
        }
        return std::nullopt;
    }
}

RecEvents RecEvents::cut(const TimeMap& map, const std::string& videoName, bool isEdited) const
{
    RecEvents out(videoName, area, {});
    out.events.reserve(events.size());
    for (const Event& e : events) {
        // An event on the boundary of two pieces goes to the earlier one, as output() does.
        if (const auto t = map.output(e.t)) {
            out.events.push_back({e.k, *t, e.x, e.y});
        }
    }
    // Once set, the mark survives further cuts; otherwise it stays unset, even if it was false.
    if (isEdited || edited.value_or(false)) {
        out.edited = true;
    }
    return out;
}

std::vector<RecEvents::Ring> RecEvents::rings(double t) const
{
    std::vector<Ring> out;
    if (area.w <= 0 || area.h <= 0) {
        return out;
    }
    for (const Event& e : events) {
        // The end is excluded, so progress starts at 0 and the ring is gone at ringSeconds. Clicks
        // close together give several rings.
        if (isClick(e) && e.t <= t && t < e.t + ringSeconds) {
            out.push_back(Ring{e.x / area.w, e.y / area.h, (t - e.t) / ringSeconds});
        }
    }
    return out;
}

std::optional<Point> RecEvents::pointer(double t, double stale) const
{
    if (area.w <= 0 || area.h <= 0) {
        return std::nullopt;
    }
    const Event* prev = nullptr;
    const Event* next = nullptr;
    for (const Event& e : events) {
        if (e.t > t) {
            next = &e;
            break;
        }
        // A NaN time fails both comparisons and so never becomes `prev`; among equal times the
        // last event wins.
        if (e.t <= t) {
            prev = &e;
        }
    }
    if (prev == nullptr) {
        return std::nullopt;
    }
    double x = prev->x;
    double y = prev->y;
    // Close events are joined by a smooth glide: from x 100 at 1 s to 200 at 2 s, t = 1.25 gives u
    // = 0.25, w = 0.15625 and x = 115.625. Across a longer gap the pointer rests at `prev` and
    // disappears once `stale` seconds have passed.
    if (next != nullptr && next->t - prev->t < stale) {
        const double u = (t - prev->t) / std::max(0.000001, next->t - prev->t);
        const double w = u * u * (3 - 2 * u);
        x += w * (next->x - prev->x);
        y += w * (next->y - prev->y);
    } else if (!(t - prev->t < stale)) {
        return std::nullopt;
    }
    return Point{x / area.w, y / area.h};
}

} // namespace zevrin
