#include "Overlay/OverlaySettings.h"

#include "Platform/Settings/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace zevrin::OverlaySettings {

namespace {

constexpr const char* toolKey = "tool";
constexpr const char* penSizeKey = "penSize";
constexpr const char* boardPatternKey = "boardPattern";
constexpr const char* fadeInkKey = "fadeInk";
constexpr double defaultPenSize = 6;

} // namespace

Tool tool(const UserDefaults& d)
{
    const auto text = d.string(toolKey);
    const auto saved = text ? toolFromRawValue(*text) : std::nullopt;
    if (!saved || *saved == Tool::textGrab)
        return Tool::pen;
    return *saved;
}

double penSize(const UserDefaults& d)
{
    const auto saved = d.number(penSizeKey);
    // A non-finite size would make every later save of the setting fail.
    if (!saved || !std::isfinite(*saved) || *saved <= 0)
        return defaultPenSize;
    return std::clamp(*saved, ToolRules::sizeRange.lowerBound, ToolRules::sizeRange.upperBound);
}

void setPenSize(UserDefaults& d, double size)
{
    d.setDouble(penSizeKey, size);
}

int boardPattern(const UserDefaults& d)
{
    return static_cast<int>(std::clamp<std::int64_t>(d.integerValue(boardPatternKey), 0, 3));
}

void setBoardPattern(UserDefaults& d, int pattern)
{
    d.setInteger(boardPatternKey, pattern);
}

bool fadeInk(const UserDefaults& d)
{
    return d.boolValue(fadeInkKey);
}

void setFadeInk(UserDefaults& d, bool on)
{
    d.setBool(fadeInkKey, on);
}

} // namespace zevrin::OverlaySettings
