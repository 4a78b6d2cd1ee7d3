#pragma once
// Reads the sound of a media file as plain samples: the first audio track, decoded and
// converted to interleaved 32-bit floats at the rate and channel count asked for (one channel
// is a downmix, two a stereo pair with a mono source on both sides at full level).
//
// Files are outside input and are opened through `TrackDecoder` with its limits. Blocking; one
// thread at a time per reader. Failures throw `MediaReadError`, a cancel `MediaCancelled`.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>

namespace zevrin {

// Index of the first audio stream of `path`, or -1 when it has none. Throws when the file
// cannot be opened.
int firstAudioStream(const QString& path, const std::atomic<bool>* cancel = nullptr);

// Hands every decoded piece of the first audio track to `piece` in order (interleaved frames of
// `channels` values); `piece` answers false to stop early. Reads nothing from a file without
// sound. `channels` is 1 or 2. `declaredSeconds`, when given, receives the length the file
// states for the track (0 when it states none): decoders may add a little padding at the end.
void readAudioTrack(const QString& path, int sampleRate, int channels,
                    const std::function<bool(std::span<const float>)>& piece,
                    const std::atomic<bool>* cancel = nullptr, double* declaredSeconds = nullptr);

} // namespace zevrin
