#pragma once
// The arithmetic of a recording: how large the captured picture may be, how many bits per
// second it gets, how capture times map to file times across pauses, and how elapsed time and
// new recordings are named. No clock of its own: every caller hands its times in, so the
// engine and the controller can each keep a timeline on the host clock and tests can step it.

#include "Core/Geometry/Geometry.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zevrin::RecordingMath {

// Longest side and pixel count of a captured picture (4K UHD is the ceiling encoders accept
// everywhere).
inline constexpr double maxSide = 4096;
inline constexpr double maxPixels = 8'294'400; // 3840 x 2160

// The pixel size to capture an area of `points` at backing `scale`: only ever reduced to fit
// both limits, both sides even and at least 2.
Size videoSize(Size points, double scale);

// Bits per second for H.264 at `fps`: 0.1 bit per pixel per frame, between 4 and 40 Mbit/s.
int bitrate(Size size, double fps);

// Pause book-keeping. Times are seconds on one clock chosen by the caller.
struct Timeline
{
    struct Pause
    {
        double start = 0;
        double end = 0;

        friend bool operator==(const Pause&, const Pause&) = default;
    };

    // Total length of the closed pauses.
    double offset = 0;
    // Capture time at which the open pause began; present exactly while paused.
    std::optional<double> pausedAt;
    // Closed pauses in the order they were closed.
    std::vector<Pause> pauses;

    friend bool operator==(const Timeline&, const Timeline&) = default;

    bool isPaused() const { return pausedAt.has_value(); }
    // A second pause while paused keeps the first time.
    void pause(double at);
    // A resume earlier than the pause start records an empty pause.
    void resume(double at);
    // The time in the file for a capture time; nothing for a time inside a pause.
    std::optional<double> fileTime(double t) const;
};

// Keeps each audio input's sample times strictly increasing.
bool isAfter(double t, std::optional<double> last);

// Elapsed time as "m:ss", or "h:mm:ss" from one hour on; negative times show as 0:00.
std::string clock(double seconds);

// The calendar a recording's name is written in: the machine's local time zone, or a fixed
// offset from UTC.
struct Calendar
{
    // Absent: the local time zone (with its daylight-saving rules) at the given date.
    std::optional<std::chrono::seconds> utcOffset;

    friend bool operator==(const Calendar&, const Calendar&) = default;

    static Calendar local() { return {}; }
    static Calendar fixed(std::chrono::seconds offset) { return Calendar{offset}; }
};

// "Zevrin_yyyyMMdd_HHmmss.mp4" for the date in the calendar's time zone.
std::string fileName(std::chrono::system_clock::time_point at, const Calendar& calendar);

} // namespace zevrin::RecordingMath
