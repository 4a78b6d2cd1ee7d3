#pragma once
// Typed access to the settings several parts share, each with the value that applies when the
// key is missing or holds another type (the keys and their rules: SettingKeys.h). Nothing is
// cached: every read goes to the store, so a change made elsewhere is seen at once. Callable
// from any thread.
//
// Every accessor works on the store it is given: a manager passes the settings of the services
// it was built with, so a test's private store is the one read.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"
#include "Core/Ink/Tool.h"
#include "Core/Recording/RecorderChoice.h"
#include "Foundation/SettingKeys.h"
#include "Foundation/SystemFont.h"
#include "Platform/Settings/UserDefaults.h"

#include <optional>
#include <string_view>

namespace zevrin::Preferences {

bool usageStats(const UserDefaults& store);
// "hideToolbarInRecordings", as the Settings window shows it on its switch.
bool hideToolbarChoice(const UserDefaults& store);
// The same value, read by floating windows to keep out of captures while it is on.
bool hideToolbarInRecordings(const UserDefaults& store);
bool smartShapes(const UserDefaults& store);
bool smartHighlighterChoice(const UserDefaults& store);
bool smartHighlighter(const UserDefaults& store);
bool stickyInk(const UserDefaults& store);
bool toolbarVisible(const UserDefaults& store);
bool firstRun(const UserDefaults& store);
bool autoUpdate(const UserDefaults& store);
bool holdToDraw(const UserDefaults& store);

// Red, green and blue from "penColor" when it holds exactly three numbers (not clamped), with
// alpha 1; else the first pen colour of the palette.
RGBA penColor(const UserDefaults& store);
// Stores red, green and blue; alpha is not kept.
void setPenColor(const RGBA& color, UserDefaults& store);

// Stores a tool's case name under "tool"; the text-grab tool is never stored.
void setTool(Tool tool, UserDefaults& store);
// The same by case name; a name that is no tool is not stored.
void setToolRawValue(std::string_view rawValue, UserDefaults& store);

// The toolbar's stored left and top edge (global points, bottom-left origin), and the older
// position key: a point when the key holds exactly two numbers.
std::optional<Point> toolbarTopLeft(const UserDefaults& store);
std::optional<Point> toolbarOrigin(const UserDefaults& store);

RecorderChoice recorderChoice(const UserDefaults& store);
// Writes every key of the choice, kind first.
void setRecorderChoice(const RecorderChoice& choice, UserDefaults& store);

// The webcam bubble's size in points when one is stored as a number.
std::optional<double> webcamSize(const UserDefaults& store);

} // namespace zevrin::Preferences
