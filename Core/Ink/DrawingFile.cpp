#include "Core/Ink/DrawingFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zevrin {

using Json = nlohmann::json;

DrawingFile::Failure::Failure(Kind kind, std::string detail)
    : kind_(kind), detail_(std::move(detail)), message_(description())
{
    if (!detail_.empty())
        message_ += " (" + detail_ + ")";
}

std::string DrawingFile::Failure::description() const
{
    switch (kind_) {
    case Kind::unencodable:
        return "The drawing holds a value that can't be written to a file.";
    case Kind::damaged:
        return "The file couldn't be opened because it isn't in the correct format.";
    case Kind::newerVersion:
        return "The file was saved by a newer version of Zevrin and can't be opened.";
    }
    return {};
}

namespace {

using Kind = DrawingFile::Failure::Kind;

std::vector<double> components(RGBA c)
{
    return {c.r, c.g, c.b, c.a};
}

RGBA colorOrBlack(const std::vector<double>& c)
{
    return c.size() == 4 ? RGBA(c[0], c[1], c[2], c[3]) : RGBA(0, 0, 0, 1);
}

// ---- Writing

// Every number passes through here: JSON cannot hold infinity or NaN, and the library would
// quietly write them as null.
Json finite(double value, const std::string& where)
{
    if (!std::isfinite(value))
        throw DrawingFile::Failure(Kind::unencodable, "a number that is not finite at " + where);
    return value;
}

Json numbers(const std::vector<double>& values, const std::string& where)
{
    Json array = Json::array();
    for (double v : values)
        array.push_back(finite(v, where));
    return array;
}

Json strokeJson(const DrawingFile::Stroke& s, const std::string& where)
{
    return Json{{"color", numbers(s.color, where + ".color")},
                {"flatEnds", s.flatEnds},
                {"highlighter", s.highlighter},
                {"points", numbers(s.points, where + ".points")},
                {"polyline", s.polyline},
                {"pressure", s.pressure},
                {"width", finite(s.width, where + ".width")}};
}

Json textJson(const DrawingFile::Text& t, const std::string& where)
{
    return Json{{"color", numbers(t.color, where + ".color")},
                {"size", finite(t.size, where + ".size")},
                {"step", t.step},
                {"text", t.text},
                {"x", finite(t.x, where + ".x")},
                {"y", finite(t.y, where + ".y")}};
}

// ---- Reading

[[noreturn]] void damaged(const std::string& what)
{
    throw DrawingFile::Failure(Kind::damaged, what);
}

const Json& member(const Json& object, const char* key, const std::string& where)
{
    const auto it = object.find(key);
    if (it == object.end())
        damaged("missing \"" + std::string(key) + "\" in " + where);
    return *it;
}

const Json& objectAt(const Json& value, const std::string& where)
{
    if (!value.is_object())
        damaged(where + " is not an object");
    return value;
}

const Json& arrayAt(const Json& value, const std::string& where)
{
    if (!value.is_array())
        damaged(where + " is not an array");
    return value;
}

double readNumber(const Json& value, const std::string& where)
{
    if (!value.is_number())
        damaged(where + " is not a number");
    // The parser already refuses numbers beyond a double's range; the file's own rule is
    // checked here as well so that it does not hang on the parser's behaviour.
    const double number = value.get<double>();
    if (!std::isfinite(number))
        damaged(where + " is out of range");
    return number;
}

bool readBool(const Json& value, const std::string& where)
{
    if (!value.is_boolean())
        damaged(where + " is not true or false");
    return value.get<bool>();
}

std::vector<double> readNumbers(const Json& value, const std::string& where)
{
    std::vector<double> result;
    result.reserve(arrayAt(value, where).size());
    for (std::size_t i = 0; i < value.size(); ++i)
        result.push_back(readNumber(value[i], where + "[" + std::to_string(i) + "]"));
    return result;
}

template <typename T, typename Read>
std::vector<T> readList(const Json& value, const std::string& where, Read read)
{
    std::vector<T> result;
    result.reserve(arrayAt(value, where).size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        result.push_back(read(objectAt(value[i], at), at));
    }
    return result;
}

DrawingFile::Stroke readStroke(const Json& o, const std::string& at)
{
    DrawingFile::Stroke s;
    s.color = readNumbers(member(o, "color", at), at + ".color");
    s.width = readNumber(member(o, "width", at), at + ".width");
    s.highlighter = readBool(member(o, "highlighter", at), at + ".highlighter");
    s.pressure = readBool(member(o, "pressure", at), at + ".pressure");
    s.polyline = readBool(member(o, "polyline", at), at + ".polyline");
    s.flatEnds = readBool(member(o, "flatEnds", at), at + ".flatEnds");
    s.points = readNumbers(member(o, "points", at), at + ".points");
    return s;
}

DrawingFile::Text readText(const Json& o, const std::string& at)
{
    DrawingFile::Text t;
    const Json& text = member(o, "text", at);
    if (!text.is_string())
        damaged(at + ".text is not a string");
    t.text = text.get<std::string>();
    t.x = readNumber(member(o, "x", at), at + ".x");
    t.y = readNumber(member(o, "y", at), at + ".y");
    t.color = readNumbers(member(o, "color", at), at + ".color");
    t.size = readNumber(member(o, "size", at), at + ".size");
    t.step = readBool(member(o, "step", at), at + ".step");
    return t;
}

DrawingFile::Page readPage(const Json& o, const std::string& at)
{
    DrawingFile::Page p;
    p.frame = readNumbers(member(o, "frame", at), at + ".frame");
    p.strokes =
        readList<DrawingFile::Stroke>(member(o, "strokes", at), at + ".strokes", readStroke);
    p.texts = readList<DrawingFile::Text>(member(o, "texts", at), at + ".texts", readText);
    return p;
}

std::int64_t readVersion(const Json& value)
{
    if (!value.is_number_integer())
        damaged("version is not a whole number");
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        damaged("version is out of range");
    return value.get<std::int64_t>();
}

} // namespace

// ---- The model

DrawingFile::Stroke::Stroke(const InkStroke& stroke)
    : color(components(stroke.color)), width(stroke.width),
      highlighter(stroke.kind == StrokeKind::highlighter), pressure(stroke.usesPressure()),
      polyline(stroke.isPolyline), flatEnds(stroke.flatEnds)
{
    points.reserve(stroke.points().size() * 3);
    for (const InkPoint& p : stroke.points()) {
        points.push_back(p.location.x);
        points.push_back(p.location.y);
        points.push_back(p.pressure);
    }
}

InkStrokePtr DrawingFile::Stroke::makeStroke(double scale) const
{
    auto stroke = std::make_shared<InkStroke>(
        colorOrBlack(color), width * scale, highlighter ? StrokeKind::highlighter : StrokeKind::pen,
        pressure);
    stroke->isPolyline = polyline;
    stroke->flatEnds = flatEnds;
    std::vector<InkPoint> loaded;
    loaded.reserve(points.size() / 3);
    for (std::size_t i = 0; i + 3 <= points.size(); i += 3)
        loaded.emplace_back(Point{points[i] * scale, points[i + 1] * scale}, points[i + 2]);
    stroke->setPoints(std::move(loaded));
    return stroke;
}

DrawingFile::Text::Text(std::string textValue, Point origin, RGBA colorValue, double sizeValue,
                        bool stepValue)
    : text(std::move(textValue)), x(origin.x), y(origin.y), color(components(colorValue)),
      size(sizeValue), step(stepValue)
{
}

RGBA DrawingFile::Text::rgba() const
{
    return colorOrBlack(color);
}

DrawingFile::Page::Page(const Rect& frameRect, std::vector<Stroke> strokeList,
                        std::vector<Text> textList)
    : frame{frameRect.minX(), frameRect.minY(), frameRect.width(), frameRect.height()},
      strokes(std::move(strokeList)), texts(std::move(textList))
{
}

Rect DrawingFile::Page::rect() const
{
    return frame.size() == 4 ? Rect(frame[0], frame[1], frame[2], frame[3]) : Rect::zero();
}

bool DrawingFile::isEmpty() const
{
    return std::all_of(pages.begin(), pages.end(), [](const Page& p) { return p.isEmpty(); });
}

std::string DrawingFile::encoded() const
{
    Json pageList = Json::array();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        const std::string at = "pages[" + std::to_string(i) + "]";
        Json strokes = Json::array();
        for (std::size_t k = 0; k < page.strokes.size(); ++k)
            strokes.push_back(
                strokeJson(page.strokes[k], at + ".strokes[" + std::to_string(k) + "]"));
        Json texts = Json::array();
        for (std::size_t k = 0; k < page.texts.size(); ++k)
            texts.push_back(textJson(page.texts[k], at + ".texts[" + std::to_string(k) + "]"));
        pageList.push_back(Json{{"frame", numbers(page.frame, at + ".frame")},
                                {"strokes", std::move(strokes)},
                                {"texts", std::move(texts)}});
    }
    // The library's objects keep their keys sorted, and its compact form has no whitespace.
    const Json document{{"pages", std::move(pageList)}, {"version", version}};
    try {
        return document.dump();
    } catch (const Json::type_error&) {
        // Thrown for a text that is not valid UTF-8.
        throw Failure(Kind::unencodable, "a text that is not valid UTF-8");
    }
}

DrawingFile DrawingFile::decode(std::string_view bytes)
{
    const Json document = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded())
        damaged("not JSON");
    objectAt(document, "the document");

    DrawingFile file;
    file.version = readVersion(member(document, "version", "the document"));
    file.pages = readList<Page>(member(document, "pages", "the document"), "pages", readPage);
    if (file.version > currentVersion)
        throw Failure(Kind::newerVersion, "version " + std::to_string(file.version));
    return file;
}

} // namespace zevrin
