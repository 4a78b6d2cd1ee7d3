/*
 * Moves the side files' answers into the optional fields, asking for the webcam last.
 */
#include "Editor/EditorRecording.h"

#include "Editor/RecordingSideFiles.h"

namespace zevrin {

void EditorRecording::readSideFiles(const RecordingSideFiles& sideFiles,
                                    const std::filesystem::path& video)
{
    events = sideFiles.events(video);
    auto pointer = sideFiles.pointer(video);
    // Only events has been set by now; the pointer and webcam fields keep whatever they held
    // before.
    if (!pointer)
        return;
    pointerTrack = std::move(pointer->track);
    pointerClean = QString::fromStdString(pointer->clean.string());
    if (auto camera = sideFiles.camera(video)) {
        camTrack = std::move(camera->track);
        camFile = QString::fromStdString(camera->movie.string());
    }
}

} // namespace zevrin
