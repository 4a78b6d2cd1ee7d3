/*
 * Checks how the toolbar's frames are computed from its orientation, its state and the numbers of
 * items, with no window involved. Handle, draw button, tools, swatches with the slider, actions
 * and small buttons follow each other along the long side, with separators between the blocks; the
 * short side is 92 in both orientations. Tools and actions fill two lanes, so n of them need n / 2
 * steps, rounded up, each 36 long with gaps of 4.
 */
#include "Toolbar/ToolbarLayout.h"

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

using L = ToolbarLayout;

L::Input input(L::Orientation o, int tools, int actions, L::State s = L::State::expanded)
{
    return {o, s, tools, actions, 9};
}

} // namespace

TEST(ToolbarLayout, DefaultSizes)
{
    // The default pinned list: 9 tools, 5 actions plus "More tools" and Settings.
    struct Case
    {
        L::Orientation orientation;
        L::State state;
        QSizeF size;
    } cases[] = {
        {L::Orientation::vertical, L::State::expanded, {92, 606}},
        {L::Orientation::horizontal, L::State::expanded, {718, 92}},
        {L::Orientation::vertical, L::State::collapsed, {92, 109}},
        {L::Orientation::horizontal, L::State::collapsed, {161, 92}},
    };
    // The column of 606, traced: tools start at 75 and take 5 * 36 + 4 * 4 = 196, actions start at
    // 403 and take 4 * 36 + 3 * 4 = 156, and the small buttons start at 572, are 26 high and leave
    // 8 below.
    for (const Case& c : cases)
        EXPECT_EQ(L::compute(input(c.orientation, 9, 7, c.state)).size, c.size);
}

TEST(ToolbarLayout, VerticalFrames)
{
    const L l = L::compute(input(L::Orientation::vertical, 9, 7));
    EXPECT_EQ(l.handle, QRectF(8, 6, 76, 20));
    EXPECT_EQ(l.drawButton, QRectF(8, 30, 76, 32));
    // Stops the test here if the count is wrong, since indexing past the end is undefined.
    ASSERT_EQ(l.tools.size(), 9u);
    EXPECT_EQ(l.tools[0], QRectF(8, 75, 36, 36));
    EXPECT_EQ(l.tools[1], QRectF(48, 75, 36, 36));
    // The odd last tool leaves the second lane empty; the block still counts the column.
    EXPECT_EQ(l.tools[8], QRectF(8, 235, 36, 36));
    ASSERT_EQ(l.separators.size(), 4u);
    EXPECT_EQ(l.separators[1].first, QPointF(12, 277));
    EXPECT_EQ(l.swatches[0], QRectF(8, 284, 76.0 / 3, 22));
    EXPECT_EQ(l.swatches[8], QRectF(8 + 2 * 76.0 / 3, 328, 76.0 / 3, 22));
    EXPECT_EQ(l.sizeLabelPoint, QPointF(10, 356));
    EXPECT_EQ(l.slider, QRectF(8, 372, 76, 18));
    EXPECT_EQ(l.actions[0], QRectF(8, 403, 36, 36));
    EXPECT_EQ(l.smallButtons[0], QRectF(8, 572, 68.0 / 3, 26));
    // Two gaps of 4 leave 68 of the 76 for three buttons. Thirds are inexact in binary, hence the
    // tolerant comparison.
    EXPECT_DOUBLE_EQ(l.smallButtons[1].x(), 8 + 68.0 / 3 + 4);
    EXPECT_DOUBLE_EQ(l.smallButtons[2].x(), 8 + 2 * (68.0 / 3 + 4));
    EXPECT_EQ(L::separatorRect(l.separators[0]), QRectF(12, 68, 68, 1));
}

TEST(ToolbarLayout, HorizontalFrames)
{
    const L l = L::compute(input(L::Orientation::horizontal, 9, 7));
    EXPECT_EQ(l.handle, QRectF(6, 8, 20, 76));
    EXPECT_EQ(l.drawButton, QRectF(30, 30, 84, 32));
    // In a row the lanes lie one below the other: the second tool is 40 under the first, in the
    // same column.
    EXPECT_EQ(l.tools[1], QRectF(127, 48, 36, 36));
    EXPECT_EQ(l.swatches[0], QRectF(336, 13, 24, 22));
    EXPECT_EQ(l.slider, QRectF(416, 42, 86, 18));
    EXPECT_EQ(l.sizeLabelPoint, QPointF(418, 22));
    EXPECT_EQ(l.actions[0], QRectF(515, 8, 36, 36));
    EXPECT_EQ(l.smallButtons[2], QRectF(684, 8 + 2 * (68.0 / 3 + 4), 26, 68.0 / 3));
    EXPECT_EQ(L::separatorRect(l.separators[0]), QRectF(120, 12, 1, 68));
}

TEST(ToolbarLayout, NoPinnedToolsAndCollapsed)
{
    const L empty = L::compute(input(L::Orientation::vertical, 0, 2));
    EXPECT_TRUE(empty.tools.empty());
    EXPECT_EQ(empty.separators[0].first.y(), 68);
    // An empty tools block has no height but keeps both its separators, 7 + 6 = 13 apart.
    EXPECT_EQ(empty.separators[1].first.y(), 81);

    const L folded = L::compute(input(L::Orientation::vertical, 9, 7, L::State::collapsed));
    EXPECT_TRUE(folded.tools.empty());
    EXPECT_TRUE(folded.swatches.empty());
    EXPECT_EQ(folded.separators.size(), 1u);
    // The small buttons move up to where the tools would start; the 9 and 7 passed in play no
    // part.
    EXPECT_EQ(folded.smallButtons[0].y(), 75);
    const L row = L::compute(input(L::Orientation::horizontal, 9, 7, L::State::collapsed));
    EXPECT_EQ(row.smallButtons[0].x(), 127);
}
