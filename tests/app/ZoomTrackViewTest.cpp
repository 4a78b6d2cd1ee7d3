/*
 * Sends mouse events to a ZoomTrackView and compares the callbacks it makes, in order, with an
 * expected log; cursor shapes, repaint regions and rendered pixels are checked directly. The row
 * reports edits through its callbacks and the tests never write them back, so the spans stay where
 * they were set during a gesture. A press on a span selects it and opens an edit that the release
 * closes, while a press on empty space deselects and scrubs. Positions turn into seconds through
 * the shown window, at 10 points a second in the usual setup.
 */
#include "Editor/ZoomTrackView.h"

#include "ControlTestSupport.h"
#include "TimelineTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

// Every callback of the row, written down in order.
struct RowCalls
{
    std::vector<std::string> log;

    // A negative number means "no argument" and is left out, while 0 is printed, as in "scrub 0".
    // The default stream format keeps six significant digits, so 9.6 and 20 come out without
    // trailing zeros.
    void add(const std::string& name, double a = -1, double b = -1)
    {
        std::ostringstream text;
        text << name;
        if (a >= 0)
            text << ' ' << a;
        if (b >= 0)
            text << ' ' << b;
        log.push_back(text.str());
    }

    // The callbacks capture this object by pointer, so it must stay alive and in place while the
    // row can still call them. The menu callback is not connected; a test that needs it sets its
    // own.
    void connect(ZoomTrackView& row)
    {
        // An empty index means the selection was cleared and is logged as "deselect" without a
        // number.
        row.onSelect = [this](std::optional<size_t> i) {
            add(i ? "select" : "deselect", i ? double(*i) : -1);
        };
        row.onBegin = [this] { add("begin"); };
        row.onFinish = [this] { add("finish"); };
        row.onMove = [this](size_t i, double t) { add("move", double(i), t); };
        row.onResizeStart = [this](size_t i, double t) { add("start", double(i), t); };
        row.onResizeEnd = [this](size_t i, double t) { add("end", double(i), t); };
        row.onAdd = [this](double t) { add("add", t); };
        row.onScrub = [this](double t) { add("scrub", t); };
        row.onScrubEnd = [this] { add("scrubEnd"); };
    }
};

// 1000 points over 100 s: 10 points a second. Pills: 100–200 (100 points), 300–315 (15 points),
// 500–600 and 602–702 (2 points apart).
void setUpRow(ZoomTrackView& row)
{
    row.resize(1000, 40);
    // Duration, range and shown window are separate values: the video's length, the part that is
    // kept, and the part the row's width displays. Later tests change one of them and leave the
    // others.
    row.duration = 100;
    row.range = TrimRange(100);
    row.shown = TimeWindow(100);
    row.spans = {{10, 20, "2×"}, {30, 31.5, "2×"}, {50, 60, "1.5×"}, {60.2, 70, "2×"}};
}

} // namespace

TEST(ZoomTrackView, GrabTable)
{
    struct Case
    {
        int pressX, dragX;
        std::vector<std::string> calls;
    };
    // An edge goes to the pointer itself: pressed at 98 and dragged to 50, the start becomes 5 s.
    // A moved span keeps the grab distance: pressed at 150, 5 s into the span, and dragged to 250,
    // it starts at 25 - 5 = 20 s. For the short pill the press at 29.8 s is 0.2 s before its
    // start, so 39.8 s gives 40.
    const std::vector<Case> cases = {
        // 2 points left of a 100-point pill: its start edge.
        {98, 50, {"select 0", "begin", "start 0 5", "finish"}},
        // Inside the end zone.
        {195, 250, {"select 0", "begin", "end 0 25", "finish"}},
        // The body moves, keeping the pointer's place on the span.
        {150, 250, {"select 0", "begin", "move 0 20", "finish"}},
        // 2 points left of a 15-point pill: it can only move.
        {298, 398, {"select 1", "begin", "move 1 40", "finish"}},
        // 4 points outside a pill misses it and scrubs, clamped while dragging.
        {96, -50, {"deselect", "scrub 9.6", "scrub 0", "scrubEnd"}},
        // The shared margin of two close pills goes to the earlier one.
        {601, 650, {"select 2", "begin", "end 2 65", "finish"}},
    };
    for (const Case& c : cases) {
        ZoomTrackView row;
        setUpRow(row);
        RowCalls calls;
        calls.connect(row);
        QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(c.pressX, 20));
        QTest::mouseMove(&row, QPoint(c.dragX, 20));
        QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(c.dragX, 20));
        EXPECT_EQ(calls.log, c.calls) << c.pressX;
        // The release must clear the grab, or the next move would continue a finished gesture.
        EXPECT_FALSE(row.grab());
    }
}

TEST(ZoomTrackView, ScrubPressIsUnclampedAndDragsClampToTheVideo)
{
    ZoomTrackView row;
    setUpRow(row);
    // The row now displays 50 to 150 s, past the 100 s video. A press at 990 means 50 + 99 = 149 s
    // and is reported as it is; the drag to 1200 would be 170 s and is cut to 100.
    row.shown.start = 50;
    row.spans.clear();
    RowCalls calls;
    calls.connect(row);
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(990, 20));
    QTest::mouseMove(&row, QPoint(1200, 20));
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(1200, 20));
    EXPECT_EQ(calls.log,
              (std::vector<std::string>{"deselect", "scrub 149", "scrub 100", "scrubEnd"}));
}

TEST(ZoomTrackView, DoubleClickOnEmptySpaceDeselectsScrubsThenAdds)
{
    ZoomTrackView row;
    setUpRow(row);
    RowCalls calls;
    calls.connect(row);
    // The first click runs as a full scrub from press to release. The second press then adds a
    // span at 400 / 10 = 40 s and starts no second scrub.
    doubleClick(&row, QPoint(400, 20));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"deselect", "scrub 40", "scrubEnd", "add 40"}));
    // On a span a double-click is a second press.
    calls.log.clear();
    // Each press opens an edit and each release closes it even though nothing moved, so begin and
    // finish stay paired, and nothing is added.
    doubleClick(&row, QPoint(150, 20));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"select 0", "begin", "finish", "select 0",
                                                   "begin", "finish"}));
}

TEST(ZoomTrackView, DisabledOrEmptyRowsIgnorePressesButMayOpenTheMenu)
{
    ZoomTrackView row;
    setUpRow(row);
    RowCalls calls;
    calls.connect(row);
    int menus = 0;
    row.onMenu = [&](QMouseEvent*) { ++menus; };
    // With no duration a left press has no time to refer to and is ignored, but the menu still
    // opens.
    row.duration = 0;
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(150, 20));
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(150, 20));
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(menus, 1);

    // Disabled in the middle of a gesture: the gesture still ends.
    row.duration = 100;
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(150, 20));
    row.enabled = false;
    // The grab taken while enabled still works: 16 s less the 5 s grab distance gives 11. Without
    // the finish that follows, the edit begun by the press would stay open.
    QTest::mouseMove(&row, QPoint(160, 20));
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(160, 20));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"select 0", "begin", "move 0 11", "finish"}));
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(150, 20));
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(150, 20));
    EXPECT_EQ(calls.log.size(), 4U);
    // A disabled row refuses the menu too, unlike the empty one above, so the count stays at 1.
    EXPECT_EQ(menus, 1);
}

TEST(ZoomTrackView, CursorZones)
{
    ZoomTrackView row;
    setUpRow(row);
    struct Case
    {
        double x;
        Qt::CursorShape cursor;
    };
    // Around the first pill, at 100 to 200, the samples place the edge zones from about 3 points
    // outside to 8 points inside: 97.5 and 107.5 resize, 96.5 misses and 108.5 moves. The right
    // edge mirrors this.
    const std::vector<Case> cases = {
        {96.5, Qt::ArrowCursor},     {97.5, Qt::SizeHorCursor},   {107.5, Qt::SizeHorCursor},
        {108.5, Qt::OpenHandCursor}, {191.5, Qt::OpenHandCursor}, {192.5, Qt::SizeHorCursor},
        {202.5, Qt::SizeHorCursor},  {203.5, Qt::ArrowCursor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(row.cursorAt({c.x, 20}), c.cursor) << c.x;
    hover(&row, QPointF(150, 20));
    EXPECT_EQ(row.cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_EQ(row.cursor().shape(), Qt::ClosedHandCursor);
    // The pointer is let go at 400, between two pills, so the cursor has to be worked out again
    // from that position and not fall back to the open hand.
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(400, 20));
    EXPECT_EQ(row.cursor().shape(), Qt::ArrowCursor);
}

TEST(ZoomTrackView, PlayheadRepaintsOnlyTheTwoLineBands)
{
    ZoomTrackView row;
    setUpRow(row);
    // Installed before the playhead moves, so that flush() returns what that move alone caused.
    RepaintRecorder recorder(row);
    row.setPlayhead(50);
    // The line's band is 6 points wide, 3 on either side. The old one at 0 is clipped to the
    // widget, leaving 0 to 3; the new one at 50 s is centred on 500 and covers 497 to 503.
    EXPECT_EQ(recorder.flush(), QRegion(0, 0, 3, 40) + QRect(497, 0, 6, 40));
    row.setPlayhead(50);
    // Setting the same time again must not cost a repaint.
    EXPECT_TRUE(recorder.flush().isEmpty());
    // Past the end the line stays at the video's end.
    EXPECT_EQ(row.lineRect(150), QRectF(997, 0, 6, 40));
    // Without a duration there is no scale to place the line by, so it rests at 0 and its band
    // starts at -3.
    row.duration = 0;
    EXPECT_EQ(row.lineRect(50), QRectF(-3, 0, 6, 40));
}

TEST(ZoomTrackView, DrawsHintSpansFadingSelectionAndLabels)
{
    for (Look look : {Look::light, Look::dark}) {
        ZoomTrackView row;
        // Set up by hand without spans, because the hint is drawn only on a row that has none.
        row.resize(1000, 40);
        row.duration = 100;
        row.shown = TimeWindow(100);
        row.range = TrimRange(100);
        row.emptyHint = "Double-click here to add a zoom";
        QImage image = render(row, look);
        // Counts pixels close to the hint's colour along the middle of the row. The tolerance is
        // wide because smoothed text edges blend with the background, and one match is enough.
        int hint = 0;
        for (int x = 300; x < 700; ++x)
            hint += near(pixel(image, x, 20), resolved(Brand::mute, look), 60) ? 1 : 0;
        EXPECT_GT(hint, 0);

        // These pills cover 100 to 200 and 800 to 900, leaving the strip from 300 to 700, where
        // the hint was, empty.
        row.spans = {{10, 20, "2×"}, {80, 90, "2×"}};
        row.range.start = 0;
        // Keeping 0 to 50 s puts the second span, at 80 s, outside the range while it is also
        // selected, so fading and selection are tested together.
        row.range.end = 50;
        row.selected = 1;
        image = render(row, look);
        // The hint is gone once a span is there.
        for (int x = 300; x < 700; ++x)
            EXPECT_TRUE(near(pixel(image, x, 20), resolved(Brand::paper, look))) << x;
        EXPECT_TRUE(near(pixel(image, 110, 30), resolved(Brand::ink2, look)));
        // Outside the kept range: 30 % over paper, selected or not; grips on the wide pill.
        const QColor ink = resolved(Brand::ink, look);
        const QColor paper = resolved(Brand::paper, look);
        // The expected colour is mixed by hand, 30 % ink and 70 % paper in each channel, and
        // compared with a small tolerance for rounding.
        const QColor faded = QColor::fromRgbF(0.3f * ink.redF() + 0.7f * paper.redF(),
                                              0.3f * ink.greenF() + 0.7f * paper.greenF(),
                                              0.3f * ink.blueF() + 0.7f * paper.blueF());
        EXPECT_TRUE(near(pixel(image, 880, 30), faded, 4));
        // Four points inside the left edge of the 100-point pill lies a grip, so this pixel must
        // differ from the plain faded fill.
        EXPECT_FALSE(near(pixel(image, 804, 20), faded, 4));

        // With no duration the spans cannot be placed, so the spot that held the first pill must
        // show bare paper.
        row.duration = 0;
        image = render(row, look);
        EXPECT_TRUE(near(pixel(image, 110, 30), resolved(Brand::paper, look)));
    }
}
