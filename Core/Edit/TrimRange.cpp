/*
 * Keeps the two trim handles in order inside the video, converts between times and track
 * positions, and builds the clock text and the name of an edited copy. The setters clamp against
 * each other's current value, so the result of moving both handles can depend on which is set
 * first. The naming part shares no state with the range and asks the caller's callback which names
 * are in use.
 */
#include "Core/Edit/TrimRange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zevrin {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Removes "_trimmed" or "_edited", optionally followed by a space and a number, from the very
// end of base, so that an edited copy of an edited copy carries a single suffix.
std::string_view withoutEditSuffix(std::string_view base)
{
    std::string_view head = base;
    size_t digits = 0;
    while (digits < head.size() && isDigit(head[head.size() - 1 - digits])) {
        ++digits;
    }
    // A number counts only after a space: "talk_edited 2" loses " 2", while "talk_edited2" stays
    // as it is and matches neither suffix.
    if (digits > 0 && digits < head.size() && head[head.size() - 1 - digits] == ' ') {
        head.remove_suffix(digits + 1);
    }
    for (std::string_view suffix : {std::string_view("_trimmed"), std::string_view("_edited")}) {
        if (endsWith(head, suffix)) {
            return head.substr(0, head.size() - suffix.size());
        }
    }
    // Returns base rather than head, so a plain "talk 2" keeps its number.
    return base;
}

} // namespace

TrimRange::TrimRange(double videoDuration)
    : duration(videoDuration >= 0 ? videoDuration : 0), start(0), end(duration)
{
}

void TrimRange::setStart(double t)
{
    if (!std::isnan(t)) {
        // The inner max matters when end is below minLength: with end 0.3 the limit would be -0.2,
        // and start stays at 0 instead.
        start = std::min(std::max(t, 0.0), std::max(end - minLength, 0.0));
    }
}

void TrimRange::setEnd(double t)
{
    if (!std::isnan(t)) {
        // With start 4 and duration 10, a t of 4.2 gives 4.5. The lower limit is itself capped at
        // duration, so end cannot pass the video to make room for minLength.
        end = std::max(std::min(t, duration), std::min(start + minLength, duration));
    }
}

double TrimRange::clampInside(double t) const
{
    return t <= start ? start : std::min(t, end);
}

double TrimRange::x(double t, double x0, double width) const
{
    // Written as a negation so that a duration that is not a number also returns here, before the
    // division.
    if (!(duration > 0)) {
        return x0;
    }
    return x0 + width * std::clamp(t, 0.0, duration) / duration;
}

double TrimRange::time(double x, double x0, double width) const
{
    if (!(width > 0)) {
        return 0;
    }
    return std::clamp((x - x0) / width * duration, 0.0, duration);
}

std::string TrimRange::clock(double t)
{
    // Times past the range of the count (or infinite) show the largest count.
    constexpr double maxTenths = 9.0e18;
    const double scaled = std::isnan(t) || t < 0 ? 0.0 : std::floor(t * 10);
    // The cap comes before the cast because converting a double that does not fit into 64 bits is
    // undefined. 75.29 s becomes 752 tenths, shown as "01:15.2".
    const auto tenths = static_cast<std::int64_t>(std::min(scaled, maxTenths));
    const long long minutes = tenths / 600 % 60;
    const long long seconds = tenths / 10 % 60;
    const long long digit = tenths % 10;
    char buf[64];
    if (tenths < 36000) {
        std::snprintf(buf, sizeof buf, "%02lld:%02lld.%lld", minutes, seconds, digit);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%lld",
                      static_cast<long long>(tenths / 36000), minutes, seconds, digit);
    }
    return buf;
}

std::optional<std::string>
TrimRange::outputName(std::string_view fileName, std::string_view suffix,
                      const std::function<bool(const std::string&)>& taken)
{
    std::string_view base = fileName;
    std::string extension = "mp4";
    const size_t dot = fileName.rfind('.');
    // A leading dot starts a hidden name and a trailing one ends an empty extension.
    if (dot != std::string_view::npos && dot > 0 && dot + 1 < fileName.size()) {
        base = fileName.substr(0, dot);
        extension = std::string(fileName.substr(dot + 1));
    }
    // The old suffix goes before the new one is added: "talk_trimmed 2.mp4" with "_edited" gives
    // "talk_edited.mp4".
    const std::string stem = std::string(withoutEditSuffix(base)) + std::string(suffix);
    for (int n = 1; n <= maxNameCandidates; ++n) {
        std::string candidate = stem;
        if (n > 1) {
            candidate += " " + std::to_string(n);
        }
        candidate += "." + extension;
        // The callback must hold a function, since calling an empty std::function throws
        // std::bad_function_call.
        if (!taken(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace zevrin
