/*
 * Pins down the JSON form of a saved drawing and the ways reading or writing it fails. The helpers
 * build one drawing in memory and one small document as text, and the tests encode, decode or
 * spoil these and compare the outcome. A missing key or wrong type is refused as damage, whereas
 * an array with an unexpected count of numbers loads and falls back later. Newer versions,
 * oversized files and values that cannot be written have failure kinds of their own.
 */
#include "Core/Ink/DrawingFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace zevrin;
using Kind = DrawingFile::Failure::Kind;

namespace {

InkStrokePtr twoPointHighlight()
{
    auto stroke =
        std::make_shared<InkStroke>(RGBA(1, 0, 0, 0.5), 12, StrokeKind::highlighter, true);
    stroke->flatEnds = true;
    // setPoints stores the pressures 0.25 and 1 unchanged, so the encoded text can be compared
    // exactly; append would smooth the second one on a pressure stroke.
    stroke->setPoints({{{1.5, 2}, 0.25}, {{3, 4}, 1}});
    return stroke;
}

DrawingFile sampleDocument()
{
    // The page standardizes its frame, so the negative width is stored as [80, 50, 20, 30].
    DrawingFile::Page page(
        Rect(100, 50, -20, 30), {DrawingFile::Stroke(*twoPointHighlight())},
        {DrawingFile::Text("Hi \"there\" \u00E9", {5, 6}, RGBA(0, 0, 1, 1), 18, false)});
    return DrawingFile({page});
}

// The failure a decode gives, or nothing when it reads.
std::optional<Kind> decodeFailure(const std::string& json)
{
    // Only DrawingFile::Failure is caught; any other exception escapes and fails the calling test.
    // Each refusal that passes through here must also carry a description.
    try {
        DrawingFile::decode(json);
        return std::nullopt;
    } catch (const DrawingFile::Failure& failure) {
        EXPECT_FALSE(failure.description().empty());
        return failure.kind();
    }
}

// Whole numbers stand where the writer puts 1.0 or 3.0, so the reader must accept both. Tests
// replace exact substrings of these two constants, so spelling and key order matter.
const std::string strokeJson =
    R"({"color":[1,0,0,1],"flatEnds":false,"highlighter":false,"points":[1,2,0.5],)"
    R"("polyline":false,"pressure":false,"width":3})";
const std::string textJson = R"({"color":[0,0,0,1],"size":12,"step":true,"text":"7","x":1,"y":2})";

// The version is spliced in as raw JSON text rather than as a number, which lets a caller pass a
// quoted string, null or 1.0.
std::string document(const std::string& stroke = strokeJson, const std::string& text = textJson,
                     const std::string& version = "1")
{
    return R"({"pages":[{"frame":[0,0,10,10],"strokes":[)" + stroke + R"(],"texts":[)" + text +
           R"(]}],"version":)" + version + "}";
}

} // namespace

TEST(DrawingFile, WritesTheExactForm)
{
    // Keys come out in alphabetical order without spaces, and whole doubles keep a .0 while the
    // version stays an integer. The accented letter needs an ordinary literal, because a raw one
    // does not process escapes.
    EXPECT_EQ(sampleDocument().encoded(),
              R"({"pages":[{"frame":[80.0,50.0,20.0,30.0],"strokes":[{"color":[1.0,0.0,0.0,0.5],)"
              R"("flatEnds":true,"highlighter":true,"points":[1.5,2.0,0.25,3.0,4.0,1.0],)"
              R"("polyline":false,"pressure":true,"width":12.0}],"texts":[{"color":[0.0,0.0,)"
              R"(1.0,1.0],"size":18.0,"step":false,"text":"Hi \"there\" )"
              "\u00E9"
              R"(","x":5.0,"y":6.0}]}],"version":1})");
    EXPECT_EQ(DrawingFile().encoded(), R"({"pages":[],"version":1})");
}

TEST(DrawingFile, RoundTripsExactlyAndStably)
{
    DrawingFile file = sampleDocument();
    // Six numbers make two points. 1/3, the smallest subnormal and the largest double each need
    // enough digits in the text to come back as the same value, since the comparison below is
    // exact.
    file.pages[0].strokes[0].points = {0.1,
                                       1.0 / 3,
                                       1e-300,
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::max(),
                                       -123456.789};
    file.pages.push_back(DrawingFile::Page(Rect(-1440, 0, 1440, 900), {}, {}));
    const std::string bytes = file.encoded();
    EXPECT_EQ(file.encoded(), bytes);
    const DrawingFile read = DrawingFile::decode(bytes);
    EXPECT_EQ(read, file);
    EXPECT_EQ(read.encoded(), bytes);
}

TEST(DrawingFile, Emptiness)
{
    EXPECT_TRUE(DrawingFile().isEmpty());
    EXPECT_TRUE(DrawingFile({DrawingFile::Page(Rect(0, 0, 10, 10), {}, {}),
                             DrawingFile::Page(Rect(10, 0, 10, 10), {}, {})})
                    .isEmpty());
    EXPECT_FALSE(sampleDocument().isEmpty());
    DrawingFile::Page textOnly(Rect(), {}, {DrawingFile::Text("a", {}, RGBA(), 12, false)});
    EXPECT_FALSE(textOnly.isEmpty());
    EXPECT_FALSE(DrawingFile({DrawingFile::Page(), textOnly}).isEmpty());
}

TEST(DrawingFile, StrokesComeBackScaled)
{
    // The factor scales positions and width but not pressure: width 12 becomes 6, and the point
    // (3, 4) becomes (1.5, 2) with its pressure still 1.
    const auto stroke = DrawingFile::Stroke(*twoPointHighlight()).makeStroke(0.5);
    EXPECT_EQ(stroke->color, RGBA(1, 0, 0, 0.5));
    EXPECT_EQ(stroke->width, 6);
    EXPECT_EQ(stroke->kind, StrokeKind::highlighter);
    EXPECT_TRUE(stroke->usesPressure());
    EXPECT_FALSE(stroke->isPolyline);
    EXPECT_TRUE(stroke->flatEnds);
    EXPECT_EQ(stroke->points(), (std::vector<InkPoint>{{{0.75, 1}, 0.25}, {{1.5, 2}, 1}}));
    EXPECT_EQ(stroke->pointBounds(), Rect(0.75, 1, 0.75, 1));

    DrawingFile::Stroke stored;
    stored.width = 4;
    stored.polyline = true;
    stored.color = {0.2, 0.4, 0.6};
    // Points are read in threes, so seven numbers give two points and the trailing 9 is dropped.
    // With only two numbers, below, no point is made.
    stored.points = {1, 2, 0.5, 3, 4, 0.75, 9};
    const auto seven = stored.makeStroke(1);
    EXPECT_EQ(seven->points(), (std::vector<InkPoint>{{{1, 2}, 0.5}, {{3, 4}, 0.75}}));
    EXPECT_EQ(seven->color, RGBA(0, 0, 0, 1));
    EXPECT_EQ(seven->kind, StrokeKind::pen);
    EXPECT_TRUE(seven->isPolyline);
    stored.points = {1, 2};
    EXPECT_TRUE(stored.makeStroke(1)->points().empty());
    EXPECT_TRUE(stored.makeStroke(1)->pointBounds().isNull());
}

TEST(DrawingFile, MalformedCountsReadWithoutComplaint)
{
    // Three numbers in a frame or a colour pass decoding; rect() then gives the zero rectangle,
    // which is not null, and rgba() gives opaque black.
    const DrawingFile file = DrawingFile::decode(
        R"({"pages":[{"frame":[1,2,3],"strokes":[],"texts":[{"color":[1,1,1],"size":12,)"
        R"("step":false,"text":"x","x":1,"y":2}]}],"version":1})");
    EXPECT_EQ(file.pages[0].rect(), Rect::zero());
    EXPECT_EQ(file.pages[0].texts[0].rgba(), RGBA(0, 0, 0, 1));
    EXPECT_EQ(DrawingFile::Text("x", {}, RGBA(0.1, 0.2, 0.3, 0.4), 9, true).rgba(),
              RGBA(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(sampleDocument().pages[0].rect(), Rect(80, 50, 20, 30));
}

TEST(DrawingFile, VersionRule)
{
    struct Case
    {
        const char* version;
        std::optional<Kind> failure;
    };
    // Integers up to 1 read, even 0 and -3. 18446744073709551615 is 2^64 - 1, too large for a
    // signed 64-bit integer; it counts as damage instead of wrapping to -1, which would read as an
    // old version. 1.0 is refused because it is not written as an integer.
    for (const Case& c :
         {Case{"1", {}}, Case{"0", {}}, Case{"-3", {}}, Case{"2", Kind::newerVersion},
          Case{"1000", Kind::newerVersion}, Case{"18446744073709551615", Kind::damaged},
          Case{"1.0", Kind::damaged}, Case{"\"1\"", Kind::damaged}, Case{"null", Kind::damaged}}) {
        EXPECT_EQ(decodeFailure(document(strokeJson, textJson, c.version)), c.failure) << c.version;
    }
    EXPECT_EQ(DrawingFile::decode(document(strokeJson, textJson, "0")).version, 0);
    EXPECT_EQ(decodeFailure(R"({"pages":[]})"), Kind::damaged);
}

TEST(DrawingFile, DamagedFilesAreRefusedCleanly)
{
    // The text is taken by value, so the shared constants stay intact. The searched piece must
    // occur in it: find would otherwise return npos, and replace then throws std::out_of_range.
    auto replaced = [](std::string json, const std::string& from, const std::string& to) {
        return json.replace(json.find(from), from.size(), to);
    };
    // The defects are broken syntax, missing keys, wrong types and unreadable values. 1e400 and
    // -1e999 follow the JSON grammar but overflow a double, while NaN and Infinity are not JSON at
    // all.
    const std::string damagedFiles[] = {
        "",
        "not json",
        "[]",
        document() + "x",
        R"({"pages":[{"frame":[0,0,10,10],"strokes":[]}],"version":1})",
        R"({"pages":[{"strokes":[],"texts":[]}],"version":1})",
        R"({"pages":{},"version":1})",
        R"({"pages":[3],"version":1})",
        document(replaced(strokeJson, R"(,"width":3)", "")),
        document(replaced(strokeJson, R"("flatEnds":false,)", "")),
        document(replaced(strokeJson, R"("color":[1,0,0,1],)", "")),
        document(strokeJson, replaced(textJson, R"("step":true,)", "")),
        document(strokeJson, replaced(textJson, R"(,"y":2)", "")),
        document(replaced(strokeJson, R"("highlighter":false)", R"("highlighter":0)")),
        document(replaced(strokeJson, R"("width":3)", R"("width":"3")")),
        document(replaced(strokeJson, R"("points":[1,2,0.5])", R"("points":[1,null,0.5])")),
        document(replaced(strokeJson, R"("points":[1,2,0.5])", R"("points":"1 2 0.5")")),
        document(strokeJson, replaced(textJson, R"("text":"7")", R"("text":7)")),
        document(strokeJson, replaced(textJson, R"("size":12)", R"("size":1e400)")),
        document(replaced(strokeJson, R"("width":3)", R"("width":-1e999)")),
        document(replaced(strokeJson, R"("width":3)", R"("width":NaN)")),
        document(replaced(strokeJson, R"("width":3)", R"("width":Infinity)")),
        document(strokeJson, replaced(textJson, R"("text":"7")", "\"text\":\"\xFF\"")),
    };
    for (const std::string& json : damagedFiles)
        EXPECT_EQ(decodeFailure(json), Kind::damaged) << json;

    // The intact pieces do read, so every refusal above comes from its one defect.
    EXPECT_EQ(decodeFailure(document()), std::nullopt);
}

TEST(DrawingFile, UnknownKeysAreReadAndDropped)
{
    const std::string json = R"({"extra":true,"pages":[{"frame":[0,0,10,10],"note":"hi",)"
                             R"("strokes":[],"texts":[]}],"version":1})";
    const DrawingFile file = DrawingFile::decode(json);
    EXPECT_EQ(file.encoded(), R"({"pages":[{"frame":[0.0,0.0,10.0,10.0],"strokes":[],)"
                              R"("texts":[]}],"version":1})");
}

TEST(DrawingFile, NonFiniteNumbersAreNeverWritten)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        void (*spoil)(DrawingFile&, double);
    };
    // The indices rely on the sample drawing: points[4] is y of the second point, color[3] the
    // alpha and frame[2] the width.
    const Case cases[] = {
        {"point", [](DrawingFile& f, double v) { f.pages[0].strokes[0].points[4] = v; }},
        {"width", [](DrawingFile& f, double v) { f.pages[0].strokes[0].width = v; }},
        {"stroke colour", [](DrawingFile& f, double v) { f.pages[0].strokes[0].color[3] = v; }},
        {"frame", [](DrawingFile& f, double v) { f.pages[0].frame[2] = v; }},
        {"text x", [](DrawingFile& f, double v) { f.pages[0].texts[0].x = v; }},
        {"text size", [](DrawingFile& f, double v) { f.pages[0].texts[0].size = v; }},
        {"text colour", [](DrawingFile& f, double v) { f.pages[0].texts[0].color[0] = v; }},
    };
    for (const Case& c : cases) {
        for (double bad : {nan, inf, -inf}) {
            // A fresh sample for each value keeps an earlier bad number from causing the failure.
            DrawingFile file = sampleDocument();
            c.spoil(file, bad);
            try {
                const std::string bytes = file.encoded();
                ADD_FAILURE() << c.name << " written as " << bytes;
            } catch (const DrawingFile::Failure& failure) {
                EXPECT_EQ(failure.kind(), Kind::unencodable) << c.name;
            }
        }
    }

    // A page made from the null rectangle has no finite frame either.
    EXPECT_THROW(DrawingFile({DrawingFile::Page(Rect::null(), {}, {})}).encoded(),
                 DrawingFile::Failure);
    // Text that is not UTF-8 cannot be written as JSON.
    DrawingFile file = sampleDocument();
    // 0xC3 opens a two-byte UTF-8 sequence that the end of the string cuts short.
    file.pages[0].texts[0].text = "bad \xC3";
    EXPECT_THROW(file.encoded(), DrawingFile::Failure);
}

// Files far above anything drawn on a screen are refused before they are built; at the
// bounds they still read.
TEST(DrawingFile, FilesFarAboveAnyDrawingAreRefused)
{
    // One stroke of `count` points, all numbers zero.
    auto stroke = [](std::size_t count) {
        std::string points;
        // Single zeros cost six bytes a point, which keeps the documents small: too many bytes
        // would give tooLarge as well and hide which limit was hit.
        for (std::size_t n = 0; n < count * 3; ++n)
            points += n == 0 ? "0" : ",0";
        return R"({"color":[1,0,0,1],"flatEnds":false,"highlighter":false,"points":[)" + points +
               R"(],"polyline":false,"pressure":false,"width":3})";
    };
    auto strokes = [&](std::size_t n, std::size_t count) {
        const std::string one = stroke(count);
        std::string list = one;
        for (std::size_t i = 1; i < n; ++i)
            list += "," + one;
        return list;
    };
    auto text = [](std::size_t bytes) {
        return R"({"color":[0,0,0,1],"size":12,"step":false,"text":")" + std::string(bytes, 'a') +
               R"(","x":1,"y":2})";
    };
    const std::size_t perStroke = DrawingFile::maxStrokePoints;
    // This many full strokes reach maxPoints exactly only if maxStrokePoints divides it; the extra
    // one-point stroke then goes one point over.
    const std::size_t strokesAtBound = DrawingFile::maxPoints / perStroke;
    struct Case
    {
        const char* name;
        std::string json;
        std::optional<Kind> failure;
    };
    // JSON allows spaces after the value, so in the last case nothing but the length can be the
    // reason for the refusal.
    const Case cases[] = {
        {"longest stroke", document(stroke(perStroke)), std::nullopt},
        {"longer stroke", document(stroke(perStroke + 1)), Kind::tooLarge},
        {"more points", document(strokes(strokesAtBound, perStroke) + "," + stroke(1)),
         Kind::tooLarge},
        {"longest text", document(strokeJson, text(DrawingFile::maxTextBytes)), std::nullopt},
        {"longer text", document(strokeJson, text(DrawingFile::maxTextBytes + 1)), Kind::tooLarge},
        {"more bytes", document() + std::string(DrawingFile::maxFileBytes, ' '), Kind::tooLarge},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeFailure(c.json), c.failure) << c.name;
}
