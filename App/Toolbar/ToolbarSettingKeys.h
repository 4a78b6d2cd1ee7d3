#pragma once
// The settings the toolbar keeps: its pinned items (their ids, in order), whether it is folded
// and whether it lies in a row. Its place and whether it is shown are shared with Settings and
// the recorder (SettingKeys.h).

#include "Platform/Settings/SettingKey.h"

#include <string>
#include <vector>

namespace zevrin::ToolbarSettingKeys {

// The ids of the pinned items; a list with anything but texts counts as missing.
inline const SettingKey<std::vector<std::string>> items{"toolbarItems", {}};
inline const SettingKey<bool> collapsed{"toolbarCollapsed", false, &SettingReads::plainBool};
inline const SettingKey<bool> horizontal{"toolbarHorizontal", false, &SettingReads::plainBool};
// Set once a later version's item has been added to a user's own list.
inline const SettingKey<bool> recordButtonAdded{"recordButtonAdded", false,
                                                &SettingReads::plainBool};
inline const SettingKey<bool> stickyButtonAdded{"stickyButtonAdded", false,
                                                &SettingReads::plainBool};

} // namespace zevrin::ToolbarSettingKeys
