#pragma once
// Where every control of the toolbar goes, as a pure function of what is shown: a fixed column
// 92 points wide (vertical) or a fixed row 92 points high (horizontal) whose length follows the
// number of pinned items. Coordinates are the view's: top-left origin, y down.
//
// Pinned items sit in two blocks, tools then actions, each a grid two buttons across; the
// actions block always ends with the "More tools" and Settings buttons. Collapsed, only the
// handle, the draw button and the three small buttons (collapse, orientation, quit) remain.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <utility>
#include <vector>

namespace zevrin {

struct ToolbarLayout
{
    enum class Orientation { vertical, horizontal };
    enum class State { expanded, collapsed };

    struct Input
    {
        Orientation orientation = Orientation::vertical;
        State state = State::expanded;
        int tools = 0;    // pinned items of kind tool
        int actions = 0;  // pinned items of kind action, plus "More tools" and Settings
        int swatches = 0; // palette swatches plus the custom one
    };

    static constexpr double thickness = 92;
    static constexpr double buttonSide = 36;
    static constexpr double pitch = 40;

    QRectF handle;
    QRectF drawButton;
    std::vector<QRectF> tools;
    std::vector<QRectF> actions;
    std::vector<QRectF> swatches;
    QRectF slider;
    QPointF sizeLabelPoint;
    // Collapse, orientation, quit.
    std::array<QRectF, 3> smallButtons;
    std::vector<std::pair<QPointF, QPointF>> separators;
    QSizeF size;

    static ToolbarLayout compute(const Input& input);
    // The rectangle a separator is filled as: at its start, at least 1 point each way.
    static QRectF separatorRect(const std::pair<QPointF, QPointF>& separator);
};

} // namespace zevrin
