#pragma once
// Whether an administrator has switched a feature off. A managed key counts only when the
// managed store forces it (see ManagedStore); a key the user set in their own settings never
// does. Callable from any thread.

#include "Platform/Settings/ManagedStore.h"

#include <string_view>

namespace zevrin::Policy {

// The managed keys the application tests.
inline constexpr std::string_view skipTour = "SkipTour";
inline constexpr std::string_view disablePhonePen = "DisablePhonePen";
inline constexpr std::string_view disableFeedback = "DisableFeedback";
inline constexpr std::string_view disableUsageStats = "DisableUsageStats";
inline constexpr std::string_view disableAutoUpdate = "DisableAutoUpdate";

// The store of managed keys.
ManagedStore& d();

bool isForced(std::string_view key);
// Forced, and the forced value reads as true (the plain Boolean read).
bool isForcedOn(std::string_view key);

// The same rules on a given store.
bool isForced(const ManagedStore& store, std::string_view key);
bool isForcedOn(const ManagedStore& store, std::string_view key);

} // namespace zevrin::Policy
