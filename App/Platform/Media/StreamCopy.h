#pragma once
// The beginning of a movie written into a new file without decoding anything: the first video
// track and every audio track, packet for packet with their bytes and times unchanged, up to an
// end time, the index put at the front so that the file starts playing while it loads.
//
// Exactly the frames that start before the end are shown, each for its whole length: the picture
// ends where the next frame would start. A frame shown later that one of them is decoded from (a
// P-frame behind B-frames) is copied too, with its own time, and the track's edit ends where
// the kept frames end, so decoders use it and players that follow the edit show nothing of it. The
// movie's times start where the source's do, so only a span that starts at the source's own start
// can be copied this way (a later start would have to begin at a key frame).
//
// The source is outside input and is opened like every movie we read (`TrackDecoder`'s limits).
// Blocking; one thread.

#include "Platform/Media/MediaSettings.h"

#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>

namespace zevrin::StreamCopy {

// Called after every packet copied with the source time reached, in seconds.
using Progress = std::function<void(double seconds)>;

// Writes `to` (which should not exist; a partial file is left for the caller to remove on a
// throw). Throws MediaReadError for the source, MediaError for the new file, MediaCancelled when
// `cancel` became true.
void run(const QString& from, const std::filesystem::path& to, MediaFileType type,
         double endSeconds, const std::atomic<bool>* cancel, const Progress& progress = {});

} // namespace zevrin::StreamCopy
