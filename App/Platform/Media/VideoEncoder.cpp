#include "Platform/Media/VideoEncoder.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegLog.h"
#include "Platform/Media/VideoFrameConverter.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <sched.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace zevrin {

const char* videoEncoderName(VideoCodec codec)
{
    return codec == VideoCodec::hevc ? "libx265" : "libx264";
}

// A live recording writes two 1080p30 movies at once and must keep every frame on a machine
// with two cores. "veryfast" needs about 1.3 CPU seconds per second for each of them on a busy
// screen; "superfast" without look-ahead or B-frames (tune "zerolatency") needs about 0.6 at
// the same bit rate and gave the same SSIM against a lossless grab (0.8867 against 0.8868),
// whereas "ultrafast" was cheaper still but visibly worse (0.875, and over its bit rate). No
// look-ahead also means no frames held inside the encoder: less memory and no delay.
const char* encoderPresetName(EncoderSpeed speed)
{
    return speed == EncoderSpeed::realTime ? "superfast" : "medium";
}

const char* encoderTuneName(EncoderSpeed speed)
{
    return speed == EncoderSpeed::realTime ? "zerolatency" : nullptr;
}

int realTimeEncoderThreads()
{
    // The cores this process may run on, not the machine's: a recorder pinned to two cores
    // that started a thread per core of the machine would only make them wait for each other.
    // A recording writes two movies at once, each with its own encoder, so each takes half of
    // them: on two cores, two slice threads per movie cost about a fifth more CPU per picture
    // than one thread each, and kept fewer frames.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return std::clamp(CPU_COUNT(&cores) / 2, 1, 8);
}

bool videoEncoderAvailable(VideoCodec codec)
{
    return avcodec_find_encoder_by_name(videoEncoderName(codec)) != nullptr;
}

namespace {
int evenUp(int value)
{
    return value < 2 ? 2 : value + (value & 1);
}

std::string number(std::int64_t value)
{
    std::array<char, 24> text{};
    auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value);
    (void)ec;
    return std::string(text.data(), end);
}
} // namespace

VideoEncoder::VideoEncoder(const VideoSettings& settings, bool globalHeader)
{
    routeFFmpegLog();
    const AVCodec* codec = avcodec_find_encoder_by_name(videoEncoderName(settings.codec));
    if (!codec)
        throw MediaError(std::string("encoder ") + videoEncoderName(settings.codec) +
                         " is not available");
    if (settings.width <= 0 || settings.height <= 0)
        throw MediaError("video size must be positive");

    codec_ = makeCodecContext(codec);
    AVCodecContext* c = codec_.get();
    c->width = evenUp(settings.width);
    c->height = evenUp(settings.height);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = timeBase;
    const int fps = settings.expectedFrameRate > 0 ? int(settings.expectedFrameRate + 0.5) : 30;
    c->framerate = AVRational{fps, 1};
    c->gop_size = settings.maxKeyFrameInterval > 0 ? settings.maxKeyFrameInterval : 60;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    c->sample_aspect_ratio = AVRational{1, 1};
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", encoderPresetName(settings.speed), 0);
    if (const char* tune = encoderTuneName(settings.speed))
        av_dict_set(&options, "tune", tune, 0);
    if (settings.speed == EncoderSpeed::realTime)
        c->thread_count = realTimeEncoderThreads();
    std::string profile = settings.profile;
    // x265 knows only the "main…" family; a caller that kept the H.264 default means plain main.
    if (settings.codec == VideoCodec::hevc && !profile.starts_with("main"))
        profile = "main";
    if (!profile.empty())
        av_dict_set(&options, "profile", profile.c_str(), 0);
    if (settings.averageBitRate && *settings.averageBitRate > 0) {
        c->bit_rate = *settings.averageBitRate;
    } else {
        av_dict_set(&options, "crf", number(settings.qualityFactor).c_str(), 0);
    }
    if (settings.codec == VideoCodec::hevc) {
        // x265 prints its banner and statistics to stderr unless told otherwise.
        av_dict_set(&options, "x265-params", "log-level=error", 0);
        c->codec_tag = MKTAG('h', 'v', 'c', '1');
    }
    const int opened = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    checkFFmpeg(opened, "cannot open the video encoder");

    frame_ = makeFrame();
    frame_->format = c->pix_fmt;
    frame_->width = c->width;
    frame_->height = c->height;
    frame_->color_primaries = c->color_primaries;
    frame_->color_trc = c->color_trc;
    frame_->colorspace = c->colorspace;
    frame_->color_range = c->color_range;
    checkFFmpeg(av_frame_get_buffer(frame_.get(), 0), "cannot allocate a video frame");
    packet_ = makePacket();
}

void VideoEncoder::encode(const QImage& source, std::int64_t pts, std::int64_t duration,
                          const PacketSink& sink, const YuvPicture* shared)
{
    if (shared && shared->width() == codec_->width && shared->height() == codec_->height) {
        if (!shared_)
            shared_ = makeFrame();
        // A new reference for the encoder, which may keep it for its look-ahead; the pixels
        // themselves are never written again.
        checkFFmpeg(av_frame_ref(shared_.get(), shared->frame()), "cannot share the frame");
        shared_->pts = pts;
        durations_[pts] = duration;
        const int sent = avcodec_send_frame(codec_.get(), shared_.get());
        av_frame_unref(shared_.get());
        checkFFmpeg(sent, "video encoding failed");
        drain(sink);
        return;
    }

    QImage converted;
    const QImage* image = &source;
    const auto format = source.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied) {
        converted = source.convertToFormat(QImage::Format_RGB32);
        image = &converted;
    }
    if (image->isNull())
        return;

    if (!sws_ || swsWidth_ != image->width() || swsHeight_ != image->height()) {
        // Little-endian 0xAARRGGBB words are B, G, R, A bytes: FFmpeg's BGRA.
        const bool sameSize = image->width() == codec_->width && image->height() == codec_->height;
        sws_.reset(sws_getContext(image->width(), image->height(), AV_PIX_FMT_BGRA, codec_->width,
                                  codec_->height, AV_PIX_FMT_YUV420P,
                                  sameSize ? SWS_POINT : SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!sws_)
            throw MediaError("cannot convert the frame's pixels");
        sws_setColorspaceDetails(sws_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        swsWidth_ = image->width();
        swsHeight_ = image->height();
    }

    // The encoder may still hold the previous picture for its look-ahead.
    checkFFmpeg(av_frame_make_writable(frame_.get()), "cannot reuse the video frame");
    const std::uint8_t* planes[1] = {image->constBits()};
    const int strides[1] = {int(image->bytesPerLine())};
    sws_scale(sws_.get(), planes, strides, 0, image->height(), frame_->data, frame_->linesize);
    frame_->pts = pts;
    durations_[pts] = duration;
    checkFFmpeg(avcodec_send_frame(codec_.get(), frame_.get()), "video encoding failed");
    drain(sink);
}

void VideoEncoder::flush(const PacketSink& sink)
{
    const int sent = avcodec_send_frame(codec_.get(), nullptr);
    if (sent < 0 && sent != AVERROR_EOF)
        checkFFmpeg(sent, "video encoding failed");
    drain(sink);
}

void VideoEncoder::drain(const PacketSink& sink)
{
    for (;;) {
        const int got = avcodec_receive_packet(codec_.get(), packet_.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        checkFFmpeg(got, "video encoding failed");
        if (auto it = durations_.find(packet_->pts); it != durations_.end()) {
            packet_->duration = it->second;
            durations_.erase(it);
        }
        sink(packet_.get());
        av_packet_unref(packet_.get());
    }
}

} // namespace zevrin
