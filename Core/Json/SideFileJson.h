#pragma once
// Reading and writing the recording's JSON side files (pointer track, camera track, camera
// look). Reading goes through the strict JsonReader: every key is required, every value must
// have its type and every number must be finite, else the whole file is rejected. Writing: keys
// in the order the caller adds them, compact, and never a null where a number belongs.

#include "Core/Edit/RecEvents.h"
#include "Core/Json/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zevrin::SideFileJson {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

inline OrderedJson areaJson(const RecEvents::Area& a)
{
    OrderedJson j = OrderedJson::object();
    j["w"] = a.w;
    j["h"] = a.h;
    return j;
}

// Parses `text` and hands the document's reader to `read`; nothing when the text is not JSON or
// `read` rejects it. `failure`, when given, receives the reason ("places[2].shape: missing").
template <class Read>
auto decode(std::string_view text, Read&& read, std::string* failure = nullptr)
    -> std::optional<decltype(read(std::declval<const JsonReader&>()))>
{
    try {
        const Json document = JsonReader::parse(text);
        return read(JsonReader(document));
    } catch (const JsonError& e) {
        if (failure != nullptr)
            *failure = e.what();
        return std::nullopt;
    } catch (const Json::exception& e) {
        if (failure != nullptr)
            *failure = e.what();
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
