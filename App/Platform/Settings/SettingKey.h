#pragma once
// A stored setting named once: its name in the settings file, its type, the value that answers
// when the key is missing or holds something that does not count, and the rules that turn a
// stored value into that type and back. Each subsystem keeps its keys in one table, so a key's
// name, type and default are written in one place and a reader and a writer cannot disagree.
// The names are the settings file's format: a key is never renamed.
//
// Reading: `read` answers the typed value of a stored one, or none when the stored value does
// not count (another type, the wrong shape); `fallback` answers then. The usual rule
// (`SettingCoding<T>::read`) takes only a value stored with the key's own type; a real number
// also takes an integer. Some keys keep the converting read of the original store
// (`SettingReads::plainBool`, `plainInteger`), under which a number or a text such as "YES"
// counts and a missing key reads as false or 0.
//
// Writing: `write` gives the stored form; none removes the key, so a later read answers the
// fallback rather than an older value.
//
// The JSON shapes stay here: a table's own rules build on `SettingReads` and `SettingWrites`
// and hand their callers plain values.

#include "Platform/Settings/SettingsValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevrin {

namespace SettingReads {

// The value when it was stored with type T (bool, std::int64_t or std::string).
template <class T> std::optional<T> exact(const SettingsValue& value)
{
    if (const auto* typed = std::get_if<T>(&value))
        return *typed;
    return std::nullopt;
}

// An integer or a real.
std::optional<double> number(const SettingsValue& value);
// The original store's conversions (SettingsValues::plainBool, plainInteger): always a value.
std::optional<bool> plainBool(const SettingsValue& value);
std::optional<std::int64_t> plainInteger(const SettingsValue& value);
// An array of exactly `count` numbers.
std::optional<std::vector<double>> numbers(const SettingsValue& value, std::size_t count);
// An array of texts only.
std::optional<std::vector<std::string>> texts(const SettingsValue& value);
// The bytes of stored data.
std::optional<std::string> bytes(const SettingsValue& value);

} // namespace SettingReads

namespace SettingWrites {

SettingsValue numbers(const std::vector<double>& values);
SettingsValue texts(const std::vector<std::string>& values);
SettingsValue bytes(const std::string& bytes);

} // namespace SettingWrites

// The usual rules of the plain types.
template <class T> struct SettingCoding;

template <> struct SettingCoding<bool>
{
    static std::optional<bool> read(const SettingsValue& value)
    {
        return SettingReads::exact<bool>(value);
    }
    static std::optional<SettingsValue> write(const bool& value) { return SettingsValue(value); }
};

template <> struct SettingCoding<std::int64_t>
{
    static std::optional<std::int64_t> read(const SettingsValue& value)
    {
        return SettingReads::exact<std::int64_t>(value);
    }
    static std::optional<SettingsValue> write(const std::int64_t& value)
    {
        return SettingsValue(value);
    }
};

template <> struct SettingCoding<double>
{
    static std::optional<double> read(const SettingsValue& value)
    {
        return SettingReads::number(value);
    }
    static std::optional<SettingsValue> write(const double& value) { return SettingsValue(value); }
};

template <> struct SettingCoding<std::string>
{
    static std::optional<std::string> read(const SettingsValue& value)
    {
        return SettingReads::exact<std::string>(value);
    }
    static std::optional<SettingsValue> write(const std::string& value)
    {
        return SettingsValue(value);
    }
};

template <> struct SettingCoding<std::vector<std::string>>
{
    static std::optional<std::vector<std::string>> read(const SettingsValue& value)
    {
        return SettingReads::texts(value);
    }
    static std::optional<SettingsValue> write(const std::vector<std::string>& value)
    {
        return SettingWrites::texts(value);
    }
};

template <class T> struct SettingKey
{
    using Value = T;
    using Read = std::optional<T> (*)(const SettingsValue&);
    using Write = std::optional<SettingsValue> (*)(const T&);

    std::string_view name;
    T fallback{};
    Read read = &SettingCoding<T>::read;
    Write write = &SettingCoding<T>::write;
};

} // namespace zevrin
