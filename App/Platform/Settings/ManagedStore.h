#pragma once
// Settings an administrator forces: the JSON object in /etc/zevrin/managed.json, in the same
// value encoding as the user's settings. The file is honoured only when it is a regular file
// owned by root and not writable by group or others; anything else could be planted by a user
// and is ignored (logged). The user's own settings never count as forced.
//
// The file is read again whenever it changed, so an administrator's change is seen at the next
// read. Thread-safe.

#include "Platform/Settings/SettingsFile.h"
#include "Platform/Settings/SettingsValue.h"

#include <QString>

#include <mutex>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace zevrin {

class ManagedStore
{
public:
    static constexpr const char* standardPath = "/etc/zevrin/managed.json";

    // `requiredOwner` is the user id that must own the file: root, except in tests.
    explicit ManagedStore(QString path = QString::fromLatin1(standardPath),
                          uid_t requiredOwner = 0);
    ManagedStore(const ManagedStore&) = delete;
    ManagedStore& operator=(const ManagedStore&) = delete;

    // The process-wide store at standardPath, made on first use from any thread.
    static ManagedStore& standard();

    QString path() const;
    // True when a trusted managed file holds the key, whatever its value.
    bool isForced(std::string_view key) const;
    // The forced value; none when not forced or damaged.
    std::optional<SettingsValue> value(std::string_view key) const;

    // Whether a file with this status may be honoured.
    static bool trusted(const struct stat& status, uid_t requiredOwner);

private:
    mutable std::mutex mutex_;
    mutable SettingsFile file_;
};

} // namespace zevrin
