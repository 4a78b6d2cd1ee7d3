/*
 * Pins how the typed preference accessors turn raw stored values into settings. Tests put a value
 * of some type under a key, often of the wrong type, and read it through the accessor, which must
 * return the value or a fixed fallback and never fail. Two kinds of Boolean read are kept apart: a
 * strict one that falls back to true, and a plain converting one that falls back to false. Setters
 * are checked by reading back and by looking at the raw keys. Only the webcam size test writes the
 * settings file by hand.
 */
#include "Foundation/Preferences.h"
#include "Foundation/Brand.h"
#include "Platform/Runtime/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

using zevrin::Point;
using zevrin::RGBA;
using zevrin::SettingsArray;
using zevrin::SettingsData;
using zevrin::SettingsDictionary;
using zevrin::SettingsValue;
using Choice = zevrin::RecorderChoice;
using Kind = zevrin::RecorderChoice::Kind;
using nlohmann::json;
namespace Prefs = zevrin::Preferences;

namespace {

// Every test starts from an empty store of its own.
class Preferences : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // store takes its path, and must outlive the store, which also refers to the clock.
    QTemporaryDir dir;
    zevrin::ManualClock clock;
    zevrin::UserDefaults store{dir.filePath("settings.json"), clock};
};

// Pairs a stored key with the accessor that reads it, so one loop can test them all. The lambdas
// in the table capture nothing, which is what lets them convert to this plain function pointer.
struct BoolAccessor
{
    const char* key;
    bool (*read)(const zevrin::UserDefaults&);
};

// These settings share one rule: true unless a Boolean false is stored. Two keys appear twice
// because two accessors read each of them. The webcam and teleprompter flags are left out, as they
// default to false. A new setting with the same rule belongs here, and is then covered by both the
// empty-store and the wrong-type tests.
const BoolAccessor boolAccessors[] = {
    {"usageStats", Prefs::usageStats},
    {"hideToolbarInRecordings", Prefs::hideToolbarChoice},
    {"hideToolbarInRecordings", Prefs::hideToolbarInRecordings},
    {"smartShapes", Prefs::smartShapes},
    {"smartHighlighter", Prefs::smartHighlighterChoice},
    {"smartHighlighter", Prefs::smartHighlighter},
    {"stickyInk", Prefs::stickyInk},
    {"toolbarVisible", Prefs::toolbarVisible},
    {"firstRun", Prefs::firstRun},
    {"autoUpdate", Prefs::autoUpdate},
    {"holdToDraw", Prefs::holdToDraw},
    {"recMic", [](const zevrin::UserDefaults& s) { return Prefs::recorderChoice(s).microphone; }},
    {"recSystem",
     [](const zevrin::UserDefaults& s) { return Prefs::recorderChoice(s).systemAudio; }},
    {"recClicks", [](const zevrin::UserDefaults& s) { return Prefs::recorderChoice(s).clicks; }},
    {"recKeys", [](const zevrin::UserDefaults& s) { return Prefs::recorderChoice(s).keys; }},
};

// The first palette entry is also the fallback pen colour, so reordering the palette changes the
// default.
const RGBA red = zevrin::Brand::penPalette.front().color;

} // namespace

TEST_F(Preferences, AnEmptyStoreGivesTheDefaults)
{
    for (const auto& accessor : boolAccessors)
        EXPECT_TRUE(accessor.read(store)) << accessor.key;
    // The flags run in the order microphone, system audio, webcam, clicks, keys, prompter, so only
    // webcam and prompter start off. The next check ties a default-constructed choice to the same
    // values.
    EXPECT_EQ(Prefs::recorderChoice(store),
              (Choice{Kind::screen, true, true, false, true, true, false}));
    EXPECT_EQ(Prefs::recorderChoice(store), Choice{});
    EXPECT_EQ(Prefs::penColor(store), red);
    EXPECT_EQ(red, RGBA::hex(0xE81123, 1));
    // These return optionals, so the checks ask that no value is present, not that a position or
    // size is zero.
    EXPECT_FALSE(Prefs::toolbarTopLeft(store));
    EXPECT_FALSE(Prefs::toolbarOrigin(store));
    EXPECT_FALSE(Prefs::webcamSize(store));
}

// Only a stored Boolean counts; any other type reads like a missing value.
TEST_F(Preferences, BoolSettingsReadTrueUnlessABooleanSaysOtherwise)
{
    struct Case
    {
        SettingsValue stored;
        bool expected;
    };
    // The texts and zeros are the telling rows: a converting read would turn "NO" or 0 into false,
    // while here they count as missing and give true.
    const Case cases[] = {
        {SettingsValue(false), false},
        {SettingsValue(true), true},
        {SettingsValue(std::string("NO")), true},
        {SettingsValue(std::string("false")), true},
        {SettingsValue(std::int64_t(0)), true},
        {SettingsValue(0.0), true},
        {SettingsValue(SettingsArray{json::array({false})}), true},
        {SettingsValue(SettingsDictionary{}), true},
        {SettingsValue(SettingsData{}), true},
    };
    for (const auto& accessor : boolAccessors) {
        for (const auto& c : cases) {
            ASSERT_TRUE(store.set(accessor.key, c.stored));
            // The message adds the variant index of the stored type, because the value itself is
            // not easily printed.
            EXPECT_EQ(accessor.read(store), c.expected)
                << accessor.key << " holding a value of type " << c.stored.index();
        }
        store.remove(accessor.key);
    }
}

// The webcam and teleprompter flags use the plain Boolean read: missing is false, and a text
// or number converts.
TEST_F(Preferences, WebcamAndPrompterUseThePlainBooleanRead)
{
    struct Case
    {
        std::optional<SettingsValue> stored;
        bool expected;
    };
    // Here "YES" and 1 turn the flag on, the reverse of the strict read, and an array cannot
    // convert and reads as false.
    const Case cases[] = {
        {std::nullopt, false},
        {SettingsValue(true), true},
        {SettingsValue(false), false},
        {SettingsValue(std::string("YES")), true},
        {SettingsValue(std::string("NO")), false},
        {SettingsValue(std::int64_t(1)), true},
        {SettingsValue(SettingsArray{}), false},
    };
    for (const char* key : {"recWebcam", "recPrompter"}) {
        for (const auto& c : cases) {
            // An absent value stands for a missing key, which has to be removed because the
            // previous round may have left something there.
            if (c.stored)
                ASSERT_TRUE(store.set(key, *c.stored));
            else
                store.remove(key);
            const Choice choice = Prefs::recorderChoice(store);
            EXPECT_EQ(std::string(key) == "recWebcam" ? choice.webcam : choice.prompter, c.expected)
                << key;
        }
        store.remove(key);
    }
}

TEST_F(Preferences, PenColorNeedsExactlyThreeNumbers)
{
    struct Case
    {
        const char* name;
        SettingsValue stored;
        RGBA expected;
    };
    // A fourth number is not taken as alpha; the whole array is refused and the default red
    // returned. One bad element also spoils the array: the Boolean in {true, 0, 0} is not read as
    // 1. Numbers outside 0 to 1 pass through as they are.
    const Case cases[] = {
        {"three numbers", SettingsValue(SettingsArray{json::array({0.1, 0.2, 0.3})}),
         RGBA(0.1, 0.2, 0.3, 1)},
        {"three integers", SettingsValue(SettingsArray{json::array({0, 1, 0})}), RGBA(0, 1, 0, 1)},
        {"out of range, not clamped", SettingsValue(SettingsArray{json::array({2, -1, 0.5})}),
         RGBA(2, -1, 0.5, 1)},
        {"four numbers", SettingsValue(SettingsArray{json::array({0.1, 0.2, 0.3, 0.5})}), red},
        {"two numbers", SettingsValue(SettingsArray{json::array({0.1, 0.2})}), red},
        {"a text element", SettingsValue(SettingsArray{json::array({0.1, "0.2", 0.3})}), red},
        {"a Boolean element", SettingsValue(SettingsArray{json::array({true, 0, 0})}), red},
        {"a text", SettingsValue(std::string("red")), red},
        {"a dictionary", SettingsValue(SettingsDictionary{json{{"r", 1}, {"g", 0}, {"b", 0}}}),
         red},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store.set("penColor", c.stored));
        EXPECT_EQ(Prefs::penColor(store), c.expected) << c.name;
    }
}

TEST_F(Preferences, PenColorIsStoredWithoutAlpha)
{
    Prefs::setPenColor(RGBA(0.25, 0.5, 0.75, 0.5), store);
    // The alpha of 0.5 is dropped on writing, so the colour comes back opaque, and the raw array
    // holds three numbers.
    EXPECT_EQ(Prefs::penColor(store), RGBA(0.25, 0.5, 0.75, 1));
    EXPECT_EQ(store.array("penColor"), json::array({0.25, 0.5, 0.75}));
}

TEST_F(Preferences, TextGrabIsNeverStoredAsTheTool)
{
    Prefs::setTool(zevrin::Tool::strokeEraser, store);
    EXPECT_EQ(store.string("tool"), "strokeEraser");
    // Setting text grab must leave the earlier tool in place, not clear it, so the eraser is still
    // stored. The raw-value setter is a second way in and needs the same guard.
    Prefs::setTool(zevrin::Tool::textGrab, store);
    EXPECT_EQ(store.string("tool"), "strokeEraser");
    Prefs::setToolRawValue("textGrab", store);
    EXPECT_EQ(store.string("tool"), "strokeEraser");
    // An ordinary tool is stored again afterwards, so the refusal leaves nothing blocked.
    Prefs::setTool(zevrin::Tool::pen, store);
    EXPECT_EQ(store.string("tool"), "pen");
}

TEST_F(Preferences, ToolbarPositionsNeedExactlyTwoNumbers)
{
    struct Case
    {
        const char* name;
        SettingsValue stored;
        std::optional<Point> expected;
    };
    // Negative coordinates are valid. Any other count or element type gives no position instead of
    // a partly read one.
    const Case cases[] = {
        {"two numbers", SettingsValue(SettingsArray{json::array({10.5, -20})}), Point{10.5, -20}},
        {"three numbers", SettingsValue(SettingsArray{json::array({1, 2, 3})}), std::nullopt},
        {"one number", SettingsValue(SettingsArray{json::array({1})}), std::nullopt},
        {"a text element", SettingsValue(SettingsArray{json::array({"1", 2})}), std::nullopt},
        {"a text", SettingsValue(std::string("{10, 20}")), std::nullopt},
    };
    for (const char* key : {"toolbarTopLeft", "toolbarOrigin"}) {
        // Both accessors have the same signature, so the conditional yields one function pointer
        // and the cases can be shared.
        auto read =
            std::string(key) == "toolbarTopLeft" ? Prefs::toolbarTopLeft : Prefs::toolbarOrigin;
        for (const auto& c : cases) {
            ASSERT_TRUE(store.set(key, c.stored));
            EXPECT_EQ(read(store), c.expected) << key << ": " << c.name;
        }
        store.remove(key);
    }
}

TEST_F(Preferences, RecorderKindReadsScreenForAnyOtherValue)
{
    struct Case
    {
        SettingsValue stored;
        Kind expected;
    };
    // Only 0, 1 and 2 name a kind; 3 and -1 lie just outside and fall back to screen. Conversion
    // comes before that check, so 2.0 gives region and "1" gives window, while the word "region"
    // is no number and gives screen.
    const Case cases[] = {
        {SettingsValue(std::int64_t(0)), Kind::screen},
        {SettingsValue(std::int64_t(1)), Kind::window},
        {SettingsValue(std::int64_t(2)), Kind::region},
        {SettingsValue(std::int64_t(3)), Kind::screen},
        {SettingsValue(std::int64_t(-1)), Kind::screen},
        // The plain integer read converts.
        {SettingsValue(2.0), Kind::region},
        {SettingsValue(std::string("1")), Kind::window},
        {SettingsValue(std::string("region")), Kind::screen},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store.set("recKind", c.stored));
        EXPECT_EQ(Prefs::recorderChoice(store).kind, c.expected) << c.stored.index();
    }
}

TEST_F(Preferences, RecorderChoiceRoundTripsThroughPlainKeys)
{
    // Across the three rows each flag is both on and off, and the second row inverts every flag of
    // the first, so a key that was not rewritten would show. The last row uses screen, which is
    // why the raw kind is 0 after the loop.
    const Choice choices[] = {
        {Kind::window, false, true, true, false, true, true},
        {Kind::region, true, false, false, true, false, false},
        {Kind::screen, false, false, true, false, false, true},
    };
    for (const auto& choice : choices) {
        Prefs::setRecorderChoice(choice, store);
        EXPECT_EQ(Prefs::recorderChoice(store), choice);
    }
    // Stored as an integer and six Booleans.
    EXPECT_EQ(store.integer("recKind"), 0);
    // The presence of a Boolean is tested, not its value, so a flag stored as false passes and one
    // stored as a number or text would not.
    for (const char* key :
         {"recMic", "recSystem", "recWebcam", "recClicks", "recKeys", "recPrompter"})
        EXPECT_TRUE(store.boolean(key).has_value()) << key;
}

TEST_F(Preferences, WebcamSizeIsAnyStoredNumber)
{
    struct Case
    {
        // Kept as raw JSON text that is pasted into the file: the inner quotes make "180" a text,
        // and 1e999 overflows a double. Neither gives a size.
        const char* stored;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"180", 180.0},          {"150.5", 150.5},       {"\"180\"", std::nullopt},
        {"1e999", std::nullopt}, {"true", std::nullopt},
    };
    // What an earlier test left unsaved would otherwise win over the hand-written file.
    ASSERT_TRUE(store.synchronize());
    for (const auto& c : cases) {
        // The folder is made if needed, since opening a file for writing does not create its
        // parent.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(store.path()).absolutePath()));
        // Written beside it and renamed over it, as every writer of settings does: a file
        // rewritten in place within one tick of the file system's clock, at the same size,
        // cannot be told from the one already read.
        const auto path = store.path().toStdString();
        const auto written = path + ".new";
        FILE* f = std::fopen(written.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "{\"webcamSize\": %s}", c.stored);
        std::fclose(f);
        // On POSIX a rename replaces the old file in one step, so a reader meets either the old
        // contents or the new ones, never half a file.
        ASSERT_EQ(std::rename(written.c_str(), path.c_str()), 0);
        // The same store object is asked each time, so it has to notice the replaced file without
        // being told.
        EXPECT_EQ(Prefs::webcamSize(store), c.expected) << c.stored;
    }
}

// A manager built with its own services reads and writes their store, not the application's.
TEST_F(Preferences, AccessorsWorkOnAGivenStore)
{
    QTemporaryDir ownDir;
    zevrin::UserDefaults own(ownDir.filePath("settings.json"), clock);
    ASSERT_TRUE(own.setBool("smartShapes", false));
    EXPECT_FALSE(Prefs::smartShapes(own));
    // The fixture's store still answers with the default true, so the false written to the other
    // store stayed there.
    EXPECT_TRUE(Prefs::smartShapes(store));

    Prefs::setPenColor(RGBA(0.25, 0.5, 0.75, 1), own);
    // Only the kind is named; the six flags keep their defaults.
    Prefs::setRecorderChoice(Choice{Kind::region}, own);
    EXPECT_EQ(Prefs::penColor(own), RGBA(0.25, 0.5, 0.75, 1));
    EXPECT_EQ(Prefs::recorderChoice(own).kind, Kind::region);
    // No key may have appeared here: the setters wrote only to the store they were given, and
    // reading a default does not save it.
    EXPECT_TRUE(store.keys().empty());
}
