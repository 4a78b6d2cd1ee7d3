#pragma once
// Strict reading and careful writing of the recording's JSON side files (pointer track, camera
// track, camera look). Reading: every key is required, every value must have its type and
// every number must be finite, else the whole file is rejected. Writing: keys in the order the
// caller adds them, compact, and never a null where a number belongs.

#include "Core/Edit/RecEvents.h"
#include "Core/Json/JsonFields.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zevrin::SideFileJson {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Thrown by the readers below; `decode` turns it into "no value".
using Rejected = std::invalid_argument;

inline const Json& member(const Json& object, const char* key)
{
    return jsonfields::requiredMember(object, key);
}

inline double number(const Json& value)
{
    return jsonfields::finiteNumber(value, "value");
}

// A whole number in the range of int; 2.0 counts as 2, 2.5 does not.
inline int integer(const Json& value)
{
    const double v = number(value);
    if (v != std::floor(v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        throw Rejected("not an integer");
    return static_cast<int>(v);
}

inline bool boolean(const Json& value)
{
    if (!value.is_boolean())
        throw Rejected("not a Boolean");
    return value.get<bool>();
}

inline const Json& array(const Json& value)
{
    if (!value.is_array())
        throw Rejected("not an array");
    return value;
}

inline RecEvents::Area area(const Json& value)
{
    return {number(member(value, "w")), number(member(value, "h"))};
}

inline OrderedJson areaJson(const RecEvents::Area& a)
{
    OrderedJson j = OrderedJson::object();
    j["w"] = a.w;
    j["h"] = a.h;
    return j;
}

// Parses `text` and hands the document to `read`; nothing when the text is not JSON or `read`
// rejects it.
template <class Read>
auto decode(std::string_view text, Read&& read) -> std::optional<decltype(read(Json()))>
{
    const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded())
        return std::nullopt;
    try {
        return read(document);
    } catch (const Rejected&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

inline bool allFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The side file of a movie with this ending: the event log's name with ".json" replaced, as in
// "Zevrin_x.pointer.json" beside "Zevrin_x.json".
inline std::string sideFileName(std::string_view forVideo, std::string_view ending)
{
    std::string name = RecEvents::logName(forVideo);
    name.resize(name.size() - std::string_view(".json").size());
    return name.append(ending);
}

// Compact text; names that are not valid UTF-8 are written with replacement characters.
inline std::string compact(const OrderedJson& document)
{
    return document.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

} // namespace zevrin::SideFileJson
