/*
 * Reads and writes the overlay's settings in the store passed in and keeps no state of its own.
 * Most shared settings go through Preferences, while the tool is read straight from its key. Pen
 * size and board pattern are bounded on reading, so their setters may store any value and the
 * getters still give a usable one.
 */
#include "Overlay/OverlaySettings.h"

#include "Foundation/Preferences.h"
#include "Platform/Settings/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace zevrin::OverlaySettings {

Tool tool(const UserDefaults& d)
{
    return d.get(SettingKeys::tool);
}

void setTool(UserDefaults& d, Tool tool)
{
    Preferences::setTool(tool, d);
}

RGBA penColor(const UserDefaults& d)
{
    return Preferences::penColor(d);
}

void setPenColor(UserDefaults& d, const RGBA& color)
{
    Preferences::setPenColor(color, d);
}

bool smartShapes(const UserDefaults& d)
{
    return Preferences::smartShapes(d);
}

bool smartHighlighter(const UserDefaults& d)
{
    return Preferences::smartHighlighter(d);
}

double penSize(const UserDefaults& d)
{
    const auto saved = d.find(Keys::penSize);
    // A non-finite size would make every later save of the setting fail.
    if (!saved || !std::isfinite(*saved) || *saved <= 0)
        return Keys::penSize.fallback;
    return std::clamp(*saved, ToolRules::sizeRange.lowerBound, ToolRules::sizeRange.upperBound);
}

void setPenSize(UserDefaults& d, double size)
{
    d.set(Keys::penSize, size);
}

int boardPattern(const UserDefaults& d)
{
    // The clamp runs on the 64-bit value before the cast: 4294967297 gives 3, where narrowing
    // first would turn it into 1.
    return static_cast<int>(std::clamp<std::int64_t>(d.get(Keys::boardPattern), 0, 3));
}

void setBoardPattern(UserDefaults& d, int pattern)
{
    d.set(Keys::boardPattern, pattern);
}

bool fadeInk(const UserDefaults& d)
{
    return d.get(Keys::fadeInk);
}

void setFadeInk(UserDefaults& d, bool on)
{
    d.set(Keys::fadeInk, on);
}

} // namespace zevrin::OverlaySettings
