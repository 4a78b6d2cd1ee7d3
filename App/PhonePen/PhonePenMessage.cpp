/*
 * Turns a phone's JSON text into drawing commands, and the query of a picture request into a
 * bounded area and width. Text goes through `parse`, which measures the nesting before the JSON
 * parser runs, and then through `command`, which maps one object to one command. `single` hands
 * over the parsed value itself, `batch` each element of an array. Input that cannot be used ends
 * as an empty optional or a skipped element. Nothing is kept between calls.
 */
#include "PhonePen/PhonePenMessage.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace zevrin::PhonePenMessage {

namespace {

// Whether `text` nests arrays and objects no deeper than `limit` (brackets inside strings do
// not count). Unbalanced text is left for the parser to refuse.
bool shallow(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // A backslash shields just the one character after it: in "a\"[" the second quote does
            // not end the string, so the bracket is still text and is not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 8 the eighth open bracket passes and the ninth ends the scan.
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::optional<double> number(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    // Integers and fractions both count as numbers, but the string "1" does not; there is no
    // conversion between types.
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

std::optional<QString> text(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    // `get_ref` throws when the value is of another type, so the `is_string` check has to come
    // first.
    return QString::fromStdString(it->get_ref<const std::string&>());
}

// At or below 0 gives 0, above 1 gives 1; not a number gives 0.
double unit(double value)
{
    // Every comparison with NaN is false, so the negated form catches it; `value <= 0` would let
    // NaN through to `std::min`, which would return it.
    if (!(value > 0))
        return 0;
    return std::min(value, 1.0);
}

} // namespace

std::optional<nlohmann::json> parse(std::string_view text)
{
    if (!shallow(text, maxDepth))
        return std::nullopt;
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next check turns into none.
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Command> command(const nlohmann::json& message)
{
    if (!message.is_object() || message.empty())
        return std::nullopt;
    const std::optional<QString> kind = text(message, "t");
    if (!kind)
        return std::nullopt;
    // Undo and clear return before the coordinates are read, so "t" is the only key they need.
    if (*kind == u"undo")
        return Command{Command::Kind::undo, {}};
    if (*kind == u"clear")
        return Command{Command::Kind::clear, {}};
    RemoteInput input;
    if (*kind == u"d")
        input.phase = RemoteInput::Phase::down;
    else if (*kind == u"m")
        input.phase = RemoteInput::Phase::move;
    else if (*kind == u"u")
        input.phase = RemoteInput::Phase::up;
    else
        return std::nullopt;
    // A pointer event without a numeric "x" and "y" is dropped whole; the keys read after these
    // have fallbacks instead.
    const std::optional<double> x = number(message, "x");
    const std::optional<double> y = number(message, "y");
    if (!x || !y)
        return std::nullopt;
    input.x = unit(*x);
    input.y = unit(*y);
    input.pressure = number(message, "p").value_or(0.5);
    const QString tool = text(message, "tool").value_or(QString());
    // A missing or unknown tool name falls through to the pen, so the event still counts.
    input.tool = tool == u"hl"       ? RemoteInput::Tool::hl
                 : tool == u"laser"  ? RemoteInput::Tool::laser
                 : tool == u"eraser" ? RemoteInput::Tool::eraser
                                     : RemoteInput::Tool::pen;
    input.color = color(text(message, "c")).value_or(defaultColor);
    const double size = number(message, "s").value_or(4);
    // `std::clamp` would hand NaN back unchanged, hence the test before it. A size of 100 becomes
    // 40 and 0.2 becomes 1.
    input.size = std::isnan(size) ? 4 : std::clamp(size, 1.0, 40.0);
    return Command{Command::Kind::input, input};
}

std::optional<Command> single(std::string_view text)
{
    const std::optional<nlohmann::json> value = parse(text);
    if (!value)
        return std::nullopt;
    return command(*value);
}

std::vector<Command> batch(std::string_view body)
{
    std::vector<Command> commands;
    const std::optional<nlohmann::json> value = parse(body);
    if (!value || !value->is_array())
        return commands;
    // An unusable element is skipped without ending the batch: three elements with a bad one in
    // the middle give two commands, still in order.
    for (const nlohmann::json& element : *value)
        if (std::optional<Command> one = command(element))
            commands.push_back(*one);
    return commands;
}

std::optional<RGBA> color(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    // A view is trimmed here, not a copy; it stays valid because `value` outlives it.
    QStringView text(*value);
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    if (text.size() != 7 || text.front() != u'#')
        return std::nullopt;
    std::uint32_t rgb = 0;
    for (const QChar c : text.mid(1)) {
        // `QChar::isDigit` also accepts digits of other scripts, and subtracting '0' from those
        // would give nonsense, so only codes below 128 pass.
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - u'0'
                          : (c >= u'a' && c <= u'f')       ? c.unicode() - u'a' + 10
                          : (c >= u'A' && c <= u'F')       ? c.unicode() - u'A' + 10
                                                           : -1;
        if (digit < 0)
            return std::nullopt;
        // For "#E81123" the first two digits give 14 * 16 + 8 = 232, which is 0xE8. Six digits
        // fill 24 bits, so the sum cannot overflow.
        rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
    }
    return RGBA::hex(rgb, 1);
}

PictureRequest pictureRequest(const QString& query)
{
    std::map<QString, double> values;
    for (const QString& piece : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        // Skips "x", "=5" and "x=": both a key and a value are needed.
        if (equals <= 0 || equals == piece.size() - 1)
            continue;
        const QString key = piece.left(equals);
        // The first usable value of a key wins. Unusable ones are never stored, so "x=abc&x=0.5"
        // still gives 0.5.
        if (values.count(key))
            continue;
        bool ok = false;
        const double value = piece.mid(equals + 1).toDouble(&ok);
        if (ok && std::isfinite(value))
            values.emplace(key, value);
    }
    const auto value = [&](const char* key) -> std::optional<double> {
        const auto it = values.find(QString::fromLatin1(key));
        return it == values.end() ? std::nullopt : std::optional<double>(it->second);
    };
    PictureRequest request;
    request.x = std::clamp(value("x").value_or(0.0), 0.0, 1.0);
    request.y = std::clamp(value("y").value_or(0.0), 0.0, 1.0);
    // The distance to the right edge is applied last and so beats the minimum of 0.02: x = 0.25
    // with w = 0.9 gives 0.75, and x = 0.99 leaves 0.01.
    request.w = std::min(std::max(value("w").value_or(1 - request.x), 0.02), 1 - request.x);
    request.h = std::min(std::max(value("h").value_or(1 - request.y), 0.02), 1 - request.y);
    // Clamping comes before the cast, since converting a double that is out of the range of int is
    // undefined.
    request.maxWidth = static_cast<int>(std::clamp(value("mw").value_or(1280.0), 320.0, 2048.0));
    return request;
}

} // namespace zevrin::PhonePenMessage
