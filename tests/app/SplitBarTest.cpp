/*
 * Sends mouse events to the split bar and checks what its callbacks report and how its grip looks.
 * A press begins a drag, moves report their vertical distance from the press point, and the
 * release ends it; a double click asks for a reset. The grip is wider and darker during a drag,
 * and hover is settled again at the release.
 */
#include "Editor/SplitBar.h"

#include "ControlTestSupport.h"
#include "TimelineTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

struct BarCalls
{
    // One list for all four callbacks, so a test checks their order as well as their number.
    std::vector<std::string> calls;

    void connect(SplitBar& bar)
    {
        bar.onBegin = [this] { calls.push_back("begin"); };
        bar.onEnd = [this] { calls.push_back("end"); };
        bar.onReset = [this] { calls.push_back("reset"); };
        bar.onDrag = [this](double d) { calls.push_back("drag " + std::to_string(int(d))); };
    }
};

} // namespace

TEST(SplitBar, DragReportsTheDistanceDownFromThePress)
{
    SplitBar bar;
    bar.resize(400, 10);
    BarCalls log;
    log.connect(bar);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_TRUE(bar.isDragging());
    // Distances count from the press at y = 5, not from the last move: -25 - 5 = -30, then 45 - 5
    // = 40. The sideways step to 210 plays no part.
    QTest::mouseMove(&bar, QPoint(200, -25));
    QTest::mouseMove(&bar, QPoint(210, 45));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(210, -25));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "drag -30", "drag 40", "end"}));
    // Released outside: the narrow grip again.
    EXPECT_FALSE(bar.isHovered());
    EXPECT_EQ(bar.grip(), QRectF(180, 3, 40, 4));
    // A move without a press reports nothing.
    QTest::mouseMove(&bar, QPoint(210, 8));
    EXPECT_EQ(log.calls.size(), 4U);
}

TEST(SplitBar, DoubleClickResetsWithoutDragging)
{
    SplitBar bar;
    bar.resize(400, 10);
    BarCalls log;
    log.connect(bar);
    doubleClick(&bar, QPoint(200, 5));
    // The first click still runs a full begin and end pair; the second adds no begin, only the
    // reset.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "end", "reset"}));
    EXPECT_FALSE(bar.isDragging());
    EXPECT_EQ(bar.cursor().shape(), Qt::SizeVerCursor);
}

TEST(SplitBar, GripGrowsWhileHoveredOrDragged)
{
    for (Look look : {Look::light, Look::dark}) {
        SplitBar bar;
        bar.resize(400, 10);
        QImage image = render(bar, look);
        EXPECT_TRUE(near(pixel(image, 200, 5), resolved(Brand::edge, look)));
        // x = 175 lies outside the resting grip (180 to 220) but inside the wide one (172 to 228),
        // so this pixel tells the two apart.
        EXPECT_EQ(pixel(image, 175, 5).alpha(), 0);
        EXPECT_EQ(pixel(image, 200, 1).alpha(), 0);

        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(200, 5));
        image = render(bar, look);
        EXPECT_EQ(bar.grip(), QRectF(172, 3, 56, 4));
        EXPECT_TRUE(near(pixel(image, 175, 5), resolved(Brand::ink2, look)));
        // Leaving while dragging keeps the highlight.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&bar, &leave);
        EXPECT_EQ(bar.grip().width(), 56);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(200, 5));
        // The release point lies on the bar, so it counts as hovered even though a Leave came
        // before.
        EXPECT_TRUE(bar.isHovered());
    }
}
