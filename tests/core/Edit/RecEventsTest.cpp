/*
 * Checks a log of timed pointer and key events that belongs to a video: writing it as JSON and
 * reading it back, naming it after the video, and using it for playback. Encoding and decoding
 * yield no value on bad data, while the adapters for the area alone throw. Playback queries turn
 * pixel positions into fractions of the recorded area, so they need a positive width and height.
 * The last test sends events through a time map, so that a cut or sped-up copy of the video gets a
 * log with matching times.
 */
#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TimeMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zevrin;

namespace {

// Mixes whole and fractional numbers and leaves the edited flag unset, so the tests can show that
// an unset flag is not written.
RecEvents sampleLog()
{
    return RecEvents{"Zevrin_20250301_101500.mp4",
                     {1280, 720},
                     {{"M", 0.52, 640, 360}, {"L", 1.25, 812.5, 233}, {"K", 3.1, 812.5, 233}}};
}

} // namespace

TEST(RecEvents, WritesCompactJsonInMemberOrder)
{
    // Whole numbers are written without a fraction here, as 640, although the adapter for the area
    // alone writes 1280.0.
    const std::string expected =
        R"({"video":"Zevrin_20250301_101500.mp4","area":{"w":1280,"h":720},"events":[)"
        R"({"k":"M","t":0.52,"x":640,"y":360},{"k":"L","t":1.25,"x":812.5,"y":233},)"
        R"({"k":"K","t":3.1,"x":812.5,"y":233}]})";
    EXPECT_EQ(sampleLog().encoded(), expected);

    RecEvents edited = sampleLog();
    edited.events.clear();
    edited.edited = true;
    EXPECT_EQ(edited.encoded(),
              R"({"video":"Zevrin_20250301_101500.mp4","area":{"w":1280,"h":720},"events":[],)"
              R"("edited":true})");

    RecEvents quoted{"a \"b\"\\c.mp4", {1, 2}, {}};
    EXPECT_EQ(quoted.encoded(), R"({"video":"a \"b\"\\c.mp4","area":{"w":1,"h":2},"events":[]})");
}

TEST(RecEvents, NumbersReadBackExactly)
{
    RecEvents log{"v.mp4", {1920.25, 1080}, {}};
    // Values that are easily damaged on the way through text: 0.1 + 0.2 needs 17 digits, 5e-324 is
    // the smallest positive double, and -0.0 can lose its sign. Each one goes in as itself,
    // negated and divided by 3.
    for (double v : {0.1 + 0.2, 1e-7, -0.0, 1e300, 5e-324, 123456789.123456789, -42.0}) {
        log.events.push_back({"M", v, -v, v / 3});
    }
    const auto text = log.encoded();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("null"), std::string::npos);
    const auto back = RecEvents::decode(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, log);
    // Needs its own check because -0.0 == 0.0 holds, so the comparison of the whole logs cannot
    // notice a lost sign.
    EXPECT_TRUE(std::signbit(back->events[2].t));
}

TEST(RecEvents, RefusesToWriteNonFiniteNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    RecEvents badArea = sampleLog();
    badArea.area.h = inf;
    // One infinite or NaN number anywhere makes the whole log unwritable; no partial text comes
    // back.
    EXPECT_FALSE(badArea.encoded());
    RecEvents badEvent = sampleLog();
    badEvent.events[1].x = nan;
    EXPECT_FALSE(badEvent.encoded());

    nlohmann::ordered_json j;
    EXPECT_THROW(to_json(j, RecEvents::Area{nan, 1}), std::invalid_argument);
}

TEST(RecEvents, ReadsWhatItWrites)
{
    const auto back = RecEvents::decode(*sampleLog().encoded());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sampleLog());
    EXPECT_FALSE(back->edited.has_value());
}

TEST(RecEvents, ReadsOptionalEditedAndIgnoresUnknownMembers)
{
    // Members come in reverse order with unknown ones among them, both in an event and at the top.
    // The closing brace is left out because each case's tail supplies it.
    const std::string head = R"({"events":[{"y":2,"x":1,"t":0.5,"k":"Z","extra":[1]}],)"
                             R"("area":{"h":720,"w":1280},"video":"v.mp4","other":{})";
    struct Case
    {
        std::string tail;
        std::optional<bool> edited;
    };
    // A null flag reads the same as a missing one, whereas an explicit false is kept as false.
    for (const Case& c : {Case{"}", std::nullopt}, Case{R"(,"edited":null})", std::nullopt},
                          Case{R"(,"edited":true})", true}, Case{R"(,"edited":false})", false}}) {
        const auto log = RecEvents::decode(head + c.tail);
        ASSERT_TRUE(log) << c.tail;
        EXPECT_EQ(log->edited, c.edited) << c.tail;
        EXPECT_EQ(log->video, "v.mp4");
        EXPECT_EQ(log->area, (RecEvents::Area{1280, 720}));
        EXPECT_EQ(log->events, (std::vector<RecEvents::Event>{{"Z", 0.5, 1, 2}}));
    }
}

TEST(RecEvents, StrictReadFailsAsAWhole)
{
    // One wrong member rejects the whole log, even a bad event after a good one. Numbers in quotes
    // are not converted, 1e400 does not fit a double, and null is not accepted for the events,
    // though it is for the edited flag.
    const char* broken[] = {
        "",
        "not json",
        "[]",
        R"({"video":"v","area":{"w":1,"h":1},"events":[]} trailing)",
        R"({"area":{"w":1,"h":1},"events":[]})",
        R"({"video":5,"area":{"w":1,"h":1},"events":[]})",
        R"({"video":"v","events":[]})",
        R"({"video":"v","area":[1,1],"events":[]})",
        R"({"video":"v","area":{"w":1},"events":[]})",
        R"({"video":"v","area":{"w":"1","h":1},"events":[]})",
        R"({"video":"v","area":{"w":1,"h":1e400},"events":[]})",
        R"({"video":"v","area":{"w":1,"h":1}})",
        R"({"video":"v","area":{"w":1,"h":1},"events":{}})",
        R"({"video":"v","area":{"w":1,"h":1},"events":null})",
        R"({"video":"v","area":{"w":1,"h":1},"events":[{"t":1,"x":1,"y":1}]})",
        R"({"video":"v","area":{"w":1,"h":1},"events":[{"k":1,"t":1,"x":1,"y":1}]})",
        R"({"video":"v","area":{"w":1,"h":1},"events":[{"k":"L","t":"1","x":1,"y":1}]})",
        R"({"video":"v","area":{"w":1,"h":1},"events":[{"k":"L","t":1,"x":1}]})",
        R"({"video":"v","area":{"w":1,"h":1},"events":[{"k":"L","t":1,"x":1,"y":null}]})",
        R"({"video":"v","area":{"w":1,"h":1},"events":[{"k":"L","t":1,"x":1,"y":1},5]})",
        R"({"video":"v","area":{"w":1,"h":1},"events":[],"edited":"true"})",
        R"({"video":"v","area":{"w":1,"h":1},"events":[],"edited":1})",
        R"({"video":"v","area":{"w":1,"h":1},"events":[)",
    };
    for (const char* text : broken) {
        EXPECT_FALSE(RecEvents::decode(text)) << text;
    }
}

TEST(RecEvents, AreaAdaptersRoundTripAndRejectDamage)
{
    nlohmann::ordered_json j = RecEvents::Area{1280, 720.5};
    EXPECT_EQ(j.dump(), R"({"w":1280.0,"h":720.5})");
    EXPECT_EQ(j.get<RecEvents::Area>(), (RecEvents::Area{1280, 720.5}));
    EXPECT_THROW(nlohmann::json::parse(R"({"w":1})").get<RecEvents::Area>(), std::invalid_argument);
    EXPECT_THROW(nlohmann::json::parse(R"({"w":1,"h":"2"})").get<RecEvents::Area>(),
                 std::invalid_argument);
}

TEST(RecEvents, LogNameReplacesTheLastExtension)
{
    // Only the part after the last dot is replaced. A dot that begins the name or sits in a
    // directory does not start an extension, so in those cases .json is appended.
    const std::pair<const char*, const char*> cases[] = {
        {"Zevrin_20250301_101500.mp4", "Zevrin_20250301_101500.json"},
        {"talk.part.two.mov", "talk.part.two.json"},
        {"talk", "talk.json"},
        {"clip.gif", "clip.json"},
        {".hidden", ".hidden.json"},
        {"dir.d/talk", "dir.d/talk.json"},
    };
    for (const auto& [video, log] : cases) {
        EXPECT_EQ(RecEvents::logName(video), log) << video;
    }
}

TEST(RecEvents, ClickRingsShowForHalfASecond)
{
    // The M and K events fall inside the tested times to show that they make no ring; L does, and
    // so does the R added below.
    RecEvents log{"v", {1000, 500}, {{"L", 2, 500, 250}, {"M", 2.1, 1, 1}, {"K", 2.1, 1, 1}}};
    struct Case
    {
        double t;
        std::vector<RecEvents::Ring> rings;
    };
    // Progress is the time since the click divided by 0.5, so 2.25 gives 0.25 / 0.5 = 0.5. The
    // ring is there at the click itself and gone at exactly 2.5. Its position is 500 / 1000 and
    // 250 / 500.
    for (const Case& c : {Case{1.99, {}}, Case{2.0, {{0.5, 0.5, 0}}}, Case{2.25, {{0.5, 0.5, 0.5}}},
                          Case{2.5, {}}}) {
        EXPECT_EQ(log.rings(c.t), c.rings) << c.t;
    }
    log.events.push_back({"R", 2.2, 0, 500});
    const auto both = log.rings(2.3);
    ASSERT_EQ(both.size(), 2u);
    // Rings come in event order: (2.3 - 2) / 0.5 = 0.6 for the first click and (2.3 - 2.2) / 0.5 =
    // 0.2 for the second.
    EXPECT_DOUBLE_EQ(both[0].progress, 0.6);
    EXPECT_NEAR(both[1].progress, 0.2, 1e-12);
    EXPECT_EQ(both[1].y, 1);

    // Positions are divided by the area, so a zero or negative side must give no rings and no
    // pointer.
    for (RecEvents::Area bad : {RecEvents::Area{0, 0}, RecEvents::Area{1000, -1}}) {
        log.area = bad;
        EXPECT_TRUE(log.rings(2.1).empty());
        EXPECT_FALSE(log.pointer(2.1, 4));
    }
}

TEST(RecEvents, PointerEasesBetweenSamplesUntilStale)
{
    const RecEvents log{"v", {1000, 100}, {{"M", 1.0, 100, 10}, {"M", 1.5, 200, 20}}};
    struct Case
    {
        double t;
        std::optional<double> x;
    };
    // There is no pointer before the first sample. After the last one it rests there for the 4
    // seconds passed in, until 1.5 + 4 = 5.5, so 5.0 still has it and 5.6 does not.
    for (const Case& c : {Case{0.9, std::nullopt}, Case{1.0, 0.1}, Case{1.25, 0.15}, Case{1.5, 0.2},
                          Case{5.0, 0.2}, Case{5.6, std::nullopt}}) {
        const auto p = log.pointer(c.t, 4);
        ASSERT_EQ(p.has_value(), c.x.has_value()) << c.t;
        if (p) {
            EXPECT_NEAR(p->x, *c.x, 1e-12) << c.t;
            EXPECT_NEAR(p->y, *c.x, 1e-12) << c.t;
        }
    }
    // Smoothstep, not a straight line.
    EXPECT_NEAR(log.pointer(1.1, 4)->x, 0.1 + 0.1 * (0.04 * (3 - 0.4)), 1e-12);

    // The samples are 10 seconds apart, longer than the limit of 4, so the pointer holds still at
    // the first one instead of drifting towards the second. At 6 it has gone stale, and it returns
    // with the event at 10. Clicks and K events count as samples too.
    const RecEvents sparse{"v", {1000, 100}, {{"L", 0, 100, 10}, {"K", 10, 900, 90}}};
    EXPECT_EQ(sparse.pointer(2, 4), (Point{0.1, 0.1}));
    EXPECT_FALSE(sparse.pointer(6, 4));
    EXPECT_EQ(sparse.pointer(11, 4), (Point{0.9, 0.9}));
    EXPECT_FALSE((RecEvents{"v", {1, 1}, {}}.pointer(1, 4)));
}

TEST(RecEvents, CutRetimesEventsForAnEditedCopy)
{
    const TimeMap map(2, 6, {{4, 6, 2}});
    // Each piece holds its source start and end, its speed and its start in the output. The second
    // begins at output 2 and lasts 1, as its two source seconds play at double speed.
    ASSERT_EQ(map.pieces(), (std::vector<TimeMap::Piece>{{2, 4, 1, 0}, {4, 6, 2, 2}}));
    const RecEvents log("talk.mp4", {800, 600},
                        {{"L", 1.0, 1, 1},
                         {"M", 3.0, 2, 2},
                         {"K", 4.0, 3, 3},
                         {"R", 5.0, 4, 4},
                         {"L", 6.0000000005, 5, 5},
                         {"L", 7.0, 6, 6}});
    // An event at 5.0 lands at 2 + (5 - 4) / 2 = 2.5. Those at 1.0 and 7.0 lie outside the kept
    // range and are dropped. The one a hair past 6 is within rounding distance of the end, so it
    // is kept and lands at 3.0.
    const RecEvents cut = log.cut(map, "talk_edited.mp4", false);
    EXPECT_EQ(cut,
              RecEvents("talk_edited.mp4", {800, 600},
                        {{"M", 1.0, 2, 2}, {"K", 2.0, 3, 3}, {"R", 2.5, 4, 4}, {"L", 3.0, 5, 5}}));
    EXPECT_FALSE(cut.edited.has_value());

    EXPECT_EQ(log.cut(map, "a.mp4", true).edited, true);
    RecEvents alreadyEdited = log;
    alreadyEdited.edited = true;
    // Once a log is marked edited, later cuts keep the mark even when they pass false. Without any
    // true the flag is left unset, not stored as false, so it stays out of the written JSON.
    EXPECT_EQ(alreadyEdited.cut(map, "a.mp4", false).edited, true);
    alreadyEdited.edited = false;
    EXPECT_FALSE(alreadyEdited.cut(map, "a.mp4", false).edited.has_value());
}
