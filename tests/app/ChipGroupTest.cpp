/*
 * Checks a row of chips of which one is selected: their sizes, what a click does and how they are
 * painted. Rectangles come from the label widths, and clicks, hit tests and colour samples are all
 * aimed through those same rectangles. A click that changes the selection is reported through
 * onChange, while a change made by code is not.
 */
#include "Foundation/Controls/ChipGroup.h"

#include "ControlTestSupport.h"

#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;
using namespace zevrin::testing;

TEST(ChipGroup, LaysOutChipsOnceFromTheirLabels)
{
    ChipGroup chips({"Circle", "Wide"}, 0);
    // Must be the font the chips are drawn with, or the expected widths would not match.
    const QFontMetricsF metrics(systemFont(12.5, QFont::Medium));
    const double a = std::ceil(metrics.horizontalAdvance("Circle"));
    const double b = std::ceil(metrics.horizontalAdvance("Wide"));
    ASSERT_EQ(chips.rects().size(), 2u);
    EXPECT_EQ(chips.rects()[0], QRectF(0, 0, a + 26, 30));
    // A chip is its label plus 26, and the gap is 6, so the second starts at a + 26 + 6. The total
    // is a + 32 + b + 26 = a + b + 58.
    EXPECT_EQ(chips.rects()[1], QRectF(a + 32, 0, b + 26, 30));
    EXPECT_EQ(chips.sizeHint(), QSize(int(a + b + 58), 30));

    ChipGroup empty({}, 0);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 30));
}

TEST(ChipGroup, ClicksPickAnotherChipAndCodeStaysSilent)
{
    ChipGroup chips({"Small", "Medium", "Large"}, 1);
    std::vector<int> reported;
    chips.onChange = [&](int index) { reported.push_back(index); };
    const auto centre = [&](int i) { return chips.rects()[std::size_t(i)].center().toPoint(); };

    QTest::mouseClick(&chips, Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(chips.selected(), 2);
    QTest::mouseClick(&chips, Qt::LeftButton, {}, centre(2)); // already selected
    // Two points past the edge is still inside the gap of 6.
    const QPoint gap(int(chips.rects()[0].right()) + 2, 15);
    QTest::mouseClick(&chips, Qt::LeftButton, {}, gap);
    QTest::mouseClick(&chips, Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(reported, (std::vector<int>{2, 0}));

    chips.setSelected(1);
    EXPECT_EQ(chips.selected(), 1);
    EXPECT_EQ(reported.size(), 2u);

    // The far edge of a chip belongs to the gap.
    EXPECT_EQ(chips.chipAt({chips.rects()[0].right(), 10}), -1);
    EXPECT_EQ(chips.chipAt({chips.rects()[0].right() - 0.5, 10}), 0);
}

TEST(ChipGroup, SelectedChipIsFilledWithInk)
{
    for (Look look : {Look::light, Look::dark}) {
        ChipGroup chips({"Screen", "Window"}, 1);
        const QImage image = render(chips, look);
        const QRectF first = chips.rects()[0];
        const QRectF second = chips.rects()[1];
        // Six points in from the left lies in the padding beside the label, so the sample meets
        // the fill and not the text.
        EXPECT_TRUE(near(pixel(image, second.left() + 6, 15), resolved(Brand::ink, look)));
        EXPECT_TRUE(near(pixel(image, first.left() + 6, 15), resolved(Brand::paper, look)));
        EXPECT_TRUE(near(pixel(image, first.center().x(), 0.5), resolved(Brand::edge, look), 40));
    }
}
