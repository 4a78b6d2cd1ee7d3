#pragma once
// The user's settings: a typed key-value store in the JSON file
// $XDG_CONFIG_HOME/zevrin/settings.json (~/.config when the variable is unset or not absolute).
//
// Types are kept apart (see SettingsValue.h): the typed getters answer only for a value stored
// with that type, so a caller can tell "missing or of another type" from a real value. Every
// read looks at the file's status and parses it again when it changed, so a change made by
// another process is seen at the next read. Every write replaces the whole file atomically
// (write a temporary file, then rename), so the file is never seen half-written. A file that is
// not valid JSON reads as empty; the first write after that moves it aside (logged) before
// saving.
//
// Thread-safe: one mutex guards the cached file contents.

#include "Platform/Settings/SettingsFile.h"
#include "Platform/Settings/SettingsValue.h"

#include <QString>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevrin {

class UserDefaults
{
public:
    explicit UserDefaults(QString path);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process-wide store at standardPath(), made on first use from any thread.
    static UserDefaults& standard();
    static QString standardPath();

    QString path() const;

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

    // Setters return false (and log) when the value cannot be stored faithfully or the file
    // cannot be written; the store then keeps what it had.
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

private:
    template <class T> std::optional<T> typed(std::string_view key) const;

    mutable std::mutex mutex_;
    mutable SettingsFile file_;
};

} // namespace zevrin
