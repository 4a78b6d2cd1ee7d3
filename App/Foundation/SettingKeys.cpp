/*
 * Converts colours, points, tools and recording kinds to and from the plain values kept in the
 * settings. Each read rule is paired with a write rule, and the two must agree on the stored form,
 * or settings saved earlier change their meaning.
 */
#include "Foundation/SettingKeys.h"

namespace zevrin::SettingKeys::Rules {

std::optional<RGBA> readColor(const SettingsValue& value)
{
    const auto parts = SettingReads::numbers(value, 3);
    if (!parts)
        return std::nullopt;
    return RGBA((*parts)[0], (*parts)[1], (*parts)[2], 1);
}

std::optional<SettingsValue> writeColor(const RGBA& color)
{
    // Alpha is left out, as `readColor` accepts exactly three numbers and sets alpha to 1.
    return SettingWrites::numbers({color.r, color.g, color.b});
}

std::optional<Point> readPoint(const SettingsValue& value)
{
    const auto parts = SettingReads::numbers(value, 2);
    if (!parts)
        return std::nullopt;
    return Point{(*parts)[0], (*parts)[1]};
}

std::optional<SettingsValue> writePoint(const Point& point)
{
    return SettingWrites::numbers({point.x, point.y});
}

std::optional<Tool> readTool(const SettingsValue& value)
{
    const auto text = SettingReads::exact<std::string>(value);
    const auto saved = text ? toolFromRawValue(*text) : std::nullopt;
    // A stored text-grab name is treated like an unknown one, so it can't come back as the current
    // tool.
    if (!saved || *saved == Tool::textGrab)
        return std::nullopt;
    return saved;
}

std::optional<SettingsValue> writeTool(const Tool& tool)
{
    return SettingsValue(std::string(rawValue(tool)));
}

std::optional<RecorderChoice::Kind> readKind(const SettingsValue& value)
{
    using Kind = RecorderChoice::Kind;
    switch (*SettingReads::plainInteger(value)) {
    case 1:
        return Kind::window;
    case 2:
        return Kind::region;
    default:
        return Kind::screen;
    }
}

std::optional<SettingsValue> writeKind(const RecorderChoice::Kind& kind)
{
    using Kind = RecorderChoice::Kind;
    std::int64_t stored = 0;
    // The numbers are spelled out and not cast from the enum, so reordering its cases leaves
    // stored choices intact. They must match the cases in `readKind`.
    switch (kind) {
    case Kind::screen:
        stored = 0;
        break;
    case Kind::window:
        stored = 1;
        break;
    case Kind::region:
        stored = 2;
        break;
    }
    return SettingsValue(stored);
}

} // namespace zevrin::SettingKeys::Rules
