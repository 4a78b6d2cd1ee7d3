/*
 * Records pointer samples in four parallel columns, answers where the pointer was at a given time,
 * and converts the track to and from JSON with the cursor pictures as base64. add() keeps times
 * strictly increasing, which the binary search in at() depends on; cut() builds its part through
 * add(), so the same order holds there. at() either blends linearly between two neighbours or
 * takes a weighted mean around the asked time, and neither mode blends across a sample marked as
 * outside.
 */
#include "Core/Recording/PointerTrack.h"

#include "Core/Json/SideFileJson.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zevrin {

namespace {

constexpr std::string_view base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Missing bytes count as zero bits and their characters become '='. The single byte 0x4D
        // gives the chunk 0x4D0000 and so "TQ==".
        const std::uint32_t chunk = (std::uint32_t{bytes[i]} << 16) |
                                    (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0u) |
                                    (left > 2 ? std::uint32_t{bytes[i + 2]} : 0u);
        out += base64Alphabet[(chunk >> 18) & 63u];
        out += base64Alphabet[(chunk >> 12) & 63u];
        out += left > 1 ? base64Alphabet[(chunk >> 6) & 63u] : '=';
        out += left > 2 ? base64Alphabet[chunk & 63u] : '=';
    }
    return out;
}

// Standard base64 with padding and no line breaks; anything else is not a picture.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text)
{
    static const std::array<int, 256> values = [] {
        std::array<int, 256> table{};
        table.fill(-1);
        for (std::size_t i = 0; i < base64Alphabet.size(); ++i)
            table[static_cast<unsigned char>(base64Alphabet[i])] = static_cast<int>(i);
        return table;
    }();
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t chunk = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        // '=' is not in the table, so padding before the last two characters refuses the text.
        const int v = values[static_cast<unsigned char>(text[i])];
        if (v < 0)
            return std::nullopt;
        chunk = (chunk << 6) | static_cast<std::uint32_t>(v);
        if (i % 4 == 3) {
            out.push_back(static_cast<std::uint8_t>(chunk >> 16));
            out.push_back(static_cast<std::uint8_t>(chunk >> 8));
            out.push_back(static_cast<std::uint8_t>(chunk));
            chunk = 0;
        }
    }
    // The leftover characters carry more bits than whole bytes: two hold 12 bits, of which the low
    // 4 are dropped, and three hold 18, of which the low 2 are dropped. "TQ==" leaves 19 * 64 + 16
    // = 1232, and 1232 >> 4 is 0x4D again.
    if (padding == 2) {
        out.push_back(static_cast<std::uint8_t>(chunk >> 4));
    } else if (padding == 1) {
        out.push_back(static_cast<std::uint8_t>(chunk >> 10));
        out.push_back(static_cast<std::uint8_t>(chunk >> 2));
    }
    return out;
}

bool allFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Smoothing looks three standard deviations either side of the asked time (written out: 3 x 0.07
// is a hair above 0.21 in binary floating point).
constexpr double windowSeconds = 0.21;
// A sample stands for at most this long in the mean, so a pause in the movement does not
// outweigh the motion around it; the last sample stands for one frame at 60 per second.
constexpr double longestSampleSeconds = 0.1;
constexpr double lastSampleSeconds = 1.0 / 60;

} // namespace

void PointerTrack::add(double time, double atX, double atY, int shape)
{
    if (!t.empty() && t.back() >= time)
        return;
    t.push_back(time);
    x.push_back(atX);
    y.push_back(atY);
    s.push_back(shape);
}

std::optional<PointerTrack::Position> PointerTrack::at(double time, Smoothing smooth) const
{
    const std::size_t count = std::min({t.size(), x.size(), y.size(), s.size()});
    // The negated >= makes a NaN time yield nothing as well.
    if (count == 0 || !(time >= t[0]))
        return std::nullopt;
    // The last sample at or before `time`.
    std::size_t low = 0;
    std::size_t high = count - 1;
    while (low < high) {
        // Rounds up because low = mid keeps mid in the range: with low 0 and high 1, rounding down
        // would pick 0 again and never finish.
        const std::size_t mid = (low + high + 1) / 2;
        if (time >= t[mid])
            low = mid;
        else
            high = mid - 1;
    }
    const std::size_t e = low;
    const int shape = s[e];
    // Both modes take the picture from this one sample, since indices cannot be averaged.
    if (shape < 0 || static_cast<std::size_t>(shape) >= shapes.size())
        return std::nullopt;

    if (smooth == Smoothing::off) {
        // Moves in a straight line towards the next sample: from x 10 at 1.0 s to x 20 at 1.1 s,
        // 1.05 s gives f = 0.5 and x = 15. With no next sample, or one outside the area, the
        // pointer stays where it was.
        if (e + 1 < count && s[e + 1] >= 0) {
            const double f = (time - t[e]) / std::max(1e-6, t[e + 1] - t[e]);
            return Position{x[e] + (x[e + 1] - x[e]) * f, y[e] + (y[e + 1] - y[e]) * f, shape};
        }
        return Position{x[e], y[e], shape};
    }

    // The window stops at the first sample outside the area on either side, so positions the
    // pointer had away from the picture never pull the mean.
    std::size_t first = e;
    // Sample e is in the mean even when it is older than the window, so the sums below have at
    // least one term.
    while (first >= 1 && time - t[first - 1] <= windowSeconds && s[first - 1] >= 0)
        --first;
    std::size_t last = e;
    while (last + 1 < count && t[last + 1] - time <= windowSeconds && s[last + 1] >= 0)
        ++last;
    const double twoSigmaSquared = 2 * smoothSigma * smoothSigma;
    double sumW = 0;
    double sumX = 0;
    double sumY = 0;
    for (std::size_t k = first; k <= last; ++k) {
        const double d =
            k + 1 < count ? std::min(longestSampleSeconds, t[k + 1] - t[k]) : lastSampleSeconds;
        const double dt = t[k] - time;
        // Nearness times the time the sample stands for: at 0.07 s away the first factor is
        // exp(-0.5), about 0.61. The 0.001 keeps the second factor positive when a file's times
        // repeat or run backwards.
        const double w = std::exp(-dt * dt / twoSigmaSquared) * std::max(0.001, d);
        sumW += w;
        sumX += w * x[k];
        sumY += w * y[k];
    }
    // exp() reaches zero when the only sample is far in the past: 3 s after it the exponent is -9
    // / 0.0098, about -918. The sample's own position is returned then instead of 0 / 0.
    if (sumW > 0)
        return Position{sumX / sumW, sumY / sumW, shape};
    return Position{x[e], y[e], shape};
}

PointerTrack PointerTrack::cut(double from, double to) const
{
    // The whole picture list is copied so that the indices in s stay valid.
    PointerTrack part{area, shapes, {}, {}, {}, {}};
    const std::size_t count = std::min({t.size(), x.size(), y.size(), s.size()});
    for (std::size_t i = 0; i < count; ++i) {
        if (t[i] < from || t[i] > to)
            continue;
        // No sample is made up at the cut itself. Samples at 1.0, 1.5 and 2.0 cut from 1.2 to 2.0
        // become 0.3 and 0.8, and at() on the part gives nothing before 0.3.
        part.add(t[i] - from, x[i], y[i], s[i]);
    }
    return part;
}

std::string PointerTrack::logName(std::string_view forVideo)
{
    return SideFileJson::sideFileName(forVideo, ".pointer.json");
}

std::optional<std::string> PointerTrack::encoded() const
{
    using SideFileJson::OrderedJson;
    if (!SideFileJson::allFinite({area.w, area.h}) || !allFinite(t) || !allFinite(x) ||
        !allFinite(y))
        return std::nullopt;
    OrderedJson pictures = OrderedJson::array();
    for (const Shape& shape : shapes) {
        if (!SideFileJson::allFinite({shape.w, shape.h, shape.hotX, shape.hotY}))
            return std::nullopt;
        OrderedJson item = OrderedJson::object();
        item["png"] = base64Encode(shape.png);
        item["w"] = shape.w;
        item["h"] = shape.h;
        item["hotX"] = shape.hotX;
        item["hotY"] = shape.hotY;
        pictures.push_back(std::move(item));
    }
    OrderedJson document = OrderedJson::object();
    document["area"] = SideFileJson::areaJson(area);
    document["shapes"] = std::move(pictures);
    document["t"] = t;
    document["x"] = x;
    document["y"] = y;
    document["s"] = s;
    return SideFileJson::compact(document);
}

std::optional<PointerTrack> PointerTrack::decode(std::string_view json, std::string* failure)
{
    return SideFileJson::decode(
        json,
        [](const JsonReader& document) {
            PointerTrack track;
            track.area = readArea(document.member("area"));
            track.shapes = document.member("shapes").list([](const JsonReader& item) {
                const JsonReader png = item.member("png");
                auto bytes = base64Decode(png.string());
                // bytes is dereferenced below, which relies on fail() not returning.
                if (!bytes)
                    png.fail("not base64");
                return Shape{std::move(*bytes), item.member("w").number(),
                             item.member("h").number(), item.member("hotX").number(),
                             item.member("hotY").number()};
            });
            track.t = document.member("t").numbers();
            track.x = document.member("x").numbers();
            track.y = document.member("y").numbers();
            track.s = document.member("s").list([](const JsonReader& r) { return r.integer(); });
            return track;
        },
        failure);
}

} // namespace zevrin
