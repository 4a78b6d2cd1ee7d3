#pragma once
// A JSON object kept in one file and read again whenever the file changed on disk (another
// identity, size, modification or status-change time), so that a change made by another process
// or by an administrator is seen at the next read without parsing the file on every read.
//
// Not thread-safe: the owner (UserDefaults, ManagedStore) holds its own lock around it.

#include "Platform/Settings/SettingsValue.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace zevrin {

class SettingsFile
{
public:
    // Decides from the opened file's status whether its contents may be used.
    using TrustCheck = std::function<bool(const struct stat&)>;

    // `label` starts log messages ("settings", "managed settings").
    SettingsFile(QString path, QString label, TrustCheck trust = {});

    const QString& path() const { return path_; }

    // The members of the file: empty when it is missing, unreadable, not a JSON object or not
    // trusted.
    const nlohmann::json& contents();
    // The decoded value of one member, from the current contents.
    std::optional<SettingsValue> value(std::string_view key);
    // The last read found a file that is not a JSON object.
    bool isBroken() const { return broken_; }

    // Replaces the file atomically with `object`. A broken file is first moved aside under a
    // free name and that is logged, so the user's text is never lost silently. Returns false
    // and logs when the file cannot be written.
    bool write(const nlohmann::json& object);

    // The disk half of `write`, for an owner that writes without holding its lock: replaces the
    // file at `path` with `object`, first moving it aside when `brokenFirst`. Afterwards the
    // owner calls `forget` on its SettingsFile under its lock.
    static bool save(const QString& path, const QString& label, const nlohmann::json& object,
                     bool brokenFirst);
    // The next read looks at the disk again whatever the file's status says.
    void forget() { loaded_ = false; }

private:
    struct Signature
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};

        bool operator==(const Signature& o) const;
    };

    static Signature signatureOf(const struct stat& st);
    void load(const Signature& seen);
    // True when the broken file was moved aside.
    static bool moveBrokenFileAside(const QString& path, const QString& label);

    QString path_;
    QString label_;
    TrustCheck trust_;
    bool loaded_ = false;
    Signature signature_;
    nlohmann::json contents_ = nlohmann::json::object();
    bool broken_ = false;
};

} // namespace zevrin
