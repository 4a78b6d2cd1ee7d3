/*
 * Turns a movie's first audio track into a single growing buffer of 16-bit mono samples. The probe
 * picks the track, the decoder yields its frames, and a resampler set up from the first frame
 * converts each of them; a last conversion without a frame empties what the resampler still holds.
 */
#include "Platform/Media/MonoAudio.h"

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/TrackDecoder.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace zevrin {

std::optional<MonoAudio> MonoAudio::read(const QString& path, int rate,
                                         const std::atomic<bool>* cancel)
{
    const MediaProbe::Result probed = MediaProbe::read(path);
    if (!probed.info)
        throw MediaReadError(probed.error.toStdString());
    const std::vector<MediaTrack> tracks = probed.info->tracksOf(TrackKind::audio);
    if (tracks.empty())
        return std::nullopt;
    TrackDecoder decoder(path, tracks.front().streamIndex, cancel);
    MonoAudio out;
    out.rate = rate;
    SwrHandle swr;
    std::vector<std::int16_t> scratch;
    bool first = true;
    const auto convert = [&](const AVFrame* frame) {
        // An upper bound that counts samples the resampler has buffered; `got` is what really came
        // out, and only that much of `scratch` is appended.
        const int capacity = swr_get_out_samples(swr.get(), frame ? frame->nb_samples : 0);
        if (capacity <= 0)
            return;
        scratch.resize(std::size_t(capacity));
        std::uint8_t* plane = reinterpret_cast<std::uint8_t*>(scratch.data());
        const int got = checkFFmpeg(
            swr_convert(swr.get(), &plane, capacity,
                        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                        frame ? frame->nb_samples : 0),
            "audio conversion failed");
        out.samples.insert(out.samples.end(), scratch.begin(), scratch.begin() + got);
    };
    while (AVFrame* frame = decoder.next()) {
        if (first) {
            first = false;
            // A first frame stamped before zero counts as starting at zero.
            out.start = std::max(0.0, decoder.secondsOf(frame));
            AVChannelLayout mono{};
            av_channel_layout_default(&mono, 1);
            checkFFmpeg(swr_alloc_set_opts2(swr.address(), &mono, AV_SAMPLE_FMT_S16, rate,
                                            &frame->ch_layout, AVSampleFormat(frame->format),
                                            frame->sample_rate, 0, nullptr),
                        "cannot set up audio conversion");
            checkFFmpeg(swr_init(swr.get()), "cannot set up audio conversion");
        }
        convert(frame);
    }
    // Without a single decoded frame there is no converter to drain, and the result has a rate but
    // no samples.
    if (swr)
        convert(nullptr);
    return out;
}

} // namespace zevrin
