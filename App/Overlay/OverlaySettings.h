#pragma once
// The settings the overlay keeps across runs, with the rules for reading them back: a damaged
// or out-of-range value never reaches the drawing state.

#include "Core/RGBA.h"
#include "Core/Tool.h"

namespace zevrin {

class UserDefaults;

namespace OverlaySettings {

// "tool": the saved tool by case name; pen when missing or unknown, and for text grab, which
// is never restored.
Tool tool(const UserDefaults& d);
// Stores the tool's case name; text grab is never stored.
void setTool(UserDefaults& d, Tool tool);
// "penSize": 6 when missing, not positive or not finite; else clamped to the tool's size range.
double penSize(const UserDefaults& d);
void setPenSize(UserDefaults& d, double size);
// "boardPattern": 0 when missing, clamped to 0...3.
int boardPattern(const UserDefaults& d);
void setBoardPattern(UserDefaults& d, int pattern);
// "fadeInk": false when missing.
bool fadeInk(const UserDefaults& d);
void setFadeInk(UserDefaults& d, bool on);
// "penColor": red, green and blue, alpha 1; the palette's first colour unless three numbers.
RGBA penColor(const UserDefaults& d);
void setPenColor(UserDefaults& d, const RGBA& color);
// "smartShapes" and "smartHighlighter": on unless stored as false.
bool smartShapes(const UserDefaults& d);
bool smartHighlighter(const UserDefaults& d);

} // namespace OverlaySettings

} // namespace zevrin
