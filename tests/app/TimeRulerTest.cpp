/*
 * Checks the ruler above a video timeline: its tick spacing and labels as plain functions, and its
 * scrubbing, repainting and drawing through a real widget. The widget tests first set a size, a
 * video length and a visible slice, which together fix how many points one second takes. The
 * expected positions follow from that scale. Scrubbing reports through callbacks, which the test
 * collects in order.
 */
#include "Editor/TimeRuler.h"

#include "ControlTestSupport.h"
#include "TimelineTestSupport.h"

#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

void showVideo(TimeRuler& ruler, double duration, double start, double length, int width)
{
    ruler.resize(width, 24);
    ruler.range = TrimRange(duration);
    ruler.shown = TimeWindow(duration);
    // Start and length are written directly after construction, so a test can show a slice that
    // runs past the end of the video.
    ruler.shown.start = start;
    ruler.shown.length = length;
}

} // namespace

TEST(TimeRuler, StepTable)
{
    struct Case
    {
        double duration, width, step;
    };
    // The smallest step whose ticks are far enough apart wins. The last two cases put the limit at
    // 64 points: a one-second gap of 64 passes, 63.9 moves on to 2. For 600 s over 1120, 30 s
    // would give 56 points, so 60 s with 112 is taken. 7200 s over 100 gets 3600 although that
    // gives only 50. An empty or negative duration or width gives 1.
    const std::vector<Case> cases = {
        {10, 640, 1},    {10, 600, 2},     {10, 1280, 0.5}, {7200, 100, 3600},
        {600, 1120, 60}, {60, 1120, 5},    {0, 640, 1},     {10, 0, 1},
        {-3, 640, 1},    {3600, 640, 600}, {1, 64, 1},      {1, 63.9, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeRuler::step(c.duration, c.width, TimeRuler::minGap), c.step)
            << c.duration << " s over " << c.width;
}

TEST(TimeRuler, Labels)
{
    struct Case
    {
        double t, step;
        const char* text;
    };
    // Time is cut, not rounded (59.9 gives 0:59), and minutes run on past an hour (4500 s is
    // 75:00). A step below one second adds a decimal.
    const std::vector<Case> cases = {
        {0, 1, "0:00"},        {15, 15, "0:15"},      {90, 30, "1:30"},     {4500, 300, "75:00"},
        {59.9, 1, "0:59"},     {0, 0.5, "0:00.0"},    {0.5, 0.5, "0:00.5"}, {1, 0.5, "0:01.0"},
        {12.5, 0.5, "0:12.5"}, {61.5, 0.5, "1:01.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeRuler::label(c.t, c.step), c.text) << c.t;
}

TEST(TimeRuler, ScrubsClampedToTheVideoAndIgnoresAnEmptyVideo)
{
    TimeRuler ruler;
    std::vector<double> scrubs;
    int ends = 0;
    ruler.onScrub = [&](double t) { scrubs.push_back(t); };
    ruler.onScrubEnd = [&] { ++ends; };
    showVideo(ruler, 0, 0, 0, 600);
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_TRUE(scrubs.empty());
    EXPECT_EQ(ends, 0);

    // Ten seconds over 600 points is 60 points per second: x 300 is 20 + 5 = 25, x -200 is 20 -
    // 3.33, and x 60 is 21. The release adds no fourth value, only the end call.
    showVideo(ruler, 60, 20, 10, 600);
    QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(300, 10));
    QTest::mouseMove(&ruler, QPoint(-200, 10));
    QTest::mouseMove(&ruler, QPoint(60, 10));
    QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(60, 10));
    ASSERT_EQ(scrubs.size(), 3U);
    EXPECT_DOUBLE_EQ(scrubs[0], 25);
    EXPECT_NEAR(scrubs[1], 20 - 10.0 / 3, 1e-9); // left of the slice, still inside the video
    EXPECT_DOUBLE_EQ(scrubs[2], 21);
    EXPECT_EQ(ends, 1);

    // Past the end of the video, even when the visible slice reaches beyond the end.
    scrubs.clear();
    // x 590 stands for about 64.8 s, which is clamped to 60.
    showVideo(ruler, 60, 55, 10, 600);
    QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(590, 10));
    EXPECT_EQ(scrubs, (std::vector<double>{60}));
    QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(590, 10));
}

TEST(TimeRuler, PlayheadRepaintsOnlyTheTwoMarkerAreas)
{
    TimeRuler ruler;
    showVideo(ruler, 600, 0, 600, 1120);
    RepaintRecorder recorder(ruler);
    ruler.setPlayhead(60);
    // The marker is 14 wide and centred on its time: 60 s lies at 60 * 1120 / 600 = 112, so it
    // starts at 105. The old one at 0 s starts at -7 and is clipped to the ruler.
    const QRegion expected = QRegion(QRect(-7, 15, 14, 9)) + QRect(105, 15, 14, 9);
    EXPECT_EQ(recorder.flush(), expected & ruler.rect());
    ruler.setPlayhead(60);
    EXPECT_TRUE(recorder.flush().isEmpty());
    EXPECT_EQ(ruler.markerRect(300), QRectF(553, 15, 14, 9));
}

TEST(TimeRuler, DrawsTicksLabelsAndMarkerInsideTheView)
{
    for (Look look : {Look::light, Look::dark}) {
        TimeRuler ruler;
        showVideo(ruler, 10, 0, 10, 640);
        ruler.setPlayhead(5);
        const QImage image = render(ruler, look);
        // Major ticks every 64 points, half-step ticks between them.
        EXPECT_TRUE(near(pixel(image, 128, 21), resolved(Brand::edge, look)));
        EXPECT_TRUE(near(pixel(image, 160, 22), resolved(Brand::edge, look)));
        // The half-step tick is short and does not reach up to this row.
        EXPECT_EQ(pixel(image, 160, 19).alpha(), 0);
        // The marker points down at 320.
        EXPECT_TRUE(near(pixel(image, 320, 20), resolved(Brand::ink, look)));
        // The first label starts at the left edge, the last one ends at the right edge.
        const auto columnHasText = [&](int x) {
            for (int y = 0; y < 12; ++y)
                if (image.pixelColor(x, y).alpha() > 100)
                    return true;
            return false;
        };
        EXPECT_TRUE(columnHasText(0) || columnHasText(1));
        EXPECT_TRUE(columnHasText(638) || columnHasText(637));
        // Ticks stop at the video's end: nothing past it when the slice reaches beyond.
        showVideo(ruler, 10, 5, 10, 640);
        // The video ends at (10 - 5) * 64 = 320, and starting at 325 leaves room for the last
        // tick. The marker, now at x 0, stays out of the range too.
        const QImage beyond = render(ruler, look);
        for (int x = 325; x < 640; ++x)
            EXPECT_EQ(pixel(beyond, x, 21).alpha(), 0) << x;
    }
    TimeRuler empty;
    empty.resize(200, 24);
    const QImage image = render(empty, Look::light);
    // With no video set, the ruler must paint nothing at all, so the whole image is compared with
    // a blank one.
    EXPECT_EQ(image, [&] {
        QImage blank(image.size(), image.format());
        blank.fill(Qt::transparent);
        return blank;
    }());
}
