/*
 * Runs small JSON texts through the decoders for drawings, recorded events, pointer tracks, camera
 * tracks, camera looks and zoom segments, and compares the reason given with the exact message
 * expected. The decoders report failure in different ways: an exception with a detail, a string
 * filled in through a pointer, or a JsonError. Small adapters turn them all into an optional
 * string, so one table can hold every case. A second test calls JsonReader directly to pin down
 * its paths, its two whole-number rules and its handling of null.
 */
#include "Core/Json/JsonReader.h"
#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TimedPiece.h"
#include "Core/Ink/DrawingFile.h"
#include "Core/Recording/CameraLook.h"
#include "Core/Recording/CameraTrack.h"
#include "Core/Recording/PointerTrack.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <optional>
#include <string>

using namespace zevrin;

namespace {

// The reason each decoder gives for a file, or none when it reads it.
std::optional<std::string> drawingFailure(const std::string& text)
{
    try {
        DrawingFile::decode(text);
        return std::nullopt;
    } catch (const DrawingFile::Failure& f) {
        // The kind is checked here because the table compares only the detail, so a right message
        // under a wrong kind would otherwise pass.
        EXPECT_EQ(f.kind(), DrawingFile::Failure::Kind::damaged) << text;
        return f.detail();
    }
}

// Builds the adapter for a type whose decode takes the text and a string to fill with the reason.
// Only the truth of decode's result is used, so these rows prove that a text is read, not what was
// read from it.
template <class T> std::function<std::optional<std::string>(const std::string&)> sideFileFailure()
{
    return [](const std::string& text) -> std::optional<std::string> {
        std::string failure;
        if (T::decode(text, &failure))
            return std::nullopt;
        EXPECT_FALSE(failure.empty()) << text;
        return failure;
    };
}

// The text is parsed by nlohmann first and only the conversion is under test, so rows for this
// adapter must be well-formed JSON. The message is the path, a colon and the problem, as in
// "scale: missing".
std::optional<std::string> zoomFailure(const std::string& text)
{
    try {
        nlohmann::json::parse(text).get<ZoomSegment>();
        return std::nullopt;
    } catch (const JsonError& e) {
        return std::string(e.what());
    }
}

// A stroke that decodes. Put in front of a broken one, it moves the failure to index 1, which
// shows that the path counts elements instead of naming the first.
const std::string stroke = R"({"color":[0,0,0,1],"width":2,"highlighter":false,"pressure":false,
    "polyline":false,"flatEnds":false,"points":[1,2,1,3,4,1]})";

} // namespace

// Every decoder refuses damaged input through the one reader, and the reason names the field.
TEST(JsonReader, NamesTheFailingFieldForEveryDecoder)
{
    struct Case
    {
        const char* decoder;
        std::function<std::optional<std::string>(const std::string&)> failure;
        std::string text;
        std::optional<std::string> message; // none: read
    };
    const std::string page = R"({"frame":[0,0,10,10],"strokes":[)" + stroke + R"(],"texts":[]})";
    // A bare member without outer braces, so that it can be spliced between other members; the
    // rows supply the commas around it.
    const std::string area = R"("area":{"w":320,"h":240})";
    // Rows expecting nullopt are controls: they show that the surrounding text is readable, so a
    // neighbouring row fails for its changed field alone. A failure of the root has no path, hence
    // plain "not an object" for [1] but "pages[0]: not an object" one level down. Version 1.0 is
    // refused although its value is whole, because it is written with a fraction.
    const Case cases[] = {
        {"drawing", drawingFailure, R"({"version":1,"pages":[)" + page + "]}", std::nullopt},
        {"drawing", drawingFailure, "{\"version\":1,", "not JSON"},
        {"drawing", drawingFailure, "[1]", "not an object"},
        {"drawing", drawingFailure, R"({"pages":[]})", "version: missing"},
        {"drawing", drawingFailure, R"({"version":1.0,"pages":[]})", "version: not a whole number"},
        {"drawing", drawingFailure, R"({"version":1,"pages":[7]})", "pages[0]: not an object"},
        {"drawing", drawingFailure,
         R"({"version":1,"pages":[{"frame":[0,0,10,10],"texts":[],"strokes":[)" + stroke + "," +
             R"({"color":[0,0,0,1],"width":2,"highlighter":false,"pressure":false,
                 "polyline":false,"flatEnds":false,"points":[1,2,true]}]}]})",
         "pages[0].strokes[1].points[2]: not a number"},
        {"drawing", drawingFailure,
         R"({"version":1,"pages":[{"frame":[0,0,10,10],"strokes":[],"texts":[{"text":5}]}]})",
         "pages[0].texts[0].text: not a string"},
        {"events", sideFileFailure<RecEvents>(),
         R"({"video":"a.mp4",)" + area + R"(,"events":[{"k":"L","t":1,"x":2,"y":3}]})",
         std::nullopt},
        {"events", sideFileFailure<RecEvents>(),
         R"({"video":"a.mp4",)" + area +
             R"(,"events":[{"k":"L","t":1,"x":2,"y":3},{"k":"M","t":2,"x":"4","y":3}]})",
         "events[1].x: not a number"},
        {"events", sideFileFailure<RecEvents>(),
         R"({"video":"a.mp4","area":{"w":320},"events":[]})", "area.h: missing"},
        {"events", sideFileFailure<RecEvents>(),
         R"({"video":"a.mp4",)" + area + R"(,"events":[],"edited":"yes"})",
         "edited: not true or false"},
        {"pointer", sideFileFailure<PointerTrack>(),
         "{" + area +
             R"(,"shapes":[{"png":"%%%","w":1,"h":1,"hotX":0,"hotY":0}],"t":[],"x":[],"y":[],"s":[]})",
         "shapes[0].png: not base64"},
        {"pointer", sideFileFailure<PointerTrack>(),
         "{" + area + R"(,"shapes":[],"t":[0.5],"x":[1],"y":[2],"s":[0.5]})",
         "s[0]: not a whole number"},
        {"camera", sideFileFailure<CameraTrack>(),
         "{" + area + R"(,"places":[{"t":0,"x":0,"y":0,"w":1,"h":1,"shape":99}]})",
         "places[0].shape: not a known shape"},
        {"camera look", sideFileFailure<CameraLook>(),
         R"({"show":true,"custom":1,"x":0,"y":0,"size":1,"shape":0})", "custom: not true or false"},
        {"zoom", zoomFailure, R"({"start":0,"end":1,"scale":2})", std::nullopt},
        {"zoom", zoomFailure, R"({"start":0,"end":1})", "scale: missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.decoder) + ": " + c.text);
        // Comparing optionals catches both mistakes: a damaged text that is read and a good text
        // that is refused.
        EXPECT_EQ(c.failure(c.text), c.message);
    }
}

TEST(JsonReader, PathsAndWholeNumberRules)
{
    const auto document = nlohmann::json::parse(R"({"a":{"b":[1, 2.0, 2.5, 1e300, -3]}})");
    const JsonReader root(document);
    const JsonReader list = root.member("a").member("b");
    EXPECT_EQ(list.path(), "a.b");
    EXPECT_EQ(list[1].path(), "a.b[1]");
    // integer() judges the value, so 2.0 passes as 2, while wholeNumber() also looks at how the
    // number is written.
    EXPECT_EQ(list[1].integer(), 2);
    EXPECT_THROW(list[1].wholeNumber(), JsonError); // written with a fraction
    EXPECT_EQ(list[4].wholeNumber(), -3);
    // Index 2 holds 2.5, which has a fraction. Index 3 holds 1e300, which has none but is far too
    // large for an integer type; both get the same problem text.
    for (std::size_t i : {2u, 3u}) {
        try {
            list[i].integer();
            // Reached only when integer() returns; without it a missing exception would go
            // unnoticed.
            ADD_FAILURE() << i;
        } catch (const JsonError& e) {
            EXPECT_EQ(e.path(), "a.b[" + std::to_string(i) + "]");
            EXPECT_EQ(e.problem(), "not a whole number");
        }
    }
    EXPECT_FALSE(root.optionalMember("missing"));
    // A null left in a file is a value like any other, unless the member says null means unset.
    const auto nulls = nlohmann::json::parse(R"({"n":null})");
    const JsonReader withNull(nulls);
    // Must be an assertion that stops the test, since the next line dereferences the result.
    ASSERT_TRUE(withNull.optionalMember("n"));
    EXPECT_THROW(withNull.optionalMember("n")->number(), JsonError);
    EXPECT_FALSE(withNull.nullableMember("n"));
    EXPECT_FALSE(withNull.nullableMember("missing"));
    // 1e999 is valid JSON grammar but overflows a double, so it is refused while parsing, before a
    // member is asked for.
    EXPECT_THROW(JsonReader::parse("{\"x\": 1e999}"), JsonError);
    // JSON has no way to write infinity, so the writing side refuses it as well.
    EXPECT_THROW(writableNumber(std::numeric_limits<double>::infinity(), "w"), JsonError);
}
