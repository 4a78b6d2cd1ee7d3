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
// Every accessor works on the application's store unless given another one: a manager built
// with its own services passes their settings, so a test's private store is the one read.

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

bool usageStats(const UserDefaults& store = d());
// "hideToolbarInRecordings", as the Settings window shows it on its switch.
bool hideToolbarChoice(const UserDefaults& store = d());
// The same value, read by floating windows to keep out of captures while it is on.
bool hideToolbarInRecordings(const UserDefaults& store = d());
bool smartShapes(const UserDefaults& store = d());
bool smartHighlighterChoice(const UserDefaults& store = d());
bool smartHighlighter(const UserDefaults& store = d());
bool stickyInk(const UserDefaults& store = d());
bool toolbarVisible(const UserDefaults& store = d());
bool firstRun(const UserDefaults& store = d());
bool autoUpdate(const UserDefaults& store = d());
bool holdToDraw(const UserDefaults& store = d());

// Red, green and blue from "penColor" when it holds exactly three numbers (not clamped), with
// alpha 1; else the first pen colour of the palette.
RGBA penColor(const UserDefaults& store = d());
// Stores red, green and blue; alpha is not kept.
void setPenColor(const RGBA& color, UserDefaults& store = d());

// Stores a tool's case name under "tool"; the text-grab tool is never stored.
void setTool(Tool tool, UserDefaults& store = d());
void setToolRawValue(std::string_view rawValue, UserDefaults& store = d());

// The toolbar's stored left and top edge (global points, bottom-left origin), and the older
// position key: a point when the key holds exactly two numbers.
std::optional<Point> toolbarTopLeft(const UserDefaults& store = d());
std::optional<Point> toolbarOrigin(const UserDefaults& store = d());

RecorderChoice recorderChoice(const UserDefaults& store = d());
// Writes every key of the choice, kind first.
void setRecorderChoice(const RecorderChoice& choice, UserDefaults& store = d());

// The webcam bubble's size in points when one is stored as a number.
std::optional<double> webcamSize(const UserDefaults& store = d());

} // namespace zevrin::Preferences
