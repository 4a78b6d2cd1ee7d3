/*
 * Converts drawings between live ink strokes, a plain model of numbers and strings, and JSON text.
 * Saving flattens each stroke into the model, and encoded() turns the pages into JSON, refusing
 * values that JSON can't hold. Loading runs the other way: decode() checks the byte count, parses,
 * reads the pages through the small reader functions and then checks the version and the total
 * point count; makeStroke() rebuilds live strokes afterwards. Problems found on either path are
 * reported as a Failure whose kind selects the message and whose detail says what was wrong.
 */
#include "Core/Ink/DrawingFile.h"

#include "Core/Json/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zevrin {

using Json = nlohmann::json;

// The message starts as the description, which reads kind_, so kind_ must be declared before
// message_ in the class. The body uses detail_ because the parameter has been moved from.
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
    case Kind::tooLarge:
        return "The drawing is too large to open.";
    }
    return {};
}

namespace {

using Kind = DrawingFile::Failure::Kind;

std::vector<double> components(RGBA c)
{
    return {c.r, c.g, c.b, c.a};
}

// A colour with any other number of components than four falls back to opaque black instead of
// failing the load.
RGBA colorOrBlack(const std::vector<double>& c)
{
    return c.size() == 4 ? RGBA(c[0], c[1], c[2], c[3]) : RGBA(0, 0, 0, 1);
}

// ---- Writing

// Every number passes through here: JSON cannot hold infinity or NaN, and the library would
// quietly write them as null.
Json finite(double value, const std::string& where)
{
    // The position travels with the value so that the error can name the exact field, for example
    // pages[0].strokes[2].width.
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

// Keys and value types must match what readStroke asks for, since the two are kept in step only by
// hand.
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

DrawingFile::Stroke readStroke(const JsonReader& o)
{
    DrawingFile::Stroke s;
    s.color = o.member("color").numbers();
    s.width = o.member("width").number();
    s.highlighter = o.member("highlighter").boolean();
    s.pressure = o.member("pressure").boolean();
    s.polyline = o.member("polyline").boolean();
    s.flatEnds = o.member("flatEnds").boolean();
    // Points are stored flat, three numbers each, so the size divided by 3 is the point count that
    // the limit applies to.
    const JsonReader points = o.member("points");
    // Counted before the numbers are copied out.
    if (points.size() / 3 > DrawingFile::maxStrokePoints)
        throw DrawingFile::Failure(Kind::tooLarge,
                                   "a stroke of " + std::to_string(points.size() / 3) + " points");
    s.points = points.numbers();
    return s;
}

DrawingFile::Text readText(const JsonReader& o)
{
    DrawingFile::Text t;
    t.text = o.member("text").string();
    // The limit counts UTF-8 bytes, not characters, so text outside ASCII reaches it with fewer
    // characters.
    if (t.text.size() > DrawingFile::maxTextBytes)
        throw DrawingFile::Failure(Kind::tooLarge,
                                   "a text of " + std::to_string(t.text.size()) + " bytes");
    t.x = o.member("x").number();
    t.y = o.member("y").number();
    t.color = o.member("color").numbers();
    t.size = o.member("size").number();
    t.step = o.member("step").boolean();
    return t;
}

DrawingFile::Page readPage(const JsonReader& o)
{
    DrawingFile::Page p;
    p.frame = o.member("frame").numbers();
    p.strokes = o.member("strokes").list(readStroke);
    p.texts = o.member("texts").list(readText);
    return p;
}

} // namespace

// ---- The model

DrawingFile::Stroke::Stroke(const InkStroke& stroke)
    : color(components(stroke.color)), width(stroke.width),
      highlighter(stroke.kind == StrokeKind::highlighter), pressure(stroke.usesPressure()),
      polyline(stroke.isPolyline), flatEnds(stroke.flatEnds)
{
    // Each point becomes x, y, pressure in that order: (1, 2) at pressure 0.5 followed by (3, 4)
    // at pressure 1 gives 1, 2, 0.5, 3, 4, 1. Pressure is written even if the stroke doesn't use
    // it, which keeps the step at three.
    points.reserve(stroke.points().size() * 3);
    for (const InkPoint& p : stroke.points()) {
        points.push_back(p.location.x);
        points.push_back(p.location.y);
        points.push_back(p.pressure);
    }
}

// Scales positions and line width together so that the stroke keeps its proportions; pressure is
// not a length and stays as stored. With scale 2, the values 1, 2, 0.5 become the point (2, 4) at
// pressure 0.5.
InkStrokePtr DrawingFile::Stroke::makeStroke(double scale) const
{
    auto stroke = std::make_shared<InkStroke>(
        colorOrBlack(color), width * scale, highlighter ? StrokeKind::highlighter : StrokeKind::pen,
        pressure);
    stroke->isPolyline = polyline;
    stroke->flatEnds = flatEnds;
    std::vector<InkPoint> loaded;
    loaded.reserve(points.size() / 3);
    // Takes whole triples only: seven numbers give two points and the last number is ignored, so a
    // ragged array is never read past its end.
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

// Storing the minimum corner and absolute size standardises the frame: x 10 with width -4 is saved
// as x 6 with width 4.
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
    // True for a file without pages as well as for one whose pages are all empty.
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
    // Strings are first checked for valid UTF-8 while being dumped, so this error can't name the
    // page or text as the number checks do.
    try {
        return document.dump();
    } catch (const Json::type_error&) {
        // Thrown for a text that is not valid UTF-8.
        throw Failure(Kind::unencodable, "a text that is not valid UTF-8");
    }
}

DrawingFile DrawingFile::decode(std::string_view bytes)
{
    DrawingFile file;
    // Checked before parsing, so an oversized input costs no parsing time or memory.
    if (bytes.size() > maxFileBytes)
        throw Failure(Kind::tooLarge, std::to_string(bytes.size()) + " bytes");
    try {
        const Json document = JsonReader::parse(bytes);
        const JsonReader root(document);
        root.object();
        file.version = root.member("version").wholeNumber();
        file.pages = root.member("pages").list(readPage);
    } catch (const JsonError& e) {
        // Syntax errors and missing or mistyped members surface as JsonError and are reported as
        // damage. The tooLarge failures thrown by readStroke and readText are not converted here
        // and keep their kind.
        throw Failure(Kind::damaged, e.what());
    }
    if (file.version > currentVersion)
        throw Failure(Kind::newerVersion, "version " + std::to_string(file.version));
    // The limit in readStroke covers one stroke at a time; many strokes within it can still add up
    // to too much, so the sum over all pages is checked too.
    std::size_t points = 0;
    for (const Page& page : file.pages) {
        for (const Stroke& stroke : page.strokes)
            points += stroke.points.size() / 3;
    }
    if (points > maxPoints)
        throw Failure(Kind::tooLarge, std::to_string(points) + " points");
    return file;
}

} // namespace zevrin
