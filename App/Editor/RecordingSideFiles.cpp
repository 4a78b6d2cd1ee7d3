#include "Editor/RecordingSideFiles.h"

#include "Core/Recording/RecordingsFolder.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace zevrin {

namespace {

// Side files are small JSON; anything far larger is not one of ours.
constexpr std::uintmax_t maxSideFileBytes = 256u << 20;

std::optional<std::string> readSmallFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > maxSideFileBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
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

} // namespace

RecordingSideFiles RecordingSideFiles::standard()
{
    const std::filesystem::path zevrin =
        RecordingsFolder::UserDirs::fromEnvironment().applicationSupport() / "Zevrin";
    return {zevrin / "rec-events", zevrin / "rec-clean"};
}

std::filesystem::path RecordingSideFiles::cleanName(const std::filesystem::path& video)
{
    return video.filename().replace_extension(".mov");
}

std::filesystem::path RecordingSideFiles::camName(const std::filesystem::path& video)
{
    return video.filename().replace_extension(".cam.mov");
}

std::optional<RecEvents> RecordingSideFiles::events(const std::filesystem::path& video) const
{
    const auto text = readSmallFile(eventsFolder / RecEvents::logName(fileName(video)));
    if (!text)
        return std::nullopt;
    std::optional<RecEvents> log = RecEvents::decode(*text);
    if (log && log->edited.value_or(false))
        return std::nullopt;
    return log;
}

std::optional<RecordingSideFiles::Pointer>
RecordingSideFiles::pointer(const std::filesystem::path& video) const
{
    const std::filesystem::path clean = cleanFolder / cleanName(video);
    if (!isFile(clean))
        return std::nullopt;
    const auto text = readSmallFile(eventsFolder / PointerTrack::logName(fileName(video)));
    if (!text)
        return std::nullopt;
    std::optional<PointerTrack> track = PointerTrack::decode(*text);
    if (!track || track->isEmpty())
        return std::nullopt;
    return Pointer{clean, std::move(*track)};
}

std::optional<RecordingSideFiles::Camera>
RecordingSideFiles::camera(const std::filesystem::path& video) const
{
    const std::filesystem::path movie = cleanFolder / camName(video);
    if (!isFile(movie))
        return std::nullopt;
    const auto text = readSmallFile(eventsFolder / CameraTrack::logName(fileName(video)));
    if (!text)
        return std::nullopt;
    std::optional<CameraTrack> track = CameraTrack::decode(*text);
    if (!track || track->places.empty())
        return std::nullopt;
    return Camera{movie, std::move(*track)};
}

} // namespace zevrin
