#pragma once
// The settings only the shell keeps: the usage ping's install id and the UTC day of the last
// ping sent.

#include "Platform/Settings/SettingKey.h"

#include <string>

namespace zevrin::ShellSettingKeys {

inline const SettingKey<std::string> installId{"installId", {}};
// "yyyy-MM-dd" in UTC.
inline const SettingKey<std::string> lastPingDay{"lastPingDay", {}};

} // namespace zevrin::ShellSettingKeys
