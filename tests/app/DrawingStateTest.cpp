/*
 * Checks the pure rules that keep drawing settings in range, with no overlay or window needed.
 */
#include "Overlay/DrawingState.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using zevrin::Board;
using zevrin::DrawingState;

TEST(DrawingState, PenSizeBoardAndPatternRules)
{
    struct Case
    {
        double requested;
        std::optional<double> size;
    };
    // Sizes are rounded and then held between 1 and 40: 6.5 gives 7 and 57 gives 40. NaN and
    // infinity give no size at all.
    for (const Case c : {Case{6.5, 7}, Case{0.2, 1}, Case{57, 40}, Case{-3, 1},
                         Case{std::numeric_limits<double>::quiet_NaN(), std::nullopt},
                         Case{-std::numeric_limits<double>::infinity(), std::nullopt}})
        EXPECT_EQ(DrawingState::penSizeFor(c.requested), c.size) << c.requested;
    // Boards go round in a circle: none, white, black, none.
    EXPECT_EQ(DrawingState::nextBoard(Board::none), Board::white);
    EXPECT_EQ(DrawingState::nextBoard(Board::white), Board::black);
    EXPECT_EQ(DrawingState::nextBoard(Board::black), Board::none);
    EXPECT_EQ(DrawingState::clampedPattern(-1), 0);
    EXPECT_EQ(DrawingState::clampedPattern(9), 3);
    EXPECT_EQ(std::string(DrawingState::patternName(3)), "Graph paper");
}
