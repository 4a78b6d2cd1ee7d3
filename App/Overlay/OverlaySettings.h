#pragma once
// The settings only the overlay keeps across runs, with the rules for reading them back: a
// damaged or out-of-range value never reaches the drawing state. The pen colour and the
// writing of the tool are shared settings (Preferences).

#include "Core/Ink/Tool.h"

namespace zevrin {

class UserDefaults;

namespace OverlaySettings {

// "tool": the saved tool by case name; pen when missing or unknown, and for text grab, which
// is never restored.
Tool tool(const UserDefaults& d);
// "penSize": 6 when missing, not positive or not finite; else clamped to the tool's size range.
double penSize(const UserDefaults& d);
void setPenSize(UserDefaults& d, double size);
// "boardPattern": 0 when missing, clamped to 0...3.
int boardPattern(const UserDefaults& d);
void setBoardPattern(UserDefaults& d, int pattern);
// "fadeInk": false when missing.
bool fadeInk(const UserDefaults& d);
void setFadeInk(UserDefaults& d, bool on);

} // namespace OverlaySettings

} // namespace zevrin
