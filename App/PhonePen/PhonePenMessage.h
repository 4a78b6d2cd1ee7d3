#pragma once
// What a phone sends: pointer events as JSON objects (one per WebSocket message, or an array of
// them in a posted batch) and the query of a picture request. Decoding is kept apart from the
// server so that it can be tested and fuzzed on its own.
//
// The JSON comes from the network: a text nested deeper than `maxDepth` is refused before it is
// parsed, so a hostile message cannot make the parser or the value's destruction recurse without
// end. A message that is not an object, lacks what it needs or has the wrong types is nothing.

#include "Core/Ink/RemoteInput.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace zevrin::PhonePenMessage {

// A batch is an array of flat objects: two levels; a little room beyond that.
inline constexpr int maxDepth = 8;
inline constexpr RGBA defaultColor = RGBA::hex(0xE81123, 1);

struct Command
{
    enum class Kind { input, undo, clear };
    Kind kind = Kind::input;
    RemoteInput input;

    friend bool operator==(const Command&, const Command&) = default;
};

// The JSON value of `text`; none when it is not JSON or nests deeper than `maxDepth`.
std::optional<nlohmann::json> parse(std::string_view text);

// The command of one message object; none for anything else.
std::optional<Command> command(const nlohmann::json& message);
// One WebSocket text message.
std::optional<Command> single(std::string_view text);
// A posted batch: the commands of the array's objects in order; none but an array counts.
std::vector<Command> batch(std::string_view body);

// "#" and six hexadecimal digits, spaces and tabs around allowed.
std::optional<RGBA> color(const std::optional<QString>& text);

// A picture request's area, in fractions of the display, and the picture's largest width.
struct PictureRequest
{
    double x = 0;
    double y = 0;
    double w = 1;
    double h = 1;
    int maxWidth = 1280;

    friend bool operator==(const PictureRequest&, const PictureRequest&) = default;
};
PictureRequest pictureRequest(const QString& query);

} // namespace zevrin::PhonePenMessage
