#include "Platform/Audio/PulseAudioSink.h"

#include "Platform/Audio/PulsePlayback.h"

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

} // namespace zevrin
