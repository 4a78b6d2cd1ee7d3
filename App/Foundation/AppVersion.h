#pragma once

#include <optional>
#include <string>

namespace zevrin::AppVersion {

// The version the build was made with, "0.0.0" when it carries none.
std::string current();
// The rule behind `current`: a non-empty version text, else "0.0.0".
std::string fromBuildValue(const std::optional<std::string>& value);

} // namespace zevrin::AppVersion
