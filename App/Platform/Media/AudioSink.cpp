/*
 * Imitates a sound output by time alone and keeps no samples. The first write() starts the clock,
 * and elapsed() gives the time since then without the corked stretches; playedSeconds() and
 * writableBytes() compare it with the seconds written.
 */
#include "Platform/Media/AudioSink.h"

#include "Platform/Runtime/Clock.h"

#include <algorithm>

namespace zevrin {

NullAudioSink::NullAudioSink(const Clock& clock) : clock_(clock) {}

double NullAudioSink::elapsed() const
{
    if (startedAt_ < 0)
        return 0;
    const double until = corkedAt_ >= 0 ? corkedAt_ : clock_.now();
    return std::max(0.0, until - startedAt_ - corkedFor_);
}

std::size_t NullAudioSink::writableBytes()
{
    const double queued = writtenSeconds_ - std::min(writtenSeconds_, elapsed());
    const double room = std::max(0.0, bufferSeconds - queued);
    // With 0.1 s queued there is room for 0.15 s, about 7200 frames. Truncating before multiplying
    // offers whole stereo frames only.
    return static_cast<std::size_t>(room * static_cast<double>(sampleRate)) * channels *
           sizeof(float);
}

bool NullAudioSink::write(const void*, std::size_t bytes)
{
    if (startedAt_ < 0)
        startedAt_ = clock_.now();
    writtenSeconds_ += static_cast<double>(bytes) / static_cast<double>(bytesPerSecond);
    return true;
}

void NullAudioSink::setCorked(bool corked)
{
    if (corked && corkedAt_ < 0)
        corkedAt_ = clock_.now();
    else if (!corked && corkedAt_ >= 0) {
        corkedFor_ += clock_.now() - corkedAt_;
        corkedAt_ = -1;
    }
}

std::optional<double> NullAudioSink::playedSeconds()
{
    return std::min(writtenSeconds_, elapsed());
}

} // namespace zevrin
