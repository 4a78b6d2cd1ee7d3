#pragma once
// The user's settings: a typed key-value store in the JSON file
// $XDG_CONFIG_HOME/zevrin/settings.json (~/.config when the variable is unset or not absolute).
//
// Types are kept apart (see SettingsValue.h): the typed getters answer only for a value stored
// with that type, so a caller can tell "missing or of another type" from a real value. Every
// read looks at the file's status and parses it again when it changed, so a change made by
// another process is seen at the next read.
//
// Setters change the store in memory at once and leave the disk to a background queue: the
// changes of one short quiet period (`writeDelaySeconds` after the first unsaved change) are
// written together, so a slider dragged through fifty values writes the file once and the
// caller never waits for the disk. A write starts from the file as it is then and lays the
// unsaved changes over it, so keys another process changed meanwhile are kept. The file is
// replaced atomically (write a temporary file, then rename), so it is never seen half-written.
// A file that is not valid JSON reads as empty; the first write after that moves it aside
// (logged) before saving. `synchronize` writes now and waits; the destructor and, for the
// standard store, the application's quit do the same, so no change is lost. A write that fails
// is logged and its changes stay unsaved (still read from memory) until a later write succeeds.
//
// Threads: every member may be called from any thread. `mutex_` guards the cached file and the
// unsaved changes; `writeMutex_` lets one write at a time reach the disk, and is never taken
// while `mutex_` is held, so readers do not wait for the disk. The delayed writes run on
// `queue_`, whose delays follow the injected clock.

#include "Platform/Runtime/SerialQueue.h"
#include "Platform/Settings/SettingKey.h"
#include "Platform/Settings/SettingsFile.h"
#include "Platform/Settings/SettingsValue.h"

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zevrin {

class UserDefaults
{
public:
    // How long after the first unsaved change the changes are written.
    static constexpr double writeDelaySeconds = 0.2;

    explicit UserDefaults(QString path, Clock& clock);
    // Writes what is still unsaved.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process-wide store at standardPath(), made on first use from any thread; it writes
    // what is unsaved when the application is about to quit and when the process exits.
    static UserDefaults& standard();
    static QString standardPath();

    QString path() const;

    // Reads and writes by a key of a table (see SettingKey.h). `find` answers none when the key
    // is missing or its value does not count; `get` answers the key's fallback then. `set`
    // removes the key when the value has no stored form.
    template <class T> std::optional<T> find(const SettingKey<T>& key) const
    {
        const auto value = object(key.name);
        return value ? key.read(*value) : std::nullopt;
    }
    template <class T> T get(const SettingKey<T>& key) const
    {
        auto value = find(key);
        return value ? std::move(*value) : key.fallback;
    }
    template <class T> bool set(const SettingKey<T>& key, const std::type_identity_t<T>& value)
    {
        const auto stored = key.write(value);
        return stored ? set(key.name, *stored) : remove(key.name);
    }
    template <class T> bool remove(const SettingKey<T>& key) { return remove(key.name); }
    // True when anything is stored under the key, whether it counts or not.
    template <class T> bool contains(const SettingKey<T>& key) const
    {
        return object(key.name).has_value();
    }

    // The stored value with its type; none when missing or damaged.
    std::optional<SettingsValue> object(std::string_view key) const;

    // Typed reads: none unless the stored value has that type. `number` takes an integer or a
    // real.
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<nlohmann::json> array(std::string_view key) const;
    std::optional<nlohmann::json> dictionary(std::string_view key) const;
    std::optional<QByteArray> data(std::string_view key) const;

    // The plain reads of the original store, converting between types (SettingsValues::
    // plainBool, plainInteger): missing reads as false and 0.
    bool boolValue(std::string_view key) const;
    std::int64_t integerValue(std::string_view key) const;

    std::vector<std::string> keys() const;

    // Setters return false (and log) when the value cannot be stored faithfully; the store then
    // keeps what it had. Otherwise the change is read back at once and written soon.
    bool set(std::string_view key, const SettingsValue& value);
    bool setBool(std::string_view key, bool value);
    bool setInteger(std::string_view key, std::int64_t value);
    bool setDouble(std::string_view key, double value);
    bool setString(std::string_view key, std::string value);
    bool setArray(std::string_view key, nlohmann::json items);
    bool setDictionary(std::string_view key, nlohmann::json items);
    bool setData(std::string_view key, QByteArray bytes);
    bool remove(std::string_view key);
    // Removes every key.
    bool clear();

    // Writes the unsaved changes now and waits for the disk. False (logged) when they could
    // not be written; they then stay unsaved.
    bool synchronize();

private:
    struct Change
    {
        std::optional<nlohmann::json> value; // none: removed
        std::uint64_t sequence;
    };

    template <class T> std::optional<T> typed(std::string_view key) const;
    // Under mutex_: the stored JSON of one key, or of every key, unsaved changes included.
    std::optional<nlohmann::json> current(const std::string& key) const;
    nlohmann::json currentMembers() const;
    // Under mutex_.
    void change(std::string key, std::optional<nlohmann::json> value);
    void scheduleWrite();

    mutable std::mutex mutex_;
    mutable SettingsFile file_;
    std::map<std::string, Change, std::less<>> unsaved_;
    std::uint64_t clearedAt_ = 0; // sequence of an unsaved `clear`, 0 when none
    std::uint64_t sequence_ = 0;
    bool writeScheduled_ = false;
    std::mutex writeMutex_;
    // Last, so it stops (and no delayed write runs) before the rest goes.
    SerialQueue queue_;
};

} // namespace zevrin
