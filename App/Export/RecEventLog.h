#pragma once
// A recording's event log on disk, and the folder it shares with the recording's other JSON side
// files (the pointer track and the camera track): "Zevrin/rec-events" in the user's data folder.
// The recorder writes a log when a recording is saved (RecEventRecorder), the editor writes the
// re-timed log of an edited copy, and both write through here, so the two kinds of file are
// written the same way: whole, replacing an older one, into a folder made when missing.
//
// Touches only files; safe on any thread.

#include "Core/Edit/RecEvents.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zevrin {

class RecEventLog
{
public:
    // "Zevrin/rec-events" in the user's data folder; not created here.
    static std::filesystem::path folder();
    // Writes `log` unchanged as the event log of `video` (an edited copy's re-timed log), making
    // the folder when needed; false, with an error line in the log, when it was not written.
    static bool write(const RecEvents& log, const std::filesystem::path& video);
    static bool write(const RecEvents& log, const std::filesystem::path& video,
                      const std::filesystem::path& folder);

    // Writes `json` whole as `folder`/`name`, making the folder first when asked; why it failed
    // otherwise. Every JSON side file of a recording is written this way.
    static std::optional<std::string> writeSideFile(const std::filesystem::path& folder,
                                                    const std::string& name,
                                                    const std::string& json, bool makeFolder);
};

} // namespace zevrin
