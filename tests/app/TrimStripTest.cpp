/*
 * Drives the trim strip with synthetic mouse events and rendered images, and checks what is
 * grabbed, which times the callbacks report and what is painted. Except for the badge test,
 * everything starts from setUpStrip, whose fixed scale lets the x positions be turned into seconds
 * by hand: t = (x - 14) / 10. StripCalls is connected before a gesture and turns the callbacks
 * into a log of short strings, so that one vector comparison covers their order, number and
 * arguments.
 */
#include "Editor/TrimStrip.h"

#include "ControlTestSupport.h"
#include "TimelineTestSupport.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

// Content 14 … 1014 over 100 s: 10 points a second. Kept 20 … 80 s: the start handle covers
// 200 … 214, the end handle 814 … 828.
void setUpStrip(TrimStrip& strip, double start = 20, double end = 80)
{
    // The width leaves 1028 - 2 * 14 = 1000 points for the content, and range, clips and window
    // all get the same 100 s. The x positions in the tests are written out for these numbers and
    // must change with them.
    strip.resize(1028, 60);
    strip.range = TrimRange(100);
    strip.range.start = start;
    strip.range.end = end;
    strip.clips = ClipList(100);
    strip.shown = TimeWindow(100);
}

struct StripCalls
{
    std::vector<std::string> log;

    // Builds entries such as "end 90 done". The stream's default format keeps six digits and drops
    // trailing zeros, so tiny rounding errors in a time don't show.
    void add(const std::string& name, std::optional<double> t = {}, bool done = false)
    {
        std::ostringstream text;
        text << name;
        if (t)
            text << ' ' << *t;
        if (done)
            text << " done";
        log.push_back(text.str());
    }

    // The lambdas hold this object's address, so it must not move or go away while the strip can
    // still call them.
    void connect(TrimStrip& strip)
    {
        strip.onClick = [this](double t) { add("click", t); };
        strip.onScrub = [this](double t) { add("scrub", t); };
        strip.onScrubEnd = [this] { add("scrubEnd"); };
        strip.onDragBegan = [this] { add("began"); };
        strip.onStart = [this](double t, bool done) { add("start", t, done); };
        strip.onEnd = [this](double t, bool done) { add("end", t, done); };
        strip.onMenu = [this](QMouseEvent*, double t) { add("menu", t); };
    }
};

} // namespace

TEST(TrimStrip, HandleGrabReachesSixPointsAndTheCursorFour)
{
    struct Case
    {
        int x;
        const char* grabbed; // "start", "end" or "scrub"
        Qt::CursorShape cursor;
    };
    // For grabbing, the start handle's 200 … 214 widens by 6 to 194 … 220; for the cursor by 4 to
    // 196 … 218. The outermost points still count: 194 grabs, 193 scrubs.
    const std::vector<Case> cases = {
        {193, "scrub", Qt::ArrowCursor},   {194, "start", Qt::ArrowCursor},
        {195, "start", Qt::ArrowCursor},   {196, "start", Qt::SizeHorCursor},
        {207, "start", Qt::SizeHorCursor}, {218, "start", Qt::SizeHorCursor},
        {219, "start", Qt::ArrowCursor},   {220, "start", Qt::ArrowCursor},
        {221, "scrub", Qt::ArrowCursor},   {807, "scrub", Qt::ArrowCursor},
        {808, "end", Qt::ArrowCursor},     {810, "end", Qt::SizeHorCursor},
        {832, "end", Qt::SizeHorCursor},   {833, "end", Qt::ArrowCursor},
        {834, "end", Qt::ArrowCursor},     {835, "scrub", Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        TrimStrip strip;
        setUpStrip(strip);
        QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(c.x, 30));
        ASSERT_TRUE(strip.grab());
        const char* grabbed =
            std::holds_alternative<TrimStrip::StartHandle>(*strip.grab()) ? "start"
            : std::holds_alternative<TrimStrip::EndHandle>(*strip.grab()) ? "end"
                                                                          : "scrub";
        EXPECT_STREQ(grabbed, c.grabbed) << c.x;
        EXPECT_EQ(strip.cursorAt({double(c.x), 30}), c.cursor) << c.x;
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(c.x, 30));
        EXPECT_FALSE(strip.grab());
    }
    // Where the widened handles overlap, the end handle wins.
    TrimStrip strip;
    // Half a second puts the edges at 514 and 519. Widened by 6, the start handle reaches 520 and
    // the end handle begins at 513, so 516 lies in both.
    setUpStrip(strip, 50, 50.5);
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(516, 30));
    EXPECT_TRUE(std::holds_alternative<TrimStrip::EndHandle>(*strip.grab()));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(516, 30));
}

TEST(TrimStrip, GesturesReportTimes)
{
    struct Case
    {
        int press, drag;
        std::vector<std::string> calls;
    };
    // The distance between pointer and edge at the press is kept during the drag. 207 is 7 points
    // short of the edge at 214, so at -200 the edge is at -193, which is (-193 - 14) / 10 = -20.7
    // s.
    const std::vector<Case> cases = {
        // Grabbed 3 points inside the edge and dragged 100 points: exactly 10 s further.
        {817, 917, {"began", "end 90", "end 90 done"}},
        {211, 111, {"began", "start 10", "start 10 done"}},
        // Handle times are passed unclamped.
        {207, -200, {"began", "start -20.7", "start -20.7 done"}},
        // Elsewhere: click and scrub, the drag clamped to the video.
        {514, 1500, {"click 50", "scrub 50", "scrub 100", "scrubEnd"}},
    };
    for (const Case& c : cases) {
        TrimStrip strip;
        setUpStrip(strip);
        StripCalls calls;
        calls.connect(strip);
        QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(c.press, 30));
        QTest::mouseMove(&strip, QPoint(c.drag, 30));
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(c.drag, 30));
        EXPECT_EQ(calls.log, c.calls) << c.press;
    }
}

TEST(TrimStrip, EmptyOrDisabledStripsIgnorePressesButFinishADrag)
{
    TrimStrip strip;
    setUpStrip(strip);
    StripCalls calls;
    calls.connect(strip);
    QTest::mouseClick(&strip, Qt::RightButton, {}, QPoint(514, 30));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"menu 50"}));

    calls.log.clear();
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(817, 30));
    // Disabled between press and move: a drag that has begun must still reach its "done" call,
    // while the clicks after it must add nothing to the log.
    strip.enabled = false;
    QTest::mouseMove(&strip, QPoint(917, 30));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(917, 30));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(514, 30));
    QTest::mouseClick(&strip, Qt::RightButton, {}, QPoint(514, 30));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"began", "end 90", "end 90 done"}));

    calls.log.clear();
    strip.enabled = true;
    strip.range = TrimRange();
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(514, 30));
    QTest::mouseClick(&strip, Qt::RightButton, {}, QPoint(514, 30));
    EXPECT_TRUE(calls.log.empty());
}

TEST(TrimStrip, PlayheadRepaintsOnlyTheTwoLineRects)
{
    TrimStrip strip;
    setUpStrip(strip);
    RepaintRecorder recorder(strip);
    strip.setPlayhead(50);
    // The old line at 0 s lies at x = 14 and the new one at 514, each rect reaching 4 points to
    // either side. Without the first rect the old line would stay on screen.
    EXPECT_EQ(recorder.flush(), QRegion(10, 0, 8, 60) + QRect(510, 0, 8, 60));
    strip.setPlayhead(50);
    EXPECT_TRUE(recorder.flush().isEmpty());
}

TEST(TrimStrip, BadgeNeedsItsWidthPlusSix)
{
    TrimStrip strip;
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Measured, not written as a number, because text width depends on the installed fonts. 12
    // points are added to the text, and the badge needs 6 more: 5.9 is too few, exactly 6 is
    // enough.
    const double pill =
        QFontMetricsF(systemFont(11, QFont::DemiBold)).horizontalAdvance("Cut") + 12;
    EXPECT_FALSE(strip.badge(painter, "Cut", {0, 0, pill + 5.9, 60}, true));
    EXPECT_TRUE(strip.badge(painter, "Cut", {0, 0, pill + 6, 60}, true));
}

TEST(TrimStrip, OneClipShowsNoClipMarks)
{
    for (Look look : {Look::light, Look::dark}) {
        TrimStrip plain;
        setUpStrip(plain);
        plain.setPlayhead(30);
        TrimStrip marked;
        setUpStrip(marked);
        marked.setPlayhead(30);
        // Speed, hidden camera and selection of the only clip must leave no trace, so whole images
        // are compared. That needs the same playhead in both strips.
        marked.clips.setSpeed(0, 2);
        marked.clips.setCamHidden(0, true);
        marked.selectedClip = 0;
        EXPECT_EQ(render(plain, look), render(marked, look));

        // Two clips, the second cut: dark hatching from 50 s on, a split line at 50 s.
        marked.selectedClip.reset();
        marked.clips.split(50);
        // After the split clip 1 is 50 … 100 s, and speed 0 makes it the cut one.
        marked.clips.setSpeed(1, 0);
        const QImage image = render(marked, look);
        EXPECT_TRUE(near(pixel(image, 514, 30), resolved(Brand::paper, look)));
        EXPECT_NE(render(plain, look), image);
        // Outside the kept range is dimmed; the handles are ink with a paper grip.
        EXPECT_TRUE(near(pixel(image, 203, 30), resolved(Brand::ink, look)));
        EXPECT_TRUE(near(pixel(image, 207, 30), resolved(Brand::paper, look), 40));
        const QColor soft2 = resolved(Brand::soft2, look);
        // x = 100 is 8.6 s, before the kept start at 20 s.
        const QColor dimmed = pixel(image, 100, 30);
        EXPECT_LT(dimmed.lightness(), soft2.lightness());
    }
    // Without a duration neither frame nor playhead is drawn.
    TrimStrip empty;
    setUpStrip(empty);
    empty.range = TrimRange();
    const QImage image = render(empty, Look::light);
    EXPECT_EQ(pixel(image, 5, 30).alpha(), 0);
}
