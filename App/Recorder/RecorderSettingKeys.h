#pragma once
// The settings the recorder keeps: the presenter effects, the webcam bubble's shape, the
// teleprompter, the picked camera and microphone, and whether its own pointer is recorded. The
// choice of what to record and the bubble's size are shared with Settings (SettingKeys.h).

#include "Core/Recording/CamShape.h"
#include "Platform/Settings/SettingKey.h"

#include <cstdint>
#include <string>

namespace zevrin::RecorderSettingKeys {

namespace Rules {
// A whole number that names a shape; anything else is the circle.
std::optional<CamShape> readShape(const SettingsValue& value);
std::optional<SettingsValue> writeShape(const CamShape& shape);
} // namespace Rules

// The presenter effects: on under the converting read, off when missing.
inline const SettingKey<bool> cursorHalo{"cursorHalo", false, &SettingReads::plainBool};
inline const SettingKey<bool> showClicks{"showClicks", false, &SettingReads::plainBool};
inline const SettingKey<bool> showKeys{"showKeys", false, &SettingReads::plainBool};

inline const SettingKey<CamShape> webcamShape{"webcamShape", CamShape::circle, &Rules::readShape,
                                              &Rules::writeShape};

// Only a stored `false` keeps the app's own pointer out of a recording.
inline const SettingKey<bool> recOwnPointer{"recOwnPointer", true};

// The teleprompter's window frame (a rectangle as text), its script, speed and font size.
inline const SettingKey<std::string> prompterFrame{"prompterFrame", {}};
inline const SettingKey<std::string> prompterScript{"prompterScript", {}};
inline const SettingKey<std::int64_t> prompterWPM{"prompterWPM", 0};
inline const SettingKey<double> prompterFont{"prompterFont", 0};

// The unique IDs of the picked camera and microphone; missing means the system's default.
inline const SettingKey<std::string> cameraID{"recCameraID", {}};
inline const SettingKey<std::string> microphoneID{"recMicID", {}};

} // namespace zevrin::RecorderSettingKeys
