/*
 * Converts stored values to plain C++ types and back, so that callers handle neither the value
 * variant nor JSON. The reads answer none for a type that does not fit, and an array is taken
 * whole or not at all. The array and byte writes build the same shapes that the matching reads
 * accept.
 */
#include "Platform/Settings/SettingKey.h"

namespace zevrin {

namespace SettingReads {

std::optional<double> number(const SettingsValue& value)
{
    // A stored integer 3 reads as 3.0; beyond 2^53 the nearest double is returned, which may
    // differ from the integer.
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    return std::nullopt;
}

std::optional<bool> plainBool(const SettingsValue& value)
{
    return SettingsValues::plainBool(value);
}

std::optional<std::int64_t> plainInteger(const SettingsValue& value)
{
    return SettingsValues::plainInteger(value);
}

std::optional<std::vector<double>> numbers(const SettingsValue& value, std::size_t count)
{
    const auto* array = std::get_if<SettingsArray>(&value);
    // With a count of 4, a stored [1, 2, 3] gives none rather than a short list that a caller
    // might index past.
    if (array == nullptr || !array->items.is_array() || array->items.size() != count)
        return std::nullopt;
    std::vector<double> out;
    out.reserve(count);
    for (const auto& item : array->items) {
        if (!item.is_number())
            return std::nullopt;
        out.push_back(item.get<double>());
    }
    return out;
}

std::optional<std::vector<std::string>> texts(const SettingsValue& value)
{
    const auto* array = std::get_if<SettingsArray>(&value);
    // An empty array passes and gives an empty list, which differs from none, the answer for a
    // wrong type.
    if (array == nullptr || !array->items.is_array())
        return std::nullopt;
    std::vector<std::string> out;
    out.reserve(array->items.size());
    for (const auto& item : array->items) {
        if (!item.is_string())
            return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::optional<std::string> bytes(const SettingsValue& value)
{
    if (const auto* data = std::get_if<SettingsData>(&value))
        return data->bytes.toStdString();
    return std::nullopt;
}

} // namespace SettingReads

namespace SettingWrites {

SettingsValue numbers(const std::vector<double>& values)
{
    return SettingsArray{nlohmann::json(values)};
}

SettingsValue texts(const std::vector<std::string>& values)
{
    return SettingsArray{nlohmann::json(values)};
}

// The bytes travel with their length, so zero bytes survive the trip.
SettingsValue bytes(const std::string& bytes)
{
    return SettingsData{QByteArray::fromStdString(bytes)};
}

} // namespace SettingWrites

} // namespace zevrin
