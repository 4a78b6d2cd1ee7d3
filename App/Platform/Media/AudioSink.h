#pragma once
// Where the preview player's sound goes: 32-bit float stereo at 48 kHz, interleaved. The sink
// also keeps the player's master clock: `playedSeconds` is how much of what was written has been
// heard. A sink is opened for every stretch of playback (start, seek, rate change) and closed at
// its end, so its played time always counts from the stretch's start.
//
// `NullAudioSink` plays nothing at the pace of the host clock, for machines and tests without a
// sound server; `openPulseAudioSink` (Platform/Audio) plays through the sound server. The
// interface lives with the player that writes to it, below the sound server's library.
//
// One thread at a time (the player's render thread).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace zevrin {

class Clock;

class AudioSink
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    static constexpr std::size_t bytesPerSecond = sampleRate * channels * sizeof(float);

    virtual ~AudioSink() = default;
    virtual std::size_t writableBytes() = 0;
    virtual bool write(const void* data, std::size_t bytes) = 0;
    virtual void setCorked(bool corked) = 0;
    // Everything has been written: play the rest even if it does not fill the buffer.
    virtual void finish() = 0;
    virtual std::optional<double> playedSeconds() = 0;
    virtual bool healthy() = 0;
};

// Opens a sink for a new stretch of playback; null when there is no sound output.
using AudioSinkFactory = std::function<std::unique_ptr<AudioSink>()>;

class NullAudioSink final : public AudioSink
{
public:
    // Holds at most this much written but unplayed sound, like a server's buffer.
    static constexpr double bufferSeconds = 0.25;

    explicit NullAudioSink(const Clock& clock);
    std::size_t writableBytes() override;
    bool write(const void* data, std::size_t bytes) override;
    void setCorked(bool corked) override;
    void finish() override {}
    std::optional<double> playedSeconds() override;
    bool healthy() override { return true; }

private:
    double elapsed() const;
    const Clock& clock_;
    double writtenSeconds_ = 0;
    double startedAt_ = -1; // host seconds of the first write; playback starts there
    double corkedAt_ = -1;
    double corkedFor_ = 0;
};

} // namespace zevrin
