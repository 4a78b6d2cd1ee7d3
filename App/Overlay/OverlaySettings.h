#pragma once
// The settings only the overlay keeps across runs, with the rules for reading them back: a
// damaged or out-of-range value never reaches the drawing state. The pen colour, the tool and
// the smart switches are shared with Settings and the toolbar; they follow the same rules as
// Preferences, read from the store the overlay was given.

#include "Core/Geometry/RGBA.h"
#include "Core/Ink/Tool.h"
#include "Platform/Settings/SettingKey.h"

namespace zevrin {

class UserDefaults;

namespace OverlaySettings {

namespace Keys {
inline const SettingKey<double> penSize{"penSize", 6};
inline const SettingKey<std::int64_t> boardPattern{"boardPattern", 0, &SettingReads::plainInteger};
inline const SettingKey<bool> fadeInk{"fadeInk", false, &SettingReads::plainBool};
} // namespace Keys

// "tool": the saved tool by case name; pen when missing or unknown, and for text grab, which
// is never restored.
Tool tool(const UserDefaults& d);
// Stores the case name; text grab is never stored.
void setTool(UserDefaults& d, Tool tool);
// "penColor": red, green and blue when it holds exactly three numbers (alpha 1), else the
// first pen colour of the palette.
RGBA penColor(const UserDefaults& d);
// Stores red, green and blue; alpha is not kept.
void setPenColor(UserDefaults& d, const RGBA& color);
// "smartShapes", "smartHighlighter": a stored Boolean, else true.
bool smartShapes(const UserDefaults& d);
bool smartHighlighter(const UserDefaults& d);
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
