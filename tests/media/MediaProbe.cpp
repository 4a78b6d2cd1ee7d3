/*
 * Demuxes movies with libavformat, decodes them with libavcodec and measures tones in the decoded
 * sound. probeMovie and decodeAudioMono each open the file themselves and read it to the end in
 * the same rhythm: send a packet, take out every frame that is ready, and finally send a null
 * packet to drain the decoder. tonePower needs no file and works on samples such as
 * decodeAudioMono returns.
 */
#include "MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zevrin::test {

namespace {
// Owns the demuxer context. The AVStream pointers taken from ctx->streams belong to it and are
// valid only while it lives.
struct Input
{
    AVFormatContext* ctx = nullptr;
    explicit Input(const std::filesystem::path& path)
    {
        if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
            throw std::runtime_error("cannot open " + path.string());
        // Reads some packets ahead to fill in stream details that the file's header may not give.
        if (avformat_find_stream_info(ctx, nullptr) < 0)
            throw std::runtime_error("no stream info in " + path.string());
    }
    ~Input() { avformat_close_input(&ctx); }
};
// Owns a decoder set up for one stream. The parameters are copied before avcodec_open2 because
// they carry the codec's setup data, which H.264 in MP4 keeps outside the packets.
struct Decoder
{
    AVCodecContext* ctx = nullptr;
    explicit Decoder(const AVStream* s)
    {
        const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
        ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, s->codecpar);
        ctx->pkt_timebase = s->time_base;
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            throw std::runtime_error("cannot open decoder");
    }
    ~Decoder() { avcodec_free_context(&ctx); }
};
} // namespace

ProbedMovie probeMovie(const std::filesystem::path& path)
{
    Input in(path);
    ProbedMovie movie;
    movie.format = in.ctx->iformat->name;
    // The container's duration is in microseconds: 4000000 becomes 4.0.
    movie.durationSeconds = double(in.ctx->duration) / AV_TIME_BASE;
    std::unique_ptr<Decoder> video;
    for (unsigned i = 0; i < in.ctx->nb_streams; ++i) {
        const AVStream* s = in.ctx->streams[i];
        const AVCodecParameters* p = s->codecpar;
        ProbedStream out;
        out.type = av_get_media_type_string(p->codec_type);
        out.codec = avcodec_get_name(p->codec_id);
        if (const char* profile = avcodec_profile_name(p->codec_id, p->profile))
            out.profile = profile;
        out.codecTag = p->codec_tag;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (const char* fmt = av_get_pix_fmt_name(AVPixelFormat(p->format)))
                out.pixelFormat = fmt;
            out.width = p->width;
            out.height = p->height;
            out.bt709 = p->color_primaries == AVCOL_PRI_BT709 && p->color_trc == AVCOL_TRC_BT709 &&
                        p->color_space == AVCOL_SPC_BT709;
            size_t size = 0;
            // The matrix is nine 32-bit integers, hence the 36 bytes required before it is read.
            if (const auto* m = reinterpret_cast<const std::int32_t*>(
                    av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, &size));
                m && size >= 36) {
                out.hasDisplayMatrix = true;
                out.rotationDegrees = av_display_rotation_get(m);
            }
            // Only the first video stream gets a decoder, the same stream that videoIndex picks
            // below.
            if (!video)
                video = std::make_unique<Decoder>(s);
        }
        out.sampleRate = p->sample_rate;
        out.channels = p->ch_layout.nb_channels;
        // A stream without a known duration keeps 0. Otherwise ticks times time base gives
        // seconds: 192000 ticks of 1/48000 are 4.
        if (s->duration != AV_NOPTS_VALUE)
            out.durationSeconds = double(s->duration) * av_q2d(s->time_base);
        movie.streams.push_back(std::move(out));
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int videoIndex = -1;
    // movie.streams was filled in the order of ctx->streams, so one index serves both.
    for (unsigned i = 0; i < in.ctx->nb_streams; ++i)
        if (movie.streams[i].type == "video" && videoIndex < 0)
            videoIndex = int(i);
    // One packet can give no frame or several, so this loops until the decoder wants more input or
    // has ended. A frame without a timestamp is still counted, so videoFrameSeconds can be shorter
    // than decodedVideoFrames.
    const auto receive = [&] {
        while (avcodec_receive_frame(video->ctx, frame) >= 0) {
            ++movie.decodedVideoFrames;
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                movie.videoFrameSeconds.push_back(double(frame->best_effort_timestamp) *
                                                  av_q2d(in.ctx->streams[videoIndex]->time_base));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(in.ctx, pkt) >= 0) {
        // The bytes are copied because av_packet_unref lets go of the packet's buffer.
        movie.streams[std::size_t(pkt->stream_index)].packets.emplace_back(pkt->data,
                                                                           pkt->data + pkt->size);
        if (pkt->stream_index == videoIndex && video) {
            if (avcodec_send_packet(video->ctx, pkt) < 0)
                throw std::runtime_error("video does not decode");
            receive();
        }
        av_packet_unref(pkt);
    }
    if (video) {
        // The decoder holds frames back to put them in display order; without this drain the last
        // ones would be missing from the count.
        avcodec_send_packet(video->ctx, nullptr);
        receive();
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    return movie;
}

// The caller must pass a valid index among all streams and a non-null sampleRate. Packets of other
// streams are read and dropped.
std::vector<float> decodeAudioMono(const std::filesystem::path& path, int streamIndex,
                                   int* sampleRate)
{
    Input in(path);
    const AVStream* s = in.ctx->streams[streamIndex];
    Decoder dec(s);
    std::vector<float> out;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto receive = [&] {
        while (avcodec_receive_frame(dec.ctx, frame) >= 0) {
            // Planar float keeps one plane per channel in data[c], which the mixing below relies
            // on.
            if (frame->format != AV_SAMPLE_FMT_FLTP)
                throw std::runtime_error("expected planar float");
            const int channels = frame->ch_layout.nb_channels;
            for (int i = 0; i < frame->nb_samples; ++i) {
                float sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += reinterpret_cast<const float*>(frame->data[c])[i];
                // The mean, not the sum, keeps the mix within the channels' range: 0.5 and -0.5
                // give 0.
                out.push_back(sum / float(channels));
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(in.ctx, pkt) >= 0) {
        if (pkt->stream_index == streamIndex) {
            avcodec_send_packet(dec.ctx, pkt);
            receive();
        }
        av_packet_unref(pkt);
    }
    avcodec_send_packet(dec.ctx, nullptr);
    receive();
    *sampleRate = dec.ctx->sample_rate;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    return out;
}

// Runs a two-value recurrence tuned to one frequency. A pure tone of amplitude 1 over 48000
// samples gives a power of 24000 squared and an energy of 24000, so the result is about 1; a tone
// elsewhere comes out near 0.
double tonePower(const std::vector<float>& samples, int sampleRate, double frequency)
{
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (float x : samples) {
        const double s0 = double(x) + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += double(x) * double(x);
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Silence and an empty vector have no energy and give 0 instead of dividing by zero.
    return energy > 0 ? power / (energy * double(samples.size()) / 2) : 0;
}

} // namespace zevrin::test
