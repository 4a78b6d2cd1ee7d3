/*
 * Works out the numbers behind a recording: capture size, bit rate, file times across pauses, the
 * elapsed-time text and the file name. Timeline alone keeps state between calls: pause() and
 * resume() gather closed pauses, and fileTime() subtracts those from a capture time.
 */
#include "Core/Recording/RecordingMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace zevrin::RecordingMath {

Size videoSize(Size points, double scale)
{
    const double w = std::max(points.width * scale, 1.0);
    const double h = std::max(points.height * scale, 1.0);
    // The tighter limit wins and 1.0 forbids enlarging: 5120 x 2880 gives 0.8 for the side and
    // 0.75 for the pixel count, so the result is 3840 x 2160.
    const double k = std::min({maxSide / std::max(w, h), std::sqrt(maxPixels / (w * h)), 1.0});
    return {std::max(2 * std::floor(w * k * 0.5), 2.0), std::max(2 * std::floor(h * k * 0.5), 2.0)};
}

int bitrate(Size size, double fps)
{
    constexpr double floorRate = 4'000'000;
    constexpr double ceilingRate = 40'000'000;
    const double v = size.width * size.height * fps * 0.1;
    // A NaN fails the comparison and gets the floor.
    return static_cast<int>(v >= floorRate ? std::min(v, ceilingRate) : floorRate);
}

void Timeline::pause(double at)
{
    if (!pausedAt)
        pausedAt = at;
}

void Timeline::resume(double at)
{
    if (!pausedAt)
        return;
    const double start = *pausedAt;
    const double end = std::max(at, start);
    pauses.push_back({start, end});
    offset += end - start;
    pausedAt.reset();
}

std::optional<double> Timeline::fileTime(double t) const
{
    if (pausedAt && t >= *pausedAt)
        return std::nullopt;
    double skipped = 0;
    // A time at a pause's start is dropped and one at its end is kept. With pauses 10 to 15 and 20
    // to 22, t = 25 becomes 18 and t = 15 becomes 10. The early break relies on the pauses being
    // in time order.
    for (const Pause& p : pauses) {
        if (t >= p.end)
            skipped += p.end - p.start;
        else if (t >= p.start)
            return std::nullopt;
        else
            break;
    }
    return t - skipped;
}

bool isAfter(double t, std::optional<double> last)
{
    return !last || t > *last;
}

std::string clock(double seconds)
{
    // Callers pass finite times; anything else is shown as the start rather than overflowing.
    constexpr double limit = 1e15;
    const double truncated = std::isfinite(seconds) ? std::trunc(std::min(seconds, limit)) : 0;
    const long long s = std::max(0LL, static_cast<long long>(truncated));
    char text[48];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

std::string fileName(std::chrono::system_clock::time_point at, const Calendar& calendar)
{
    using namespace std::chrono;
    const auto secondsSinceEpoch = floor<seconds>(at).time_since_epoch();
    std::tm fields{};
    if (calendar.utcOffset) {
        // Adding the offset and reading the result as UTC gives the wall clock there: 23:30 UTC
        // with an offset of one hour is named 00:30 on the next day.
        const auto shifted =
            static_cast<std::time_t>((secondsSinceEpoch + *calendar.utcOffset).count());
        gmtime_r(&shifted, &fields);
    } else {
        const auto t = static_cast<std::time_t>(secondsSinceEpoch.count());
        localtime_r(&t, &fields);
    }
    char text[64];
    std::snprintf(text, sizeof text, "Zevrin_%04d%02d%02d_%02d%02d%02d.mp4", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

} // namespace zevrin::RecordingMath
