/*
 * Decodes the first audio track of a file and passes it on in interleaved pieces, at most one per
 * decoded frame plus a tail. readAudioTrack() opens the path twice: firstAudioStream() looks
 * through the stream list, then a second TrackDecoder decodes the stream found. The resampler is
 * set up from the first decoded frame.
 */
#include "Platform/Media/AudioFileReader.h"

#include "Platform/Media/AudioEncoder.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/TrackDecoder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <vector>

namespace zevrin {

int firstAudioStream(const QString& path, const std::atomic<bool>* cancel)
{
    const TrackDecoder container(path, -1, cancel);
    const AVFormatContext* format = container.format();
    for (unsigned i = 0; format && i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return int(i);
    return -1;
}

void readAudioTrack(const QString& path, int sampleRate, int channels,
                    const std::function<bool(std::span<const float>)>& piece,
                    const std::atomic<bool>* cancel, double* declaredSeconds)
{
    if (declaredSeconds)
        *declaredSeconds = 0;
    const int stream = firstAudioStream(path, cancel);
    if (stream < 0)
        return;
    TrackDecoder decoder(path, stream, cancel);
    if (declaredSeconds) {
        const AVStream* s = decoder.stream();
        const AVFormatContext* f = decoder.format();
        // The track's own length wins; the container's, counted in AV_TIME_BASE units, is the
        // fallback. A duration of 96000 with a time base of 1/48000 gives 2 seconds, and an unset
        // duration is negative and fails the test.
        if (s && s->duration > 0)
            *declaredSeconds = double(s->duration) * av_q2d(s->time_base);
        else if (f && f->duration > 0)
            *declaredSeconds = double(f->duration) / AV_TIME_BASE;
    }
    SwrHandle swr;
    std::vector<float> out;
    const auto convert = [&](const AVFrame* frame) {
        const int capacity = swr_get_out_samples(swr.get(), frame ? frame->nb_samples : 0);
        if (capacity <= 0)
            return true;
        // One buffer serves all pieces, so the span given to `piece` is valid only during that
        // call.
        out.resize(std::size_t(capacity) * std::size_t(channels));
        // Interleaved output has a single plane, so one pointer is enough for any channel count.
        auto* planes = reinterpret_cast<std::uint8_t*>(out.data());
        const int got = checkFFmpeg(
            swr_convert(swr.get(), &planes, capacity,
                        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                        frame ? frame->nb_samples : 0),
            "audio conversion failed");
        // A frame that yields no samples yet counts as "go on"; `piece` is not called with an
        // empty span.
        return got <= 0 ||
               piece(std::span<const float>(out).first(std::size_t(got) * std::size_t(channels)));
    };
    while (AVFrame* frame = decoder.next()) {
        if (!swr) {
            AVChannelLayout layout{};
            av_channel_layout_default(&layout, channels);
            checkFFmpeg(swr_alloc_set_opts2(swr.address(), &layout, AV_SAMPLE_FMT_FLT, sampleRate,
                                            &frame->ch_layout, AVSampleFormat(frame->format),
                                            frame->sample_rate, 0, nullptr),
                        "cannot set up audio conversion");
            if (channels == 2 && frame->ch_layout.nb_channels == 1)
                monoOnBothSides(swr.get());
            checkFFmpeg(swr_init(swr.get()), "cannot set up audio conversion");
        }
        // When `piece` asks to stop, the resampler's tail is dropped too.
        if (!convert(frame))
            return;
    }
    // What the resampler still holds.
    if (swr)
        convert(nullptr);
}

} // namespace zevrin
