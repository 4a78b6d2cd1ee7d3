/*
 * Encodes a recording's events as JSON and stores them in a side file named after the video. Both
 * `write` overloads end in `writeSideFile`, which reports a failure as text; `write` turns that
 * text into a log line and false.
 */
#include "Export/RecEventLog.h"

#include "Core/Recording/RecordingSideNames.h"
#include "Core/Recording/RecordingsFolder.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/Runtime/Log.h"

#include <system_error>

namespace zevrin {

std::filesystem::path RecEventLog::folder()
{
    return RecordingSideNames::eventsFolder(RecordingsFolder::UserDirs::fromEnvironment());
}

bool RecEventLog::write(const RecEvents& log, const std::filesystem::path& video)
{
    return write(log, video, folder());
}

bool RecEventLog::write(const RecEvents& log, const std::filesystem::path& video,
                        const std::filesystem::path& into)
{
    const std::optional<std::string> json = log.encoded();
    if (!json) {
        Log::error("recorder: events not saved: a time or position is not a number");
        return false;
    }
    // Only the video's file name is passed on, so the folder the video lies in plays no part in
    // where its log goes.
    if (const auto failure =
            writeSideFile(into, RecEvents::logName(video.filename().string()), *json, true)) {
        Log::error("recorder: events not saved: " + *failure);
        return false;
    }
    return true;
}

std::optional<std::string> RecEventLog::writeSideFile(const std::filesystem::path& folder,
                                                      const std::string& name,
                                                      const std::string& json, bool makeFolder)
{
    // A folder that cannot be made throws filesystem_error, which derives from system_error, so it
    // comes back as text just as a system_error from the write does. Other exceptions leave the
    // function.
    try {
        if (makeFolder)
            std::filesystem::create_directories(folder);
        AtomicFile::write((folder / name).string(), json, Replace::allowed);
        return std::nullopt;
    } catch (const std::system_error& error) {
        return error.code().message();
    }
}

} // namespace zevrin
