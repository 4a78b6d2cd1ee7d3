/*
 * Covers the part of a video kept by trimming, from moving its two handles to showing it and
 * naming the result. The handle setters clamp against each other and against the duration, so the
 * order in which they are called affects the outcome. Positions are measured over the full
 * duration, while clampInside uses the kept part. The clock text and the output file name are
 * static helpers that need no range.
 */
#include "Core/Edit/TrimRange.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace zevrin;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

} // namespace

TEST(TrimRange, NewRangeKeepsTheWholeVideo)
{
    EXPECT_EQ(TrimRange(-3), TrimRange(0));
    EXPECT_EQ(TrimRange(NaN).duration, 0);
    const TrimRange r(12);
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.end, 12);
    EXPECT_EQ(r.length(), 12);
    EXPECT_TRUE(r.isWhole());
    // Trimming needs at least one full second, twice the 0.5 seconds that the handles keep between
    // them.
    EXPECT_TRUE(TrimRange(1).canTrim());
    EXPECT_FALSE(TrimRange(0.999).canTrim());
}

TEST(TrimRange, HandlesKeepTheMinimumLength)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*edit)(TrimRange&);
        double start;
        double end;
    };
    // Each edit starts from 0-10. In "end near the duration" the start stops at 10 - 0.5 = 9.5, so
    // the end cannot go below 10. In "short end makes start 0" the end is raised to 0.5, which
    // leaves no room for the start to move.
    const Case cases[] = {
        {"start past end - 0.5", [](TrimRange& r) { r.setStart(9.8); }, 9.5, 10},
        {"negative start", [](TrimRange& r) { r.setStart(-1); }, 0, 10},
        {"start inside", [](TrimRange& r) { r.setStart(2.5); }, 2.5, 10},
        {"end before start + 0.5", [](TrimRange& r) { r.setStart(4), r.setEnd(4.1); }, 4, 4.5},
        {"end past duration", [](TrimRange& r) { r.setEnd(11); }, 0, 10},
        {"end near the duration", [](TrimRange& r) { r.setStart(9.8), r.setEnd(1); }, 9.5, 10},
        {"short end makes start 0", [](TrimRange& r) { r.setEnd(0.3), r.setStart(3); }, 0, 0.5},
        {"not a number", [](TrimRange& r) { r.setStart(NaN), r.setEnd(NaN); }, 0, 10},
        {"infinite", [](TrimRange& r) { r.setStart(-inf), r.setEnd(inf); }, 0, 10},
    };
    for (const Case& c : cases) {
        TrimRange r(10);
        c.edit(r);
        EXPECT_EQ(r.start, c.start) << c.what;
        EXPECT_EQ(r.end, c.end) << c.what;
    }
    // The video is shorter than the minimum length, so the duration wins over end >= start + 0.5.
    TrimRange tiny(0.3);
    tiny.setEnd(0.1);
    EXPECT_EQ(tiny.end, 0.3);
}

TEST(TrimRange, WholenessHasHalfAMillisecondOfTolerance)
{
    TrimRange r(10);
    // The fields are written directly to get offsets on both sides of 0.0005 without going through
    // the setters.
    r.start = 0.0004;
    r.end = 10 - 0.0004;
    EXPECT_TRUE(r.isWhole());
    r.start = 0.0006;
    EXPECT_FALSE(r.isWhole());
    r.start = 0;
    r.end = 10 - 0.0006;
    EXPECT_FALSE(r.isWhole());
}

TEST(TrimRange, PositionsSpanTheWholeDuration)
{
    TrimRange r(10);
    r.setStart(2);
    r.setEnd(8);
    EXPECT_EQ(r.clampInside(1), 2);
    EXPECT_EQ(r.clampInside(5), 5);
    EXPECT_EQ(r.clampInside(9), 8);
    // Time 5 of 10 is halfway along 200 from 100, which is 200. The trim 2-8 has no influence, and
    // times outside the video stop at the ends 100 and 300.
    EXPECT_EQ(r.x(5, 100, 200), 200);
    EXPECT_EQ(r.x(-5, 100, 200), 100);
    EXPECT_EQ(r.x(50, 100, 200), 300);
    EXPECT_EQ(TrimRange(0).x(5, 100, 200), 100);
    EXPECT_EQ(r.time(200, 100, 200), 5);
    EXPECT_EQ(r.time(50, 100, 200), 0);
    EXPECT_EQ(r.time(400, 100, 200), 10);
    EXPECT_EQ(r.time(200, 100, 0), 0);
}

TEST(TrimRange, ClockCutsDownToTenths)
{
    // Digits are dropped, not rounded: 3599.95 stays 59:59.9 rather than turning into an hour. The
    // hour field appears from 3600 on, and negative or not-a-number times read as zero.
    const std::pair<double, const char*> cases[] = {
        {75.26, "01:15.2"},  {75.29, "01:15.2"},    {59.99, "00:59.9"}, {3599.95, "59:59.9"},
        {3600, "1:00:00.0"}, {3725.5, "1:02:05.5"}, {-2, "00:00.0"},    {NaN, "00:00.0"},
        {0, "00:00.0"},      {36000, "10:00:00.0"}, {-inf, "00:00.0"},
    };
    for (const auto& [t, text] : cases) {
        EXPECT_EQ(TrimRange::clock(t), text) << t;
    }
    // The wording for huge times is left open. Only getting some text back matters.
    EXPECT_FALSE(TrimRange::clock(inf).empty());
    EXPECT_FALSE(TrimRange::clock(1e300).empty());
}

TEST(TrimRange, OutputNameFindsAFreeName)
{
    struct Case
    {
        const char* file;
        const char* suffix;
        std::set<std::string> taken;
        const char* name;
    };
    // An earlier "_trimmed" or "_edited", with or without a space and number, is removed before
    // the new suffix is added. The match is exact: "_Edited", "_trimmed2", a trailing space
    // without digits, and a suffix in mid-name all stay. Without an extension mp4 is used, and
    // ".mp4" counts as a bare name. Numbering starts at 2.
    const Case cases[] = {
        {"talk.mp4", "_trimmed", {}, "talk_trimmed.mp4"},
        {"talk.mp4", "_trimmed", {"talk_trimmed.mp4"}, "talk_trimmed 2.mp4"},
        {"talk.mp4", "_trimmed", {"talk_trimmed.mp4", "talk_trimmed 2.mp4"}, "talk_trimmed 3.mp4"},
        {"talk_edited 3.mov", "_trimmed", {}, "talk_trimmed.mov"},
        {"talk_trimmed.mp4", "_edited", {}, "talk_edited.mp4"},
        {"talk", "_edited", {}, "talk_edited.mp4"},
        {"talk_trimmed2.mp4", "_edited", {}, "talk_trimmed2_edited.mp4"},
        {"talk_Edited.mp4", "_edited", {}, "talk_Edited_edited.mp4"},
        {"talk_edited_final.mp4", "_edited", {}, "talk_edited_final_edited.mp4"},
        {"talk_edited .mp4", "_edited", {}, "talk_edited _edited.mp4"},
        {"talk.gif", "_edited", {"talk_edited.gif"}, "talk_edited 2.gif"},
        {"a.b.c.mp4", "_edited", {}, "a.b.c_edited.mp4"},
        {".mp4", "_edited", {}, ".mp4_edited.mp4"},
    };
    for (const Case& c : cases) {
        const auto taken = [&c](const std::string& name) { return c.taken.count(name) > 0; };
        EXPECT_EQ(TrimRange::outputName(c.file, c.suffix, taken), c.name) << c.file;
    }
    // With every candidate taken, the search has to give up and return no name instead of looping
    // forever.
    EXPECT_FALSE(
        TrimRange::outputName("talk.mp4", "_edited", [](const std::string&) { return true; }));
}
