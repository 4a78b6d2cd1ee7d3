/*
 * Decides whether a probed recording can be edited, then assembles the media the editor plays.
 * `load` starts with the recording itself as the answer and swaps in the side copies only after
 * the requested ones have proved usable, so each early return leaves a complete result.
 */
#include "Editor/RecordingLoader.h"

#include "Foundation/Localization/L10n.h"

#include <cmath>

namespace zevrin::RecordingLoader {

namespace {

QString heading()
{
    return L10n::text(QStringLiteral("This video can't be opened"));
}

// A video track with a zero width or height counts as no picture.
bool hasVideo(const MediaInfo& info)
{
    const MediaTrack* video = info.firstVideo();
    return video && video->naturalSize.width > 0 && video->naturalSize.height > 0;
}

} // namespace

std::optional<Refusal> check(const MediaProbe::Result& probed)
{
    // The reader's own words are for the log; the user reads this in their language.
    if (!probed.info)
        return Refusal{heading(), L10n::text(QStringLiteral("The video couldn't be read."))};
    if (!hasVideo(*probed.info))
        return Refusal{heading(), L10n::text(QStringLiteral("This file has no picture to edit."))};
    const double seconds = probed.info->duration;
    // NaN compares false with the limit and would pass without the finite test. Exactly 24 hours
    // is still accepted.
    if (!std::isfinite(seconds) || seconds > maxSeconds)
        return Refusal{heading(), L10n::text(QStringLiteral("This video is too long to edit."))};
    return std::nullopt;
}

Loaded load(const Request& request)
{
    Loaded loaded;
    loaded.composition = MediaComposition::of(request.recording);
    if (!request.clean)
        return loaded;
    const MediaProbe::Result clean = MediaProbe::read(*request.clean);
    std::optional<MediaComposition> joined;
    if (clean.info && hasVideo(*clean.info))
        joined = MediaComposition::joined(*clean.info, request.recording);
    // Reached both when the copy has no usable picture and when it could not be joined with the
    // recording.
    if (!joined) {
        loaded.fallback = QStringLiteral("trim: clean copy unreadable, using the recorded pointer");
        return loaded;
    }
    if (request.camMovie) {
        MediaProbe::Result cam = MediaProbe::read(*request.camMovie);
        if (!cam.info || !hasVideo(*cam.info)) {
            // Gives up the joined copy as well: it is put into the answer only below, so `camUsed`
            // is never true without `cleanUsed`.
            loaded.fallback = QStringLiteral(
                "trim: webcam movie unreadable, using the recorded pointer and camera");
            return loaded;
        }
        loaded.cam = std::move(cam.info);
        loaded.camUsed = true;
    }
    loaded.composition = std::move(*joined);
    loaded.cleanUsed = true;
    return loaded;
}

} // namespace zevrin::RecordingLoader
