#pragma once
// The choices an editor remembers for the next recording it opens: the video look, the webcam
// bubble's look, the save options, the music choice and whether captions are burnt into saved
// videos. Edits themselves are never kept.
//
// The four looks are stored as JSON data. A stored value that cannot be read (missing, not
// data, not JSON, or refused by its type's reader: the video look takes missing keys, the
// others do not) is never reported: the default answers instead, and the next write replaces
// it. A value that has no JSON form (a number that is not finite) removes the key, so a later
// read answers the default rather than an older choice. Music always reads as switched off, so
// that a new editor starts silent with the last track, volume, lowering and fades.
//
// Every accessor works on the store it is given. Nothing is cached:
// each read goes to the store, so the last editor to change a value decides what the next one
// starts with. Callable from any thread.

#include "Core/Edit/ExportOptions.h"
#include "Core/Edit/MusicLook.h"
#include "Core/Edit/VideoLook.h"
#include "Core/Recording/CameraLook.h"
#include "Platform/Settings/SettingKey.h"
#include "Platform/Settings/UserDefaults.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <span>
#include <string_view>

namespace zevrin::EditorPreferences {

namespace Keys {

// A look kept as the JSON its type writes; none when its reader refuses the bytes.
template <class T> std::optional<T> readLook(const SettingsValue& value)
{
    const auto bytes = SettingReads::bytes(value);
    return bytes ? T::decode(std::string_view(*bytes)) : std::nullopt;
}
template <class T> std::optional<SettingsValue> writeLook(const T& look)
{
    const std::optional<std::string> json = look.encoded();
    return json ? std::optional(SettingWrites::bytes(*json)) : std::nullopt;
}

inline const SettingKey<VideoLook> look{"recLook", VideoLook{}, &readLook<VideoLook>,
                                        &writeLook<VideoLook>};
inline const SettingKey<CameraLook> camLook{"recCamLook", CameraLook{}, &readLook<CameraLook>,
                                            &writeLook<CameraLook>};
inline const SettingKey<ExportOptions> exportOptions{
    "recExport", ExportOptions{}, &readLook<ExportOptions>, &writeLook<ExportOptions>};
inline const SettingKey<MusicLook> music{"recMusic", MusicLook{}, &readLook<MusicLook>,
                                         &writeLook<MusicLook>};
inline const SettingKey<bool> burnCaptions{"captionsInVideo", true};
// The seconds of room the timeline keeps after the end.
inline const SettingKey<double> timelineExtra{"recTimelineExtra", 0};
// The zoom scale a new zoom starts with, whether a new edit zooms in on the clicks by itself,
// and the language captions were last made in (missing: the system's).
inline const SettingKey<double> zoomScale{"recZoomScale", 2};
inline const SettingKey<bool> autoZoom{"recAutoZoom", true};
inline const SettingKey<std::string> captionLanguage{"captionLanguage", {}};

} // namespace Keys

VideoLook savedLook(const UserDefaults& store);
void setSavedLook(const VideoLook& look, UserDefaults& store);

CameraLook savedCamLook(const UserDefaults& store);
void setSavedCamLook(const CameraLook& look, UserDefaults& store);

ExportOptions savedExport(const UserDefaults& store);
void setSavedExport(const ExportOptions& options, UserDefaults& store);

MusicLook savedMusic(const UserDefaults& store);
void setSavedMusic(const MusicLook& look, UserDefaults& store);

// "captionsInVideo": a stored Boolean, else true.
bool burnCaptions(const UserDefaults& store);
void setBurnCaptions(bool on, UserDefaults& store);

// The locale captions are offered in when none was chosen: the system's, where the C (POSIX)
// locale, which names no language, counts as US English.
QString captionLocale(const QLocale& system);

// The index of the zoom level nearest `scale` (the lower index of two equally near ones); 0 for
// one level, 2 for none.
std::size_t nearest(double scale, std::span<const double> levels);
// Over the zoom chips' levels (1.25, 1.5, 2, 2.5, 3).
std::size_t nearest(double scale);

} // namespace zevrin::EditorPreferences
