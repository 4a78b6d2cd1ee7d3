/*
 * Converts tools to and from their stored names through one shared table, and sorts them into
 * shape and drawing groups.
 */
#include "Core/Ink/Tool.h"

namespace zevrin {

namespace {

// In declaration order, so a tool's underlying value indexes its name.
constexpr std::array<std::string_view, allTools.size()> toolNames = {
    "pen",   "highlighter", "eraser",    "strokeEraser", "select",
    "line",  "arrow",       "rectangle", "ellipse",      "text",
    "laser", "spotlight",   "magnifier", "step",         "textGrab",
};

} // namespace

std::string_view rawValue(Tool tool)
{
    // A value cast from outside the enum makes at() throw std::out_of_range instead of reading
    // past the table.
    return toolNames.at(static_cast<std::size_t>(tool));
}

std::optional<Tool> toolFromRawValue(std::string_view text)
{
    for (Tool tool : allTools)
        if (rawValue(tool) == text)
            return tool;
    return std::nullopt;
}

bool isShape(Tool tool)
{
    switch (tool) {
    case Tool::line:
    case Tool::arrow:
    case Tool::rectangle:
    case Tool::ellipse:
        return true;
    default:
        return false;
    }
}

bool isDrawingTool(Tool tool)
{
    switch (tool) {
    case Tool::eraser:
    case Tool::strokeEraser:
    case Tool::select:
    case Tool::laser:
    case Tool::spotlight:
    case Tool::magnifier:
    case Tool::textGrab:
        return false;
    // Pen, highlighter, text, step and the four shapes land here; a newly added tool counts as
    // drawing unless listed above.
    default:
        return true;
    }
}

} // namespace zevrin
