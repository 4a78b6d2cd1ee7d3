#include "Platform/Settings/UserDefaults.h"

#include "Platform/Runtime/Log.h"

#include <QDir>

#include <cstdlib>

namespace zevrin {

UserDefaults::UserDefaults(QString path) : file_(std::move(path), QStringLiteral("settings")) {}

QString UserDefaults::standardPath()
{
    // Relative values are invalid by the base-directory rules and are ignored.
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zevrin/settings.json");
}

UserDefaults& UserDefaults::standard()
{
    // Never destroyed: queues may still read settings while the process exits.
    static auto* store = new UserDefaults(standardPath());
    return *store;
}

QString UserDefaults::path() const
{
    return file_.path();
}

std::optional<SettingsValue> UserDefaults::object(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    return file_.value(key);
}

template <class T> std::optional<T> UserDefaults::typed(std::string_view key) const
{
    auto value = object(key);
    if (!value)
        return std::nullopt;
    if (auto* typedValue = std::get_if<T>(&*value))
        return std::move(*typedValue);
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const
{
    return typed<bool>(key);
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const
{
    return typed<std::int64_t>(key);
}

std::optional<double> UserDefaults::number(std::string_view key) const
{
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&*value))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&*value))
        return *d;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const
{
    return typed<std::string>(key);
}

std::optional<nlohmann::json> UserDefaults::array(std::string_view key) const
{
    auto value = typed<SettingsArray>(key);
    return value ? std::optional(std::move(value->items)) : std::nullopt;
}

std::optional<nlohmann::json> UserDefaults::dictionary(std::string_view key) const
{
    auto value = typed<SettingsDictionary>(key);
    return value ? std::optional(std::move(value->items)) : std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(std::string_view key) const
{
    auto value = typed<SettingsData>(key);
    return value ? std::optional(std::move(value->bytes)) : std::nullopt;
}

bool UserDefaults::boolValue(std::string_view key) const
{
    const auto value = object(key);
    return value && SettingsValues::plainBool(*value);
}

std::int64_t UserDefaults::integerValue(std::string_view key) const
{
    const auto value = object(key);
    return value ? SettingsValues::plainInteger(*value) : 0;
}

std::vector<std::string> UserDefaults::keys() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [key, stored] : file_.contents().items())
        out.push_back(key);
    return out;
}

bool UserDefaults::set(std::string_view key, const SettingsValue& value)
{
    const auto encoded = SettingsValues::encode(value);
    if (!encoded) {
        Log::error("settings: refused to store a damaged value under \"" + std::string(key) + "\"");
        return false;
    }
    std::lock_guard lock(mutex_);
    // Start from the file as it is now, so a change made meanwhile by another process is kept.
    nlohmann::json members = file_.contents();
    auto& slot = members[std::string(key)];
    if (slot == *encoded)
        return true;
    slot = *encoded;
    return file_.write(members);
}

bool UserDefaults::setBool(std::string_view key, bool value)
{
    return set(key, SettingsValue(value));
}

bool UserDefaults::setInteger(std::string_view key, std::int64_t value)
{
    return set(key, SettingsValue(value));
}

bool UserDefaults::setDouble(std::string_view key, double value)
{
    return set(key, SettingsValue(value));
}

bool UserDefaults::setString(std::string_view key, std::string value)
{
    return set(key, SettingsValue(std::move(value)));
}

bool UserDefaults::setArray(std::string_view key, nlohmann::json items)
{
    return set(key, SettingsValue(SettingsArray{std::move(items)}));
}

bool UserDefaults::setDictionary(std::string_view key, nlohmann::json items)
{
    return set(key, SettingsValue(SettingsDictionary{std::move(items)}));
}

bool UserDefaults::setData(std::string_view key, QByteArray bytes)
{
    return set(key, SettingsValue(SettingsData{std::move(bytes)}));
}

bool UserDefaults::remove(std::string_view key)
{
    std::lock_guard lock(mutex_);
    nlohmann::json members = file_.contents();
    if (members.erase(std::string(key)) == 0)
        return true;
    return file_.write(members);
}

bool UserDefaults::clear()
{
    std::lock_guard lock(mutex_);
    if (file_.contents().empty() && !file_.isBroken())
        return true;
    return file_.write(nlohmann::json::object());
}

} // namespace zevrin
