#pragma once
// The files a recording leaves beside it for the editor: its event log, its pointer track and
// camera track (in the event-log folder, "Zevrin/rec-events" in the user's data folder), and the
// copy without the drawn pointer and the webcam movie (in its sibling "rec-clean"). Every name
// comes from the movie's file name alone (its last extension swapped), so a movie reached
// through a link finds the side files of the name it was opened by.
//
// Side files are outside input: a missing, unreadable, oversized or damaged file, or an empty
// track, reads as absent, silently; the editor then works without it. Any thread.

#include "Core/Edit/RecEvents.h"
#include "Core/Recording/CameraTrack.h"
#include "Core/Recording/PointerTrack.h"

#include <filesystem>
#include <optional>

namespace zevrin {

struct RecordingSideFiles
{
    std::filesystem::path eventsFolder;
    std::filesystem::path cleanFolder;

    // The user's folders ("Zevrin/rec-events" and "Zevrin/rec-clean" in the data folder).
    static RecordingSideFiles standard();

    struct Pointer
    {
        std::filesystem::path clean;
        PointerTrack track;
    };
    struct Camera
    {
        std::filesystem::path movie;
        CameraTrack track;
    };

    // The event log; a log marked edited is not used.
    std::optional<RecEvents> events(const std::filesystem::path& video) const;
    // The clean copy and the pointer track, when both are there and the track has samples.
    std::optional<Pointer> pointer(const std::filesystem::path& video) const;
    // The webcam movie and the camera track, when both are there and the track has places.
    std::optional<Camera> camera(const std::filesystem::path& video) const;

    static std::filesystem::path cleanName(const std::filesystem::path& video);
    static std::filesystem::path camName(const std::filesystem::path& video);
};

} // namespace zevrin
