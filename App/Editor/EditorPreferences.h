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
// Every accessor works on the application's store unless given another one. Nothing is cached:
// each read goes to the store, so the last editor to change a value decides what the next one
// starts with. Callable from any thread.

#include "Core/Edit/ExportOptions.h"
#include "Core/Edit/MusicLook.h"
#include "Core/Edit/VideoLook.h"
#include "Core/Recording/CameraLook.h"
#include "Foundation/Preferences.h"

#include <cstddef>
#include <span>

namespace zevrin::EditorPreferences {

VideoLook savedLook(const UserDefaults& store = Preferences::d());
void setSavedLook(const VideoLook& look, UserDefaults& store = Preferences::d());

CameraLook savedCamLook(const UserDefaults& store = Preferences::d());
void setSavedCamLook(const CameraLook& look, UserDefaults& store = Preferences::d());

ExportOptions savedExport(const UserDefaults& store = Preferences::d());
void setSavedExport(const ExportOptions& options, UserDefaults& store = Preferences::d());

MusicLook savedMusic(const UserDefaults& store = Preferences::d());
void setSavedMusic(const MusicLook& look, UserDefaults& store = Preferences::d());

// "captionsInVideo": a stored Boolean, else true.
bool burnCaptions(const UserDefaults& store = Preferences::d());
void setBurnCaptions(bool on, UserDefaults& store = Preferences::d());

// The index of the zoom level nearest `scale` (the lower index of two equally near ones); 0 for
// one level, 2 for none.
std::size_t nearest(double scale, std::span<const double> levels);
// Over the zoom chips' levels (1.25, 1.5, 2, 2.5, 3).
std::size_t nearest(double scale);

} // namespace zevrin::EditorPreferences
