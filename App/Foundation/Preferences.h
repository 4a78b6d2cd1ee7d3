#pragma once
// Typed access to the settings several parts share, each with the value that applies when the
// key is missing or holds another type. Nothing is cached: every read goes to the store, so a
// change made elsewhere is seen at once. Callable from any thread.
//
// The Boolean settings follow one rule: a stored Boolean is returned, anything else (missing,
// a text even if it says "NO", a number, an array) reads as true. The recorder's webcam and
// teleprompter flags use the plain Boolean read instead, so they are false when missing.
//
// Settings without an accessor here are read and written on d() by the parts that own them.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"
#include "Core/Ink/Tool.h"
#include "Core/Recording/RecorderChoice.h"
#include "Foundation/SystemFont.h"
#include "Platform/Settings/UserDefaults.h"

#include <optional>
#include <string_view>

namespace zevrin::Preferences {

// The user's settings store.
UserDefaults& d();

bool usageStats();
// "hideToolbarInRecordings", as the Settings window shows it on its switch.
bool hideToolbarChoice();
// The same value, read by floating windows to keep out of captures while it is on.
bool hideToolbarInRecordings();
bool smartShapes();
bool smartHighlighterChoice();
bool smartHighlighter();
bool stickyInk();
bool toolbarVisible();
bool firstRun();
bool autoUpdate();
bool holdToDraw();

// Red, green and blue from "penColor" when it holds exactly three numbers (not clamped), with
// alpha 1; else the first pen colour of the palette.
RGBA penColor();
// Stores red, green and blue; alpha is not kept.
void setPenColor(const RGBA& color);

// Stores a tool's case name under "tool"; the text-grab tool is never stored.
void setTool(Tool tool);
void setToolRawValue(std::string_view rawValue);

// The toolbar's stored left and top edge (global points, bottom-left origin), and the older
// position key: a point when the key holds exactly two numbers.
std::optional<Point> toolbarTopLeft();
std::optional<Point> toolbarOrigin();

RecorderChoice recorderChoice();
// Writes every key of the choice, kind first.
void setRecorderChoice(const RecorderChoice& choice);

// The webcam bubble's size in points when one is stored as a number.
std::optional<double> webcamSize();

} // namespace zevrin::Preferences
