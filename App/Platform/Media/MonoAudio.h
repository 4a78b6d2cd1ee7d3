#pragma once
// The first audio track of a movie as one channel of 16-bit samples at a chosen rate: what a
// speech engine listens to. The channels are mixed down by FFmpeg's own matrix, each at the same
// weight, so speech recorded on one side only is kept.
//
// The samples are read once, whole, through `TrackDecoder` with its limits on outside input; an
// hour at 16 kHz is some 115 MB. Blocking and not thread-safe: one thread runs a read; the
// cancel flag is seen between packets.

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace zevrin {

struct MonoAudio
{
    int rate = 0;
    // Movie time, in seconds, at which the first sample plays (the audio may start late).
    double start = 0;
    std::vector<std::int16_t> samples;

    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0; }

    // None when the movie has no audio track it can decode. Throws MediaReadError when the
    // file cannot be read and MediaCancelled when cancelled.
    static std::optional<MonoAudio> read(const QString& path, int rate,
                                         const std::atomic<bool>* cancel = nullptr);
};

} // namespace zevrin
