/*
 * Picks tracks by kind and gathers them into one list that plays as a single movie. `of` and
 * `joined` both build that list through `insert`, and `duration` is worked out from it on each
 * call. Tracks are copied in, so a composition does not depend on the `MediaInfo` it came from.
 */
#include "Platform/Media/MediaComposition.h"

#include <algorithm>

namespace zevrin {

namespace {

// The pointer leads into `tracks` itself; for a composition, a later `insert` may leave it
// dangling.
template <class Tracks> const MediaTrack* firstOf(const Tracks& tracks, TrackKind kind)
{
    for (const MediaTrack& track : tracks)
        if (track.kind == kind)
            return &track;
    return nullptr;
}

template <class Tracks> std::vector<MediaTrack> allOf(const Tracks& tracks, TrackKind kind)
{
    std::vector<MediaTrack> result;
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(result),
                 [kind](const MediaTrack& track) { return track.kind == kind; });
    return result;
}

} // namespace

Size MediaTrack::displaySize() const
{
    // A quarter turn swaps the sides: 1920 x 1080 stored at 90 degrees shows as 1080 x 1920.
    if (rotationDegrees == 90 || rotationDegrees == 270)
        return Size{naturalSize.height, naturalSize.width};
    return naturalSize;
}

const MediaTrack* MediaInfo::firstVideo() const
{
    return firstOf(tracks, TrackKind::video);
}

std::vector<MediaTrack> MediaInfo::tracksOf(TrackKind kind) const
{
    return allOf(tracks, kind);
}

MediaComposition MediaComposition::of(const MediaInfo& info)
{
    MediaComposition composition;
    for (const MediaTrack& track : info.tracks)
        composition.insert(track);
    return composition;
}

std::optional<MediaComposition> MediaComposition::joined(const MediaInfo& clean,
                                                         const MediaInfo& sound)
{
    // Sound in the clean copy is left out; a sound file without audio gives a silent composition.
    const MediaTrack* video = clean.firstVideo();
    if (!video)
        return std::nullopt;
    MediaComposition composition;
    composition.insert(*video);
    for (const MediaTrack& track : sound.tracksOf(TrackKind::audio))
        composition.insert(track);
    return composition;
}

void MediaComposition::insert(const MediaTrack& track)
{
    tracks_.push_back(track);
}

const MediaTrack* MediaComposition::firstVideo() const
{
    return firstOf(tracks_, TrackKind::video);
}

std::vector<MediaTrack> MediaComposition::tracksOf(TrackKind kind) const
{
    return allOf(tracks_, kind);
}

double MediaComposition::duration() const
{
    // Measured from time 0, so a track starting at 2 and lasting 5 gives 7; no tracks give 0.
    double longest = 0;
    for (const MediaTrack& track : tracks_)
        longest = std::max(longest, track.end());
    return longest;
}

} // namespace zevrin
