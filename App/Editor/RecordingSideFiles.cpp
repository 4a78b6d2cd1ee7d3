/*
 * Finds and decodes the files that belong to a recording, given the movie's path. Each lookup
 * builds names from that path, reads the small text file through one size-limited reader and lets
 * the track type decode it. The pointer and camera lookups share a template that needs both halves
 * of a pair, and they add their own test for an empty track. Nothing is cached, so every call
 * looks at the disk again.
 */
#include "Editor/RecordingSideFiles.h"

#include "Core/Recording/RecordingSideNames.h"
#include "Core/Recording/RecordingsFolder.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>

namespace zevrin {

namespace {

// Side files are small JSON; anything far larger is not one of ours.
constexpr std::uintmax_t maxSideFileBytes = 256u << 20;

std::optional<std::string> readSmallFile(const std::filesystem::path& path)
{
    std::error_code error;
    // The overload with an error code reports a missing or unreachable file as false instead of
    // throwing. It also keeps folders and pipes out of the read below.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The size is known before anything is read, so an oversized file costs no memory. A file of
    // exactly 256 MiB still passes.
    if (error || size > maxSideFileBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return text;
}

std::string fileName(const std::filesystem::path& video)
{
    return video.filename().string();
}

bool isFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A side copy and the track that goes with it, when the copy exists and the track decodes.
template <typename Track>
std::optional<std::pair<std::filesystem::path, Track>>
sideCopy(const std::filesystem::path& copy, const std::filesystem::path& trackFile)
{
    // Only the copy's presence is tested here; whether it can be played is left to whoever opens
    // it.
    if (!isFile(copy))
        return std::nullopt;
    const auto text = readSmallFile(trackFile);
    if (!text)
        return std::nullopt;
    std::optional<Track> track = Track::decode(*text);
    if (!track)
        return std::nullopt;
    return std::pair{copy, std::move(*track)};
}

} // namespace

RecordingSideFiles RecordingSideFiles::standard()
{
    const auto dirs = RecordingsFolder::UserDirs::fromEnvironment();
    // Filled by position: the events folder first, then the clean folder. Both are paths, so
    // swapped fields would still compile.
    return {RecordingSideNames::eventsFolder(dirs), RecordingSideNames::cleanFolder(dirs)};
}

std::filesystem::path RecordingSideFiles::cleanName(const std::filesystem::path& video)
{
    return RecordingSideNames::cleanName(video);
}

std::filesystem::path RecordingSideFiles::camName(const std::filesystem::path& video)
{
    return RecordingSideNames::camName(video);
}

std::optional<RecEvents> RecordingSideFiles::events(const std::filesystem::path& video) const
{
    const auto text = readSmallFile(eventsFolder / RecEvents::logName(fileName(video)));
    if (!text)
        return std::nullopt;
    std::optional<RecEvents> log = RecEvents::decode(*text);
    // A log that carries no edited mark counts as unedited.
    if (log && log->edited.value_or(false))
        return std::nullopt;
    return log;
}

std::optional<RecordingSideFiles::Pointer>
RecordingSideFiles::pointer(const std::filesystem::path& video) const
{
    auto found = sideCopy<PointerTrack>(cleanFolder / cleanName(video),
                                        eventsFolder / PointerTrack::logName(fileName(video)));
    if (!found || found->second.isEmpty())
        return std::nullopt;
    return Pointer{std::move(found->first), std::move(found->second)};
}

std::optional<RecordingSideFiles::Camera>
RecordingSideFiles::camera(const std::filesystem::path& video) const
{
    // The movie lies in the clean folder, its track in the events folder.
    auto found = sideCopy<CameraTrack>(cleanFolder / camName(video),
                                       eventsFolder / CameraTrack::logName(fileName(video)));
    if (!found || found->second.places.empty())
        return std::nullopt;
    return Camera{std::move(found->first), std::move(found->second)};
}

} // namespace zevrin
