#pragma once
// The stored settings several subsystems share, each with its type and the value that applies
// when it is missing. The Boolean switches follow one rule: a stored Boolean is returned,
// anything else (missing, a text even if it says "NO", a number) reads as true. The recorder's
// webcam and teleprompter flags keep the converting read instead, so they are false when
// missing. Keys only one subsystem uses live in that subsystem's table.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"
#include "Core/Ink/Tool.h"
#include "Core/Recording/RecorderChoice.h"
#include "Foundation/Brand.h"
#include "Platform/Settings/SettingKey.h"

#include <string>

namespace zevrin::SettingKeys {

namespace Rules {
// Red, green and blue from exactly three numbers (not clamped), alpha 1; alpha is not kept.
std::optional<RGBA> readColor(const SettingsValue& value);
std::optional<SettingsValue> writeColor(const RGBA& color);
// A point from exactly two numbers.
std::optional<Point> readPoint(const SettingsValue& value);
std::optional<SettingsValue> writePoint(const Point& point);
// A tool by its case name; none for an unknown name and for text grab, never restored.
std::optional<Tool> readTool(const SettingsValue& value);
std::optional<SettingsValue> writeTool(const Tool& tool);
// 0, 1 and 2 under the converting read; anything else is the screen.
std::optional<RecorderChoice::Kind> readKind(const SettingsValue& value);
std::optional<SettingsValue> writeKind(const RecorderChoice::Kind& kind);
} // namespace Rules

inline const SettingKey<bool> usageStats{"usageStats", true};
inline const SettingKey<bool> hideToolbarInRecordings{"hideToolbarInRecordings", true};
inline const SettingKey<bool> smartShapes{"smartShapes", true};
inline const SettingKey<bool> smartHighlighter{"smartHighlighter", true};
inline const SettingKey<bool> stickyInk{"stickyInk", true};
inline const SettingKey<bool> toolbarVisible{"toolbarVisible", true};
inline const SettingKey<bool> firstRun{"firstRun", true};
inline const SettingKey<bool> autoUpdate{"autoUpdate", true};
inline const SettingKey<bool> holdToDraw{"holdToDraw", true};

inline const SettingKey<RGBA> penColor{"penColor", Brand::penPalette.front().color,
                                       &Rules::readColor, &Rules::writeColor};
inline const SettingKey<Tool> tool{"tool", Tool::pen, &Rules::readTool, &Rules::writeTool};

// The toolbar's left and top edge (global points, bottom-left origin), and the older position.
inline const SettingKey<Point> toolbarTopLeft{"toolbarTopLeft", Point{}, &Rules::readPoint,
                                              &Rules::writePoint};
inline const SettingKey<Point> toolbarOrigin{"toolbarOrigin", Point{}, &Rules::readPoint,
                                             &Rules::writePoint};

// The recorder's choice.
inline const SettingKey<RecorderChoice::Kind> recKind{"recKind", RecorderChoice::Kind::screen,
                                                      &Rules::readKind, &Rules::writeKind};
inline const SettingKey<bool> recMic{"recMic", true};
inline const SettingKey<bool> recSystem{"recSystem", true};
inline const SettingKey<bool> recWebcam{"recWebcam", false, &SettingReads::plainBool};
inline const SettingKey<bool> recClicks{"recClicks", true};
inline const SettingKey<bool> recKeys{"recKeys", true};
inline const SettingKey<bool> recPrompter{"recPrompter", false, &SettingReads::plainBool};

// The webcam bubble's size in points.
inline const SettingKey<double> webcamSize{"webcamSize", 0};

// The interface language's code; missing follows the system.
inline const SettingKey<std::string> language{"language", {}};

// Whether a permission's note was shown and whether the user declined it; a missing mark reads
// as false.
inline const SettingKey<bool> permissionNoteShownAccessibility{"permissionNoteShown.accessibility",
                                                               false, &SettingReads::plainBool};
inline const SettingKey<bool> permissionNoteShownScreenRecording{
    "permissionNoteShown.screenRecording", false, &SettingReads::plainBool};
inline const SettingKey<bool> permissionNoteDeclinedAccessibility{
    "permissionNoteDeclined.accessibility", false, &SettingReads::plainBool};
inline const SettingKey<bool> permissionNoteDeclinedScreenRecording{
    "permissionNoteDeclined.screenRecording", false, &SettingReads::plainBool};

} // namespace zevrin::SettingKeys
