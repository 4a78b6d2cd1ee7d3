/*
 * Supplies the build's version text, with "0.0.0" in place of an empty one, so callers always get
 * something to show.
 */
#include "Foundation/AppVersion.h"

#include "BuildConfig.h"

namespace zevrin::AppVersion {

std::string fromBuildValue(const std::optional<std::string>& value)
{
    if (!value || value->empty())
        return "0.0.0";
    return *value;
}

std::string current()
{
    return fromBuildValue(std::string(ZEVRIN_VERSION_TEXT));
}

} // namespace zevrin::AppVersion
