/*
 * Converts between the typed SettingsValue and the JSON kept in the settings file, and reads one
 * type as another for callers that accept a conversion. `decode` goes from JSON to a value and
 * `encode` goes back; both depend on the same two special forms, the object that stands for byte
 * data and the mark for a non-finite number, so a change to either form must be made for both
 * directions. `plainBool` and `plainInteger` work on values already decoded and cannot report
 * failure, only fall back to false or 0.
 */
#include "Platform/Settings/SettingsValue.h"

#include <cmath>
#include <limits>

namespace zevrin::SettingsValues {

namespace {

// Part of the file format: under another name, data already saved would read back as a dictionary.
constexpr const char* dataMember = "$data";

bool validUtf8(const nlohmann::json& j)
{
    // A strict dump throws on invalid UTF-8, in nested texts and member names too. Only that
    // outcome matters, so the text it builds is dropped.
    try {
        (void)j.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

bool looksLikeData(const nlohmann::json& j)
{
    // `contains` has to come before operator[], which on a const object is undefined for a missing
    // member. A second member or a value that is not text, as in {"$data": 5}, leaves an ordinary
    // dictionary.
    return j.is_object() && j.size() == 1 && j.contains(dataMember) && j[dataMember].is_string();
}

bool isSpace(char c)
{
    // Unlike std::isspace, this ignores the locale and accepts negative char values, which the
    // bytes of UTF-8 text can be.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::int64_t clampedTruncation(double v)
{
    constexpr double low = -9223372036854775808.0; // -2^63, exact in a double
    if (v <= low)
        return std::numeric_limits<std::int64_t>::min();
    // The bound is 2^63 because the largest int64, 2^63 - 1, has no exact double. Casting a number
    // outside the range is undefined, so both ends return before the cast; within it, -2.9 becomes
    // -2.
    if (v >= -low)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(v);
}

// Leading white space, an optional sign, then decimal digits; 0 when there are none. Out of
// range saturates.
std::int64_t integerFromText(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t result = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, so the product cannot overflow. With result at
        // 922337203685477580, a digit 7 gives exactly the maximum and passes, while an 8
        // saturates.
        if (result > (limit - digit) / 10)
            return negative ? std::numeric_limits<std::int64_t>::min() : limit;
        result = result * 10 + digit;
    }
    return negative ? -result : result;
}

// Leading white space, an optional sign and zeros; then Y, y, T, t or a digit 1-9 mean true.
bool boolFromText(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i == text.size())
        return false;
    // The first character after the zeros decides alone: " +01" is true by its 1, "0.5" is false
    // by its point, and "NO" is false by its N.
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

} // namespace

bool isDamaged(const nlohmann::json& stored)
{
    if (stored.is_number_float())
        return !std::isfinite(stored.get<double>());
    if (stored.is_string())
        return stored.get_ref<const std::string&>() == damagedNumber;
    // One bad element condemns the whole structure, at any depth: {"a": [1, mark]} is damaged.
    // Iterating an object yields its values, so member names are not compared with the mark.
    if (stored.is_structured()) {
        for (const auto& element : stored)
            if (isDamaged(element))
                return true;
    }
    return false;
}

std::optional<SettingsValue> decode(const nlohmann::json& stored)
{
    switch (stored.type()) {
    case nlohmann::json::value_t::boolean:
        return SettingsValue(stored.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return SettingsValue(stored.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
        const auto u = stored.get<std::uint64_t>();
        // The JSON parser stores integers without a minus sign as unsigned, so an ordinary 42 from
        // the file comes this way and must become the signed type. From 2^63 on it no longer fits
        // and becomes a real, possibly rounded.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return SettingsValue(static_cast<std::int64_t>(u));
        return SettingsValue(static_cast<double>(u));
    }
    case nlohmann::json::value_t::number_float: {
        const double v = stored.get<double>();
        if (!std::isfinite(v))
            return std::nullopt;
        return SettingsValue(v);
    }
    case nlohmann::json::value_t::string:
        if (isDamaged(stored))
            return std::nullopt;
        return SettingsValue(stored.get<std::string>());
    case nlohmann::json::value_t::array:
        if (isDamaged(stored))
            return std::nullopt;
        return SettingsValue(SettingsArray{stored});
    case nlohmann::json::value_t::object: {
        // Has to precede the dictionary case, which would accept the same object. {"$data":
        // "AQI="} gives the bytes 1 and 2; malformed Base64 gives none, not a dictionary.
        if (looksLikeData(stored)) {
            const auto text = stored[dataMember].get<std::string>();
            auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            return SettingsValue(SettingsData{*decoded});
        }
        if (isDamaged(stored))
            return std::nullopt;
        return SettingsValue(SettingsDictionary{stored});
    }
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        break;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> encode(const SettingsValue& value)
{
    nlohmann::json out;
    if (const auto* b = std::get_if<bool>(&value))
        out = *b;
    else if (const auto* i = std::get_if<std::int64_t>(&value))
        out = *i;
    else if (const auto* d = std::get_if<double>(&value))
        out = *d;
    else if (const auto* s = std::get_if<std::string>(&value))
        out = *s;
    else if (const auto* a = std::get_if<SettingsArray>(&value)) {
        if (!a->items.is_array())
            return std::nullopt;
        out = a->items;
    } else if (const auto* o = std::get_if<SettingsDictionary>(&value)) {
        // `items` is a public field that can hold any JSON, so its kind is checked here. A
        // dictionary shaped like data is refused because `decode` would return bytes for it.
        if (!o->items.is_object() || looksLikeData(o->items))
            return std::nullopt;
        out = o->items;
    } else if (const auto* data = std::get_if<SettingsData>(&value)) {
        out = nlohmann::json::object();
        out[dataMember] = data->bytes.toBase64().toStdString();
    }
    // Checks the finished JSON, so one test covers plain and nested values. A text equal to the
    // mark is refused too, as it would read back as missing.
    if (isDamaged(out) || !validUtf8(out))
        return std::nullopt;
    return out;
}

bool plainBool(const SettingsValue& value)
{
    if (const auto* b = std::get_if<bool>(&value))
        return *b;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i != 0;
    // 0.5 is true here, although `plainInteger` truncates it to 0.
    if (const auto* d = std::get_if<double>(&value))
        return *d != 0;
    if (const auto* s = std::get_if<std::string>(&value))
        return boolFromText(*s);
    return false;
}

std::int64_t plainInteger(const SettingsValue& value)
{
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return clampedTruncation(*d);
    if (const auto* s = std::get_if<std::string>(&value))
        return integerFromText(*s);
    return 0;
}

} // namespace zevrin::SettingsValues
