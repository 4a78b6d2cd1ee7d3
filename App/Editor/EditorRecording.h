#pragma once
// What loading learnt of the recording an editor shows: its events, the pointer's track and the
// clean copy it is drawn on, the webcam's track and movie, whether it has sound, its frame rate
// and picture size. The root view owns one and fills it while loading; its delegates read it.
// The edit never changes these facts. Main thread only.

#include "Core/Edit/RecEvents.h"
#include "Core/Recording/CameraTrack.h"
#include "Core/Recording/PointerTrack.h"
#include "Platform/Media/MediaComposition.h"

#include <QSizeF>
#include <QString>

#include <optional>

namespace zevrin {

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
};

} // namespace zevrin
