/*
 * Answers which settings are forced by delegating to one SettingsFile, whose loads pass through
 * the ownership check bound at construction. The lookups take the lock because even a read may
 * reload the cached file.
 */
#include "Platform/Settings/ManagedStore.h"

#include <sys/stat.h>

namespace zevrin {

ManagedStore::ManagedStore(QString path, uid_t requiredOwner)
    : file_(std::move(path), QStringLiteral("managed settings"),
            [requiredOwner](const struct stat& status) { return trusted(status, requiredOwner); })
{
}

ManagedStore& ManagedStore::standard()
{
    // Never destroyed: queues may still read it while the process exits.
    static auto* store = new ManagedStore();
    return *store;
}

bool ManagedStore::trusted(const struct stat& status, uid_t requiredOwner)
{
    // A file of mode 0644 with the required owner passes; 0664 fails on its group write bit.
    return S_ISREG(status.st_mode) && status.st_uid == requiredOwner &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString ManagedStore::path() const
{
    return file_.path();
}

bool ManagedStore::isForced(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    return file_.contents().contains(std::string(key));
}

std::optional<SettingsValue> ManagedStore::value(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    return file_.value(key);
}

} // namespace zevrin
