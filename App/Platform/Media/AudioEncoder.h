#pragma once
// Turns PCM of any rate, channel count and sample format into AAC packets at the settings' rate
// and channel count. Audio is placed on the output time line by its time: a buffer that starts
// later than the audio so far leaves silence in between, one that starts earlier loses the part
// that overlaps, and differences below `jitterSeconds` are taken as clock jitter and ignored, so
// steady capture stays sample-continuous. Used by one thread at a time.
//
// Times are output samples (`sampleRate` per second) from the start of the file.

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/MediaSettings.h"
#include "Platform/Media/VideoEncoder.h" // PacketSink

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <cstdint>
#include <memory>
#include <optional>

namespace zevrin {

struct AudioPcm;

// For a one-channel source going to two channels: the same signal on both, at full level.
// Call before swr_init.
void monoOnBothSides(SwrContext* swr);

class AudioEncoder
{
public:
    static constexpr double jitterSeconds = 0.02;

    AudioEncoder(const AudioSettings& settings, bool globalHeader);
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    const AVCodecContext* context() const { return codec_.get(); }
    AVRational timeBase() const { return AVRational{1, codec_->sample_rate}; }

    // Interleaved PCM starting at `startSeconds` on the output time line.
    void encode(const AudioPcm& pcm, double startSeconds, const PacketSink& sink);
    // Planar float PCM already at the output rate and channel count (the mixdown's path);
    // `channels[c]` holds `frames` values.
    void encodePlanar(const float* const* channels, int frames, std::int64_t startSample,
                      const PacketSink& sink);
    // Nothing beyond this output sample is encoded (the session's end).
    void setEndSample(std::optional<std::int64_t> endSample) { endSample_ = endSample; }
    // Encodes what is left, the last frame short if need be, and drains the encoder.
    void flush(const PacketSink& sink);

private:
    struct FifoFree
    {
        void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
    };

    void configureResampler(const AudioPcm& pcm);
    // Moves the write position to `startSample`: silence for a gap; returns how many samples
    // at the front of the coming audio overlap what is already there.
    std::int64_t placeAt(std::int64_t startSample);
    void pushToFifo(const float* const* planes, int frames, const PacketSink& sink);
    void encodeFromFifo(int frames, const PacketSink& sink);
    void drain(const PacketSink& sink);

    CodecContextHandle codec_;
    SwrHandle swr_;
    int swrRate_ = 0;
    int swrChannels_ = 0;
    int swrFormat_ = -1;
    std::unique_ptr<AVAudioFifo, FifoFree> fifo_;
    FrameHandle frame_;
    PacketHandle packet_;
    std::int64_t written_ = 0; // output samples placed so far (fifo end)
    std::int64_t encoded_ = 0; // output samples handed to the encoder
    bool started_ = false;
    std::optional<std::int64_t> endSample_;
};

} // namespace zevrin
