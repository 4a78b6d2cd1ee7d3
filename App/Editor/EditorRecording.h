#pragma once
// What loading learnt of the recording an editor shows: its events, the pointer's track and the
// clean copy it is drawn on, the webcam's track and movie, whether it has sound, its frame rate
// and picture size. The root view owns one and fills it while loading; its delegates read it.
// The edit never changes these facts. Main thread only.

#include "Core/Edit/RecEvents.h"
#include "Core/Recording/CameraTrack.h"
#include "Core/Recording/PointerTrack.h"
#include "Editor/EditDocument.h"
#include "Platform/Media/MediaComposition.h"

#include <QSizeF>
#include <QString>

#include <filesystem>
#include <optional>

namespace zevrin {

struct RecordingSideFiles;

struct EditorRecording
{
    std::optional<RecEvents> events;
    std::optional<PointerTrack> pointerTrack; // the pointer drawer's track
    std::optional<QString> pointerClean;
    std::optional<CameraTrack> camTrack;
    std::optional<QString> camFile;
    std::optional<MediaInfo> camMovie; // the opened webcam movie
    bool silent = false;
    double fps = 30;
    QSizeF videoSize{1920, 1080};

    // The side files of `video`: its events, and the pointer's track and clean copy when it has
    // them; only a recording with its own pointer track has a separate webcam.
    void readSideFiles(const RecordingSideFiles& sideFiles, const std::filesystem::path& video);

    // What the document's questions need to know of the recording.
    EditDocument::Recording facts() const
    {
        return {.events = events ? &*events : nullptr,
                .pointerTrack = pointerTrack.has_value(),
                .camMovie = camFile.has_value(),
                .video = QSize(int(videoSize.width()), int(videoSize.height())),
                .fps = fps};
    }
};

} // namespace zevrin
