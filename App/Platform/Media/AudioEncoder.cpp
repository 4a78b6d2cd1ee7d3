/*
 * Resamples PCM to planar floats, queues it in a FIFO and cuts it into AAC frames. Both encode()
 * and encodePlanar() go through placeAt(), which adds silence or reports an overlap to drop, and
 * then pushToFifo(), which hands full frames to encodeFromFifo() and drain(). Two counters carry
 * the time line: `written_` is the end of the FIFO and `encoded_` its front, so their difference
 * is what is queued. flush() has to come last, because it puts the codec into draining and no
 * audio can follow.
 */
#include "Platform/Media/AudioEncoder.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegLog.h"
#include "Platform/Media/MediaSample.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

namespace zevrin {

namespace {
// av_audio_fifo_write only reads the planes, whatever its signature says.
void** fifoPlanes(const float* const* planes)
{
    return const_cast<void**>(reinterpret_cast<const void* const*>(planes));
}
} // namespace

void monoOnBothSides(SwrContext* swr)
{
    // A microphone's one channel belongs on both sides at full level; FFmpeg's own upmix puts
    // it 3 dB down on each, as for a centre speaker.
    const double matrix[2] = {1.0, 1.0};
    swr_set_matrix(swr, matrix, 1);
}

AudioEncoder::AudioEncoder(const AudioSettings& settings, bool globalHeader)
{
    routeFFmpegLog();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        throw MediaError("the AAC encoder is not available");
    if (settings.sampleRate <= 0 || settings.channels <= 0)
        throw MediaError("audio rate and channels must be positive");
    codec_ = makeCodecContext(codec);
    AVCodecContext* c = codec_.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = settings.sampleRate;
    av_channel_layout_default(&c->ch_layout, settings.channels);
    c->bit_rate = settings.bitRate;
    // One tick is one output sample, so the running sample count serves as the frames' pts.
    c->time_base = AVRational{1, settings.sampleRate};
    // The codec's setup data then goes into the context's extradata for the file header; the flag
    // counts only if set before avcodec_open2.
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    checkFFmpeg(avcodec_open2(c, codec, nullptr), "cannot open the AAC encoder");

    // 4096 is just the starting size: av_audio_fifo_write enlarges the FIFO when more is queued.
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channels, 4096));
    if (!fifo_)
        throw MediaError("out of memory for audio", AVERROR(ENOMEM));
    frame_ = makeFrame();
    packet_ = makePacket();
}

AudioEncoder::~AudioEncoder() = default;

void AudioEncoder::configureResampler(const AudioPcm& pcm)
{
    const int format = pcm.format == PcmFormat::float32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    // Keeping the resampler while the input format stays the same keeps its filter history, so
    // consecutive buffers join without a seam.
    if (swr_ && swrRate_ == pcm.sampleRate && swrChannels_ == pcm.channels && swrFormat_ == format)
        return;
    AVChannelLayout in{};
    av_channel_layout_default(&in, pcm.channels);
    SwrHandle swr;
    const int made = swr_alloc_set_opts2(swr.address(), &codec_->ch_layout, AV_SAMPLE_FMT_FLTP,
                                         codec_->sample_rate, &in, AVSampleFormat(format),
                                         pcm.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    checkFFmpeg(made, "cannot set up audio conversion");
    if (pcm.channels == 1)
        monoOnBothSides(swr.get());
    checkFFmpeg(swr_init(swr.get()), "cannot set up audio conversion");
    // Stored only when fully set up, so an exception above leaves the previous resampler and its
    // recorded format matching each other.
    swr_ = std::move(swr);
    swrRate_ = pcm.sampleRate;
    swrChannels_ = pcm.channels;
    swrFormat_ = format;
}

// At 48000 Hz the tolerance is 0.02 * 48000 = 960 samples. Once started, audio 500 samples late or
// early gives 0 and is simply appended; 2000 late writes 2000 zeros first; 2000 early returns 2000
// for the caller to cut from the front. `written_` advances here for silence only, the audio
// itself is counted in pushToFifo().
std::int64_t AudioEncoder::placeAt(std::int64_t startSample)
{
    const std::int64_t tolerance = std::llround(jitterSeconds * codec_->sample_rate);
    std::int64_t gap = startSample - written_;
    // The first audio gets no tolerance, so even a small offset at the start is kept exactly.
    if (started_ && std::llabs(gap) <= tolerance)
        return 0;
    started_ = true;
    if (gap <= 0)
        return -gap;
    // Silence up to where this audio belongs.
    const int channels = codec_->ch_layout.nb_channels;
    std::vector<float> zeros(4096, 0.0f);
    // All planes can point at the same zeros, since the FIFO copies from them.
    std::vector<const float*> planes(static_cast<std::size_t>(channels), zeros.data());
    while (gap > 0) {
        const int n = int(std::min<std::int64_t>(gap, 4096));
        av_audio_fifo_write(fifo_.get(), fifoPlanes(planes.data()), n);
        written_ += n;
        gap -= n;
    }
    return 0;
}

void AudioEncoder::encode(const AudioPcm& pcm, double startSeconds, const PacketSink& sink)
{
    const std::int64_t frames = pcm.frameCount();
    if (frames <= 0 || pcm.sampleRate <= 0 || !std::isfinite(startSeconds))
        return;
    configureResampler(pcm);
    // An upper bound that includes what the resampler still holds; `converted` below is the real
    // count.
    const int outCapacity = swr_get_out_samples(swr_.get(), int(frames));
    if (outCapacity <= 0)
        return;
    const int channels = codec_->ch_layout.nb_channels;
    std::vector<float> out(std::size_t(outCapacity) * std::size_t(channels));
    std::vector<std::uint8_t*> planes(static_cast<std::size_t>(channels));
    for (int ch = 0; ch < channels; ++ch)
        planes[std::size_t(ch)] = reinterpret_cast<std::uint8_t*>(
            out.data() + std::size_t(ch) * std::size_t(outCapacity));
    const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(pcm.data())};
    const int converted =
        checkFFmpeg(swr_convert(swr_.get(), planes.data(), outCapacity, in, int(frames)),
                    "audio conversion failed");

    // The resampler holds back a few samples; they belong before this buffer's own.
    const std::int64_t start =
        std::llround(startSeconds * codec_->sample_rate) -
        (std::int64_t(converted) -
         std::llround(double(frames) * codec_->sample_rate / pcm.sampleRate));
    // `start` is chosen so that the converted samples end where the buffer's time ends. 441 frames
    // at 44100 Hz span 480 samples at 48000 Hz; if 496 come out, 16 of them belong to earlier
    // input and the start moves 16 samples back.
    std::int64_t skip = placeAt(start);
    // Also taken when the resampler gave nothing yet, as `skip` is at least 0.
    if (skip >= converted)
        return;
    std::vector<const float*> from(static_cast<std::size_t>(channels));
    for (int ch = 0; ch < channels; ++ch)
        from[std::size_t(ch)] = reinterpret_cast<const float*>(planes[std::size_t(ch)]) + skip;
    pushToFifo(from.data(), int(converted - skip), sink);
}

// Same placement as encode(), but the start is already in output samples and there is no resampler
// delay to correct. An overlap is cut by moving the plane pointers, so the caller's samples stay
// untouched.
void AudioEncoder::encodePlanar(const float* const* channels, int frames, std::int64_t startSample,
                                const PacketSink& sink)
{
    if (frames <= 0)
        return;
    const std::int64_t skip = placeAt(startSample);
    if (skip >= frames)
        return;
    const int count = codec_->ch_layout.nb_channels;
    std::vector<const float*> from(static_cast<std::size_t>(count));
    for (int ch = 0; ch < count; ++ch)
        from[std::size_t(ch)] = channels[ch] + skip;
    pushToFifo(from.data(), int(frames - skip), sink);
}

void AudioEncoder::pushToFifo(const float* const* planes, int frames, const PacketSink& sink)
{
    if (endSample_) {
        const std::int64_t room = *endSample_ - written_;
        if (room <= 0)
            return;
        // With the end at 1000 and 900 written, a block of 256 frames is cut to 100; after that
        // there is no room and later audio is dropped.
        frames = int(std::min<std::int64_t>(frames, room));
    }
    if (av_audio_fifo_write(fifo_.get(), fifoPlanes(planes), frames) < frames)
        throw MediaError("out of memory for audio", AVERROR(ENOMEM));
    written_ += frames;
    const int frameSize = codec_->frame_size > 0 ? codec_->frame_size : 1024;
    // A remainder below one frame waits for the next call: of 1500 samples queued, a frame of 1024
    // goes out and 476 stay.
    while (av_audio_fifo_size(fifo_.get()) >= frameSize)
        encodeFromFifo(frameSize, sink);
}

void AudioEncoder::encodeFromFifo(int frames, const PacketSink& sink)
{
    // The encoder may still hold a reference to the last frame's samples, so each frame drops its
    // buffer and gets a new one.
    av_frame_unref(frame_.get());
    frame_->nb_samples = frames;
    frame_->format = codec_->sample_fmt;
    frame_->sample_rate = codec_->sample_rate;
    checkFFmpeg(av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout),
                "audio encoding failed");
    checkFFmpeg(av_frame_get_buffer(frame_.get(), 0), "out of memory for audio");
    av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), frames);
    // The pts is the position of the frame's first sample, so it is set before the counter moves
    // on: 0, 1024, 2048 for full frames of 1024.
    frame_->pts = encoded_;
    encoded_ += frames;
    checkFFmpeg(avcodec_send_frame(codec_.get(), frame_.get()), "audio encoding failed");
    drain(sink);
}

void AudioEncoder::flush(const PacketSink& sink)
{
    if (swr_) {
        // What the resampler still holds.
        const int channels = codec_->ch_layout.nb_channels;
        const int rest = swr_get_out_samples(swr_.get(), 0);
        if (rest > 0) {
            std::vector<float> out(std::size_t(rest) * std::size_t(channels));
            std::vector<std::uint8_t*> planes(static_cast<std::size_t>(channels));
            for (int ch = 0; ch < channels; ++ch)
                planes[std::size_t(ch)] = reinterpret_cast<std::uint8_t*>(
                    out.data() + std::size_t(ch) * std::size_t(rest));
            // No input tells the resampler to give out its tail. The tail directly follows the
            // last audio, so it is pushed without placeAt(), but still cut at the end sample.
            const int got = swr_convert(swr_.get(), planes.data(), rest, nullptr, 0);
            if (got > 0) {
                std::vector<const float*> from(static_cast<std::size_t>(channels));
                for (int ch = 0; ch < channels; ++ch)
                    from[std::size_t(ch)] = reinterpret_cast<const float*>(planes[std::size_t(ch)]);
                pushToFifo(from.data(), got, sink);
            }
        }
    }
    // What is left may be more than one frame (silence put before audio that was then cut at
    // the end): whole frames first, only the last one short.
    const int frameSize = codec_->frame_size > 0 ? codec_->frame_size : 1024;
    // 2500 samples left with a frame size of 1024 go out as 1024, 1024 and 452.
    while (const int left = av_audio_fifo_size(fifo_.get()))
        encodeFromFifo(std::min(left, frameSize), sink);
    const int sent = avcodec_send_frame(codec_.get(), nullptr);
    // AVERROR_EOF means the encoder is already draining, as after an earlier flush, and is no
    // failure.
    if (sent < 0 && sent != AVERROR_EOF)
        checkFFmpeg(sent, "audio encoding failed");
    drain(sink);
}

void AudioEncoder::drain(const PacketSink& sink)
{
    for (;;) {
        const int got = avcodec_receive_packet(codec_.get(), packet_.get());
        // EAGAIN means the encoder wants more input before it gives another packet; EOF comes once
        // it has been drained after flush().
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        checkFFmpeg(got, "audio encoding failed");
        // The sink only borrows the packet: it is emptied right after the call and used again, so
        // a sink that keeps the data needs its own reference.
        sink(packet_.get());
        av_packet_unref(packet_.get());
    }
}

} // namespace zevrin
