/*
 * Converts the webcam shape to and from the whole number kept in the settings.
 */
#include "Recorder/RecorderSettingKeys.h"

#include <cmath>

namespace zevrin::RecorderSettingKeys::Rules {

std::optional<CamShape> readShape(const SettingsValue& value)
{
    const std::optional<double> raw = SettingReads::number(value);
    // NaN fails the floor comparison and infinity the range, so the cast stays defined.
    if (!raw || *raw != std::floor(*raw) || std::abs(*raw) > 1e6)
        return std::nullopt;
    return camShapeFromRawValue(static_cast<int>(*raw));
}

std::optional<SettingsValue> writeShape(const CamShape& shape)
{
    return SettingsValue(std::int64_t{rawValue(shape)});
}

} // namespace zevrin::RecorderSettingKeys::Rules
