/*
 * Supplies the parts of the engine interface that need no running capture: failure texts, the
 * factory for the live engine, and the rescue of a finished movie under another name. The rescue
 * tries a series of dated names and never overwrites a file.
 */
#include "Recorder/RecordingEngine.h"

#include "Foundation/AppServices.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/Runtime/Log.h"
#include "Recorder/RecordingEngineLive.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

namespace zevrin {

namespace fs = std::filesystem;

const char* englishText(RecordingEngine::FailureCase c)
{
    switch (c) {
    case RecordingEngine::FailureCase::writer:
        // A writer failure has no fixed sentence and ends at the empty string below, since it
        // carries the writer's own text.
        break;
    case RecordingEngine::FailureCase::recovered:
        return "The recording could not be saved under its usual name. It is kept as “%@” in the "
               "same folder.";
    case RecordingEngine::FailureCase::noDisplay:
        return "The screen to record was not found.";
    case RecordingEngine::FailureCase::noWindow:
        return "The window to record has closed.";
    }
    return "";
}

QString RecordingEngine::describe(const Error& error)
{
    if (const auto* failure = std::get_if<Failure>(&error))
        return failure->description();
    // The variant holds either a Failure or a QString, so once the first is ruled out this get
    // finds its type.
    return std::get<QString>(error);
}

std::unique_ptr<RecordingEngine> RecordingEngine::create(const AppServices& services)
{
    return std::make_unique<RecordingEngineLive>(
        RecordingSources::system(services.settings, services.clock, services.screen),
        services.clock);
}

std::optional<fs::path> RecordingEngine::recover(const fs::path& file,
                                                 std::chrono::system_clock::time_point at)
{
    return recoverRecording(file, at);
}

std::optional<fs::path> recoverRecording(const fs::path& file,
                                         std::chrono::system_clock::time_point at)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[64] = {};
    // The C library's own formatting, so the user's locale never changes the digits.
    std::strftime(date, sizeof date, "%Y-%m-%d at %H.%M.%S", &local);
    const std::string base = std::string("Zevrin recovered ") + date;
    // The first try has no number, as in "Zevrin recovered 2025-01-02 at 03.04.05.mp4"; the second
    // ends in " 2.mp4", and so on up to " 20.mp4".
    for (int n = 1; n <= 20; ++n) {
        const fs::path candidate =
            file.parent_path() / (n == 1 ? base + ".mp4" : base + " " + std::to_string(n) + ".mp4");
        std::error_code ec;
        // Links are not followed, so a dangling link also counts as taken, as does a name whose
        // status cannot be read.
        if (fs::symlink_status(candidate, ec).type() != fs::file_type::not_found)
            continue;
        try {
            // Another process may take the name after the check above, so the move itself must
            // also refuse to replace. That case arrives as EEXIST and leads to the next number;
            // other errors end the search.
            moveIntoPlace(file.string(), candidate.string(), Replace::never);
            Log::error("recorder: finished recording kept as " + candidate.filename().string());
            return candidate;
        } catch (const std::system_error& e) {
            // Taken in the meantime: the next name.
            if (e.code().value() == EEXIST)
                continue;
            Log::error(std::string("recorder: recovery rename failed: ") + e.code().message());
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace zevrin
