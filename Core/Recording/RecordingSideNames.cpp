/*
 * Derives side-file folders and names purely from paths, without touching the disk.
 */
#include "Core/Recording/RecordingSideNames.h"

namespace zevrin::RecordingSideNames {

std::filesystem::path eventsFolder(const RecordingsFolder::UserDirs& dirs)
{
    return dirs.applicationSupport() / "Zevrin" / "rec-events";
}

std::filesystem::path cleanFolder(const RecordingsFolder::UserDirs& dirs)
{
    return dirs.applicationSupport() / "Zevrin" / "rec-clean";
}

std::filesystem::path cleanName(const std::filesystem::path& video)
{
    // The movie's folder is dropped, so the result is a bare name.
    return video.filename().replace_extension(".mov");
}

std::filesystem::path camName(const std::filesystem::path& video)
{
    // "Clip.v2.mp4" becomes "Clip.v2.cam.mov".
    return video.filename().replace_extension(".cam.mov");
}

} // namespace zevrin::RecordingSideNames
