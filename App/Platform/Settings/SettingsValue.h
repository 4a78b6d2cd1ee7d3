#pragma once
// One stored setting with its type. The settings file is JSON, which knows Booleans, numbers,
// texts, arrays and objects; byte data has no JSON form, so it is written as an object with the
// single member "$data" holding the bytes in Base64. Keeping the types apart matters: a Boolean
// setting that holds the text "NO" must not read as false, and a number must not read as a
// Boolean.
//
// A value that holds a non-finite number anywhere is damaged and reads as missing; such a value
// is never written either. JSON cannot say NaN, so such numbers arrive as tokens a strict
// parser refuses (NaN, Infinity, 1e999); the settings file marks them instead of refusing the
// whole file, so one bad value does not cost the user every other setting.

#include <QByteArray>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zevrin {

// A JSON array of any elements.
struct SettingsArray
{
    nlohmann::json items = nlohmann::json::array();
    friend bool operator==(const SettingsArray&, const SettingsArray&) = default;
};

// A JSON object of any members.
struct SettingsDictionary
{
    nlohmann::json items = nlohmann::json::object();
    friend bool operator==(const SettingsDictionary&, const SettingsDictionary&) = default;
};

struct SettingsData
{
    QByteArray bytes;
    friend bool operator==(const SettingsData&, const SettingsData&) = default;
};

using SettingsValue = std::variant<bool, std::int64_t, double, std::string, SettingsArray,
                                   SettingsDictionary, SettingsData>;

namespace SettingsValues {

// Stands in the parsed file for a number that is not finite. No real setting holds this text.
inline constexpr std::string_view damagedNumber = std::string_view("\0zevrin:non-finite", 18);
static_assert(damagedNumber.back() == 'e');

// True when `stored` holds a non-finite number (or its mark) anywhere.
bool isDamaged(const nlohmann::json& stored);

// The stored value of a JSON member; none for null, damaged data or non-finite numbers.
std::optional<SettingsValue> decode(const nlohmann::json& stored);
// The JSON to store; none when the value cannot be stored faithfully (a non-finite number,
// text that is not UTF-8, a dictionary that would read back as data).
std::optional<nlohmann::json> encode(const SettingsValue& value);

// The reads of the original store that convert between types: a Boolean from a number (not
// zero) or a text ("YES", "true", "1"...), an integer from a Boolean, a real (truncated) or a
// text ("42"). Anything else is false or 0.
bool plainBool(const SettingsValue& value);
std::int64_t plainInteger(const SettingsValue& value);

} // namespace SettingsValues

} // namespace zevrin
