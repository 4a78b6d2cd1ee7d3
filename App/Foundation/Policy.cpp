/*
 * Answers questions about managed keys, with the short forms passing the standard store to the
 * ones that take a store.
 */
#include "Foundation/Policy.h"

namespace zevrin::Policy {

ManagedStore& d()
{
    return ManagedStore::standard();
}

bool isForced(const ManagedStore& store, std::string_view key)
{
    return store.isForced(key);
}

bool isForcedOn(const ManagedStore& store, std::string_view key)
{
    if (!store.isForced(key))
        return false;
    const auto value = store.value(key);
    // A forced key without a value counts as not on.
    return value && SettingsValues::plainBool(*value);
}

bool isForced(std::string_view key)
{
    return isForced(d(), key);
}

bool isForcedOn(std::string_view key)
{
    return isForcedOn(d(), key);
}

} // namespace zevrin::Policy
