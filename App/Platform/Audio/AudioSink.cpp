/*
 * Supplies two sound outputs behind one interface: one hands its calls on to a playback stream,
 * the other plays nothing but keeps time as if it did. The silent one starts its time at the first
 * write, halts it while corked and adds up the seconds written. Played and queued sound are worked
 * out from these on request, without a thread or timer.
 */
#include "Platform/Audio/AudioSink.h"

#include "Platform/Audio/PulsePlayback.h"
#include "Platform/Runtime/Clock.h"

#include <algorithm>

namespace zevrin {

namespace {

class PulseAudioSink final : public AudioSink
{
public:
    explicit PulseAudioSink(std::unique_ptr<PulsePlayback> playback)
        : playback_(std::move(playback))
    {
    }
    std::size_t writableBytes() override { return playback_->writableBytes(); }
    bool write(const void* data, std::size_t bytes) override
    {
        return playback_->write(data, bytes);
    }
    void setCorked(bool corked) override { playback_->setCorked(corked); }
    void finish() override { playback_->trigger(); }
    std::optional<double> playedSeconds() override { return playback_->playedSeconds(); }
    bool healthy() override { return playback_->healthy(); }

private:
    std::unique_ptr<PulsePlayback> playback_;
};

} // namespace

std::unique_ptr<AudioSink> openPulseAudioSink()
{
    PulsePlayback::Format format;
    format.rate = AudioSink::sampleRate;
    format.channels = AudioSink::channels;
    format.sample = PulsePlayback::Sample::float32;
    auto playback =
        // Seeks and pauses close the stream, so the buffer can be long enough to ride out a busy
        // machine; the clock is corrected for the latency it adds.
        PulsePlayback::open(format, "preview", PulsePlayback::Volume::normal, 0.5,
                            PulsePlayback::Start::whenBuffered, 1.0, nullptr);
    if (!playback)
        return nullptr;
    return std::make_unique<PulseAudioSink>(std::move(playback));
}

NullAudioSink::NullAudioSink(const Clock& clock) : clock_(clock) {}

// Time since the first write, less the corked time. Started at 10, corked from 12 to 15, asked at
// 18: 18 - 10 - 3 = 5 seconds. During a cork the end is corkedAt_, so the result stands still.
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
    // The cast cuts to whole frames before multiplying, so no frame is offered in part: 0.5 s at
    // 48 kHz stereo is 24000 * 2 * 4 = 192000 bytes.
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
    // A negative corkedAt_ means not corked. Repeating a state changes nothing; a second cork
    // would otherwise lose the time since the first.
    if (corked && corkedAt_ < 0)
        corkedAt_ = clock_.now();
    else if (!corked && corkedAt_ >= 0) {
        corkedFor_ += clock_.now() - corkedAt_;
        corkedAt_ = -1;
    }
}

std::optional<double> NullAudioSink::playedSeconds()
{
    // Capped by what was written: 3 seconds after a write of 2, only 2 have been played.
    return std::min(writtenSeconds_, elapsed());
}

} // namespace zevrin
