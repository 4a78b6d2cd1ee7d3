/*
 * Lays the toolbar out in one pass along its length, with a separate branch for each orientation.
 * Each block starts from the end of the one before, carried in e1, e2 and b: the separator follows
 * 6 points after that end and the next block 13 points after it.
 */
#include "Toolbar/ToolbarLayout.h"

#include <algorithm>

namespace zevrin {

namespace {

// Three buttons and two 4-point gaps fill the 76 points across: 3 * 22.67 + 8 = 76.
constexpr double third = 68.0 / 3.0;

// Places n buttons two lanes across from `start` along the toolbar; returns where the block
// ends (where it started when empty).
double grid(int n, double start, bool vertical, std::vector<QRectF>& out)
{
    for (int i = 0; i < n; ++i) {
        const double along = start + (i / 2) * ToolbarLayout::pitch;
        const double across = (i % 2 == 0) ? 8 : 48;
        out.push_back(vertical ? QRectF(across, along, 36, 36) : QRectF(along, across, 36, 36));
    }
    // An odd last button takes a column of its own: 5 buttons from 75 make 3 columns and end at 75
    // + 3 * 36 + 2 * 4 = 191. The max keeps the gap term from going negative when n is 0.
    const int columns = (n + 1) / 2;
    return start + columns * ToolbarLayout::buttonSide + std::max(columns - 1, 0) * 4;
}

} // namespace

QRectF ToolbarLayout::separatorRect(const std::pair<QPointF, QPointF>& separator)
{
    const auto& [a, b] = separator;
    // Separators run along one axis, so one difference is 0 and becomes the line's 1-point
    // thickness.
    return {a.x(), a.y(), std::max(b.x() - a.x(), 1.0), std::max(b.y() - a.y(), 1.0)};
}

ToolbarLayout ToolbarLayout::compute(const Input& input)
{
    ToolbarLayout l;
    const bool collapsed = input.state == State::collapsed;
    if (input.orientation == Orientation::vertical) {
        l.handle = {8, 6, 76, 20};
        l.drawButton = {8, 30, 76, 32};
        l.separators.push_back({{12, 68}, {80, 68}});
        double b = 75;
        if (!collapsed) {
            // With 9 tools, 9 swatches and 7 actions, e1 is 271, label 356, e2 559 and the height
            // 606.
            const double e1 = grid(input.tools, 75, true, l.tools);
            l.separators.push_back({{12, e1 + 6}, {80, e1 + 6}});
            const double y0 = e1 + 13;
            for (int k = 0; k < input.swatches; ++k)
                l.swatches.push_back(
                    {8 + (k % 3) * 76.0 / 3.0, y0 + (k / 3) * 22.0, 76.0 / 3.0, 22});
            const int rows = (input.swatches + 2) / 3;
            const double label = y0 + rows * 22 + 6;
            l.sizeLabelPoint = {10, label};
            l.slider = {8, label + 16, 76, 18};
            l.separators.push_back({{12, label + 40}, {80, label + 40}});
            const double e2 = grid(input.actions, label + 47, true, l.actions);
            l.separators.push_back({{12, e2 + 6}, {80, e2 + 6}});
            b = e2 + 13;
        }
        for (int i = 0; i < 3; ++i)
            l.smallButtons[std::size_t(i)] = {8 + i * (third + 4), b, third, 26};
        // The collapsed 109 is the same sum with b still at 75: 75 + 26 + 8.
        l.size = {thickness, collapsed ? 109 : b + 26 + 8};
        return l;
    }
    l.handle = {6, 8, 20, 76};
    l.drawButton = {30, 30, 84, 32};
    l.separators.push_back({{120, 12}, {120, 80}});
    double b = 127;
    if (!collapsed) {
        const double e1 = grid(input.tools, 127, false, l.tools);
        l.separators.push_back({{e1 + 6, 12}, {e1 + 6, 80}});
        const double x0 = e1 + 13;
        // Three rows end at 13 + 3 * 22 = 79, so nine swatches fit. The three columns take 72
        // points, which leaves 8 before the slider.
        for (int k = 0; k < input.swatches; ++k)
            l.swatches.push_back({x0 + (k % 3) * 24.0, 13 + (k / 3) * 22.0, 24, 22});
        l.slider = {x0 + 80, 42, 86, 18};
        l.sizeLabelPoint = {x0 + 82, 22};
        l.separators.push_back({{x0 + 172, 12}, {x0 + 172, 80}});
        const double e2 = grid(input.actions, x0 + 179, false, l.actions);
        l.separators.push_back({{e2 + 6, 12}, {e2 + 6, 80}});
        b = e2 + 13;
    }
    for (int i = 0; i < 3; ++i)
        l.smallButtons[std::size_t(i)] = {b, 8 + i * (third + 4), 26, third};
    l.size = {collapsed ? 161 : b + 26 + 8, thickness};
    return l;
}

} // namespace zevrin
