#pragma once
// The sound of an edited movie on its output time line: every kept audio track cut into the
// edit's pieces, each piece stretched to its new length with the pitch kept, placed where the
// piece lands in the output, all tracks summed into one stereo stream, the music looped from its
// start under it with its gain, and the sum held within full scale.
//
// Players play only the first of several audio tracks, so an edit never keeps them apart: the
// microphone and the system sound of a recording both end up in the one track.
//
// The work goes piece by piece and, inside a piece, in chunks of a few seconds, so memory stays
// small whatever the length. Stretching runs through libavfilter's "rubberband" (pitch kept at
// any rate); a build without it falls back to "atempo", which keeps the pitch less cleanly.
//
// Sources and music are outside input and are read through `TrackDecoder` with its limits.
// Blocking and not thread-safe: one thread runs it; the cancel flag is seen between chunks and
// packets.

#include "Core/Edit/TimeMap.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zevrin {

class EditSound
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    struct Track
    {
        QString path;
        int streamIndex = -1;
    };
    struct Music
    {
        QString path;
        // The music's gain at a time of the output, in seconds.
        std::function<float(double)> gain;
    };
    // Receives the mix in order: `frames` samples of each channel from output sample `start`.
    using Sink = std::function<void(const float* const* planes, int frames, std::int64_t start)>;

    // Music shorter than this is left out.
    static constexpr double minMusicSeconds = 0.5;

    // Music that cannot be read, has no sound or is too short is left out here, without an
    // error: the movie is then saved without it.
    EditSound(std::vector<Track> tracks, std::vector<TimeMap::Piece> pieces,
              std::optional<Music> music, const std::atomic<bool>* cancel = nullptr);

    bool hasMusic() const { return music_.has_value(); }
    // Whether there is any sound to write at all.
    bool isSilent() const { return tracks_.empty() && !music_; }

    // Mixes the whole output into `sink`. Throws MediaReadError when a source cannot be read and
    // MediaCancelled when cancelled.
    void run(const Sink& sink) const;

    // Whether stretching keeps the pitch with "rubberband" (else "atempo" stands in).
    static bool hasRubberband();

private:
    std::vector<Track> tracks_;
    std::vector<TimeMap::Piece> pieces_;
    std::optional<Music> music_;
    int musicStream_ = -1;
    double musicSeconds_ = 0;
    const std::atomic<bool>* cancel_;
};

} // namespace zevrin
