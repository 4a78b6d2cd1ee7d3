/*
 * Checks how a scroll bar turns a time window into a thumb, and pointer positions back into start
 * times. The tests use a bar 600 wide and mostly a window of 10 out of 60, so one unit of time is
 * 10 points and the results can be worked out by head. Thumb geometry comes first, then the starts
 * reported through onScroll, then the colours read from rendered pixels.
 */
#include "Editor/TimelineScroller.h"

#include "ControlTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

// Sets the fields directly, so a case can hold a window that does not fit its duration, such as
// start 3 with length 60 of 60.
TimeWindow slice(double duration, double start, double length)
{
    TimeWindow shown;
    shown.duration = duration;
    shown.start = start;
    shown.length = length;
    return shown;
}

} // namespace

TEST(TimelineScroller, ThumbNumbers)
{
    struct Case
    {
        TimeWindow shown;
        QRectF thumb;
    };
    // Start 25 and length 10 of 60 give x = 250 and width 100. Length 1 of 3600 would be a sixth
    // of a point wide, so the minimum of 28 applies. A start past the last possible one is pulled
    // back to 0, and no duration gives an empty rectangle.
    const std::vector<Case> cases = {
        {slice(60, 0, 10), {0, 0, 100, 8}},
        {slice(60, 25, 10), {250, 0, 100, 8}},
        {slice(60, 50, 10), {500, 0, 100, 8}},
        {slice(3600, 0, 1), {0, 0, 28, 8}},
        {slice(60, 0, 60), {0, 0, 600, 8}},
        {slice(60, 3, 60), {0, 0, 600, 8}},
        {slice(0, 0, 0), {}},
    };
    TimelineScroller scroller;
    scroller.resize(600, 8);
    for (const Case& c : cases) {
        scroller.shown = c.shown;
        EXPECT_EQ(scroller.thumb(), c.thumb) << c.shown.start << " of " << c.shown.duration;
    }
}

TEST(TimelineScroller, PressesAndDragsReportClampedStarts)
{
    struct Case
    {
        TimeWindow shown;
        int press, drag;
        std::vector<double> starts;
    };
    // A track press at 300 puts the left edge at 300 − 50 = 250, which is 25. A press at 260 grabs
    // the thumb 10 points in, so a drag to 360 puts the edge at 350, which is 35.
    const std::vector<Case> cases = {
        // Track clicks centre the thumb under the pointer, clamped to the ends.
        {slice(60, 25, 10), 20, 20, {0, 0}},
        {slice(60, 25, 10), 590, 590, {50, 50}},
        {slice(60, 0, 10), 300, 350, {25, 30}},
        // On the thumb: nothing at the press, then the grabbed point follows the pointer.
        {slice(60, 25, 10), 260, 360, {35}},
        {slice(60, 25, 10), 260, -400, {0}},
        {slice(60, 25, 10), 260, 2000, {50}},
        // The whole video visible: every start is 0.
        {slice(60, 0, 60), 300, 500, {0}},
        // No video: the track still answers 0.
        {slice(0, 0, 0), 300, 310, {0, 0}},
    };
    for (const Case& c : cases) {
        TimelineScroller scroller;
        scroller.resize(600, 8);
        scroller.shown = c.shown;
        std::vector<double> starts;
        scroller.onScroll = [&](double t) { starts.push_back(t); };
        QTest::mousePress(&scroller, Qt::LeftButton, {}, QPoint(c.press, 4));
        QTest::mouseMove(&scroller, QPoint(c.drag, 4));
        QTest::mouseRelease(&scroller, Qt::LeftButton, {}, QPoint(c.drag, 4));
        // Stops the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(starts.size(), c.starts.size()) << c.press;
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], c.starts[i], 1e-9) << c.press << " → " << c.drag;
        // A move after the release reports nothing.
        QTest::mouseMove(&scroller, QPoint(c.press, 4));
        EXPECT_EQ(starts.size(), c.starts.size());
    }
}

TEST(TimelineScroller, ThumbHighlightsWhileHoveredOrDragged)
{
    for (Look look : {Look::light, Look::dark}) {
        TimelineScroller scroller;
        scroller.resize(600, 8);
        scroller.shown = slice(60, 25, 10);
        QImage image = render(scroller, look);
        EXPECT_TRUE(near(pixel(image, 300, 4), resolved(Brand::edge, look)));
        EXPECT_TRUE(near(pixel(image, 100, 4), resolved(Brand::soft2, look)));

        // The thumb spans 250 to 350, so this grabs it. The leave event that follows ends the
        // hover, and the highlight must then come from the drag alone.
        QTest::mousePress(&scroller, Qt::LeftButton, {}, QPoint(300, 4));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&scroller, &leave);
        image = render(scroller, look);
        EXPECT_TRUE(near(pixel(image, 300, 4), resolved(Brand::ink2, look)));
        // Released at 700, beyond the bar's width of 600, so neither hover nor drag is left to
        // keep the highlight.
        QTest::mouseRelease(&scroller, Qt::LeftButton, {}, QPoint(700, 4));
        EXPECT_FALSE(scroller.isHovered());
        image = render(scroller, look);
        EXPECT_TRUE(near(pixel(image, 300, 4), resolved(Brand::edge, look)));
        // With no video only the track is drawn.
        scroller.shown = {};
        image = render(scroller, look);
        EXPECT_TRUE(near(pixel(image, 300, 4), resolved(Brand::soft2, look)));
    }
}
