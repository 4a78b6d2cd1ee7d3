#pragma once
// The kept part of a recording (the editor's trim handles), plus the two texts that the rest of
// the system derives from times and names: the clock text of a time and the free file name of
// an edited copy.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zevrin {

struct TrimRange
{
    // The shortest kept range that the handles produce.
    static constexpr double minLength = 0.5;
    // Candidates that outputName() tries before it gives up.
    static constexpr int maxNameCandidates = 100000;

    double duration = 0;
    double start = 0;
    double end = 0;

    TrimRange() = default;
    // A negative duration or one that is not a number becomes 0; the whole video is kept.
    explicit TrimRange(double videoDuration);

    friend bool operator==(const TrimRange&, const TrimRange&) = default;

    double length() const { return end - start; }
    bool canTrim() const { return duration >= 1; }
    // Half a millisecond of tolerance at both ends.
    bool isWhole() const { return start <= 0.0005 && end >= duration - 0.0005; }

    void setStart(double t);
    void setEnd(double t);
    // The nearest kept time.
    double clampInside(double t) const;

    // Positions over the WHOLE duration (not the shown window), for the trim track.
    double x(double t, double x0, double width) const;
    double time(double x, double x0, double width) const;

    // "01:15.2" under an hour, "1:02:05.5" from an hour on; cut down to whole tenths.
    static std::string clock(double t);

    // The first free name for an edited copy of fileName: "talk.mp4" with "_trimmed" gives
    // "talk_trimmed.mp4", then "talk_trimmed 2.mp4" … A suffix already on the name is replaced.
    // Nothing when every candidate up to maxNameCandidates is taken.
    static std::optional<std::string>
    outputName(std::string_view fileName, std::string_view suffix,
               const std::function<bool(const std::string&)>& taken);
};

} // namespace zevrin
