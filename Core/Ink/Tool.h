#pragma once
// The drawing tools and their size rules. The stored form of a tool (the "tool" setting) is its
// case name.

#include <array>
#include <optional>
#include <string_view>

namespace zevrin {

enum class Tool {
    pen,
    highlighter,
    eraser,       // area eraser: cuts away the parts of strokes inside a circle
    strokeEraser, // removes whole strokes it touches
    select,
    line,
    arrow,
    rectangle,
    ellipse,
    text,
    laser,
    spotlight,
    magnifier,
    step,
    textGrab,
};

// Every tool in declaration order.
inline constexpr std::array<Tool, 15> allTools = {
    Tool::pen,   Tool::highlighter, Tool::eraser,    Tool::strokeEraser, Tool::select,
    Tool::line,  Tool::arrow,       Tool::rectangle, Tool::ellipse,      Tool::text,
    Tool::laser, Tool::spotlight,   Tool::magnifier, Tool::step,         Tool::textGrab,
};

std::string_view rawValue(Tool tool);
// The tool whose name equals the text exactly (case-sensitive); nothing for any other text.
std::optional<Tool> toolFromRawValue(std::string_view text);

// Shape tools draw by dragging an outline.
bool isShape(Tool tool);
// Whether the tool puts ink or items on the canvas; choosing a colour while a tool that draws
// nothing is active switches to the pen.
bool isDrawingTool(Tool tool);

// Size rules shared by every tool, all in points.
namespace ToolRules {

struct SizeRange
{
    double lowerBound;
    double upperBound;

    constexpr bool contains(double v) const { return v >= lowerBound && v <= upperBound; }
};

// The pen size; requested sizes are rounded and clamped into it.
inline constexpr SizeRange sizeRange{1, 40};
// Alpha put into the pen colour for highlighter strokes.
inline constexpr double highlighterAlpha = 0.45;

// Font size of a text item written at pen size `size`.
constexpr double fontSize(double size)
{
    return size * 5 > 16 ? size * 5 : 16;
}
// Diameter of the area eraser's circle; the eraser works with half of it as radius.
constexpr double eraserDiameter(double size)
{
    return size * 3 + 8;
}
// A highlighter is as wide as the eraser at the same size, so it erases what it covers.
constexpr double highlighterWidth(double size)
{
    return size * 3 + 8;
}

} // namespace ToolRules

} // namespace zevrin
