/*
 * Turns requested or current values into permitted ones for pen size, board and pattern; nothing
 * stored is touched, so the caller has to assign the result.
 */
#include "Overlay/DrawingState.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

std::optional<double> DrawingState::penSizeFor(double requested)
{
    if (!std::isfinite(requested))
        return std::nullopt;
    return std::clamp(std::round(requested), ToolRules::sizeRange.lowerBound,
                      ToolRules::sizeRange.upperBound);
}

Board DrawingState::nextBoard(Board board)
{
    // From black the step wraps: (2 + 1) % 3 = 0, none.
    return static_cast<Board>((static_cast<int>(board) + 1) % 3);
}

int DrawingState::clampedPattern(int pattern)
{
    return std::clamp(pattern, 0, patternCount - 1);
}

const char* DrawingState::patternName(int pattern)
{
    static const char* const names[patternCount] = {"Plain", "Grid", "Lined", "Graph paper"};
    return names[clampedPattern(pattern)];
}

} // namespace zevrin
