#pragma once
// Where a recording's side files live and what they are called. The JSON side files (event
// log, pointer track, camera track) go to "Zevrin/rec-events" in the user's data folder; the
// copy without the drawn pointer and the webcam movie go to its sibling "Zevrin/rec-clean".
// Every name comes from the movie's file name alone, its last extension swapped, so the
// recorder that writes them and the editor that reads them always agree.

#include "Core/Recording/RecordingsFolder.h"

#include <filesystem>

namespace zevrin::RecordingSideNames {

std::filesystem::path eventsFolder(const RecordingsFolder::UserDirs& dirs);
std::filesystem::path cleanFolder(const RecordingsFolder::UserDirs& dirs);
// "Clip.mp4" -> "Clip.mov" (the copy without the pointer).
std::filesystem::path cleanName(const std::filesystem::path& video);
// "Clip.mp4" -> "Clip.cam.mov" (the webcam movie).
std::filesystem::path camName(const std::filesystem::path& video);

} // namespace zevrin::RecordingSideNames
