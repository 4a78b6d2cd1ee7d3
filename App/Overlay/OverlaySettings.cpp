#include "Overlay/OverlaySettings.h"

#include "Foundation/Brand.h"
#include "Platform/Settings/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace zevrin::OverlaySettings {

namespace {

constexpr const char* toolKey = "tool";
constexpr const char* penSizeKey = "penSize";
constexpr const char* boardPatternKey = "boardPattern";
constexpr const char* fadeInkKey = "fadeInk";
constexpr const char* penColorKey = "penColor";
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

void setTool(UserDefaults& d, Tool tool)
{
    // Text grab is a one-shot action, never the tool to come back to.
    if (tool == Tool::textGrab)
        return;
    d.setString(toolKey, std::string(rawValue(tool)));
}

RGBA penColor(const UserDefaults& d)
{
    const auto items = d.array(penColorKey);
    const bool valid = items && items->size() == 3 &&
                       std::all_of(items->begin(), items->end(),
                                   [](const nlohmann::json& item) { return item.is_number(); });
    if (!valid)
        return Brand::penPalette.front().color;
    return RGBA((*items)[0].get<double>(), (*items)[1].get<double>(), (*items)[2].get<double>(), 1);
}

void setPenColor(UserDefaults& d, const RGBA& color)
{
    d.setArray(penColorKey, nlohmann::json::array({color.r, color.g, color.b}));
}

bool smartShapes(const UserDefaults& d)
{
    return d.boolean("smartShapes").value_or(true);
}

bool smartHighlighter(const UserDefaults& d)
{
    return d.boolean("smartHighlighter").value_or(true);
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
