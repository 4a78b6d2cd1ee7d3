/*
 * Reads a media file's streams into a `MediaInfo`, replacing or dropping values that are out of
 * bounds. `read` opens the file through `TrackDecoder`, turns each decodable video or audio stream
 * into a `MediaTrack`, and settles the movie's duration last, since that may fall back on the
 * tracks kept. A `MediaReadError` becomes a message in the result. `load` runs the same `read` on
 * a work queue and passes the result on through `Dispatch::main`.
 */
#include "Platform/Media/MediaProbe.h"

#include "Platform/Media/TrackDecoder.h"
#include "Platform/Runtime/Dispatch.h"

#include <QPointer>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>

namespace zevrin {

namespace {

// What a file may say about itself. A recording lasts hours, not weeks; a track starting or
// ending later than this is damaged, and everything downstream may rely on these bounds.
constexpr double maxSeconds = 7 * 24 * 3600.0;
// A frame rate above its limit is just left at 0, whereas a sample rate or channel count out of
// range drops the audio track.
constexpr double maxFrameRate = 1000;
constexpr int maxSampleRate = 768000;
constexpr int maxChannels = 64;

// NaN, infinity and negative numbers all become 0, so later sums and comparisons stay meaningful.
double finiteOrZero(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

// 45000 in a base of 1/90000 is 0.5 seconds. A missing or negative timestamp gives 0.
double secondsOf(int64_t timestamp, AVRational base)
{
    if (timestamp == AV_NOPTS_VALUE)
        return 0;
    return finiteOrZero(static_cast<double>(timestamp) * av_q2d(base));
}

// Clockwise quarter turns that make the stored picture upright.
int uprightRotation(const AVStream* stream)
{
    // The matrix is nine 32-bit integers; shorter data is ignored rather than read past its end.
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(data));
    if (!std::isfinite(counterClockwise))
        return 0;
    // FFmpeg gives the angle counter-clockwise, hence the minus. Adding 4 before the second
    // remainder keeps the result positive: an angle of 90 gives -1, then 3, so 270, and -90 gives
    // 90. Angles in between go to the nearest quarter turn.
    const long quarter = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

// The transform that turns stored pixels (origin top left) upright.
AffineTransform displayMatrix(int rotation, Size stored)
{
    // The sizes in the last two places move the turned picture back to the origin; a turn alone
    // would leave it at negative coordinates.
    switch (rotation) {
    case 90:
        return {0, 1, -1, 0, stored.height, 0};
    case 180:
        return {-1, 0, 0, -1, stored.width, stored.height};
    case 270:
        return {0, -1, 1, 0, 0, stored.width};
    default:
        return AffineTransform::identity();
    }
}

} // namespace

namespace MediaProbe {

Result read(const QString& path)
{
    try {
        TrackDecoder input(path, -1);
        const AVFormatContext* format = input.format();
        MediaInfo info;
        info.path = path;
        double longest = 0;
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream* stream = format->streams[i];
            const AVCodecParameters* parameters = stream->codecpar;
            if (!TrackDecoder::decodable(*stream))
                continue; // a codec we do not read, or a picture above the limit
            MediaTrack track;
            // Cover art is stored as a video stream, but it is a still picture and must not pass
            // for the movie's video.
            if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                track.kind = TrackKind::video;
            else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
                track.kind = TrackKind::audio;
            else
                continue;
            track.path = path;
            track.streamIndex = static_cast<int>(i);
            track.codec = avcodec_get_name(parameters->codec_id);
            track.start = secondsOf(stream->start_time, stream->time_base);
            track.duration = secondsOf(stream->duration, stream->time_base);
            // A stream without its own duration is taken to last until the file ends: 10 seconds
            // with a start at 2 gives 8. A start beyond the end gives a negative number, which the
            // next step turns into 0.
            if (track.duration <= 0 && format->duration != AV_NOPTS_VALUE)
                track.duration =
                    finiteOrZero(static_cast<double>(format->duration) / AV_TIME_BASE) -
                    track.start;
            track.duration = finiteOrZero(track.duration);
            if (track.kind == TrackKind::video) {
                if (parameters->width > 0 && parameters->height > 0)
                    track.naturalSize = Size{static_cast<double>(parameters->width),
                                             static_cast<double>(parameters->height)};
                // The average rate is preferred; FFmpeg's base rate is a guess and serves when
                // there is no average.
                AVRational rate = stream->avg_frame_rate;
                if (rate.num <= 0 || rate.den <= 0)
                    rate = stream->r_frame_rate;
                if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= maxFrameRate)
                    track.nominalFrameRate = finiteOrZero(av_q2d(rate));
                track.rotationDegrees = uprightRotation(stream);
                // Needs both the rotation and `naturalSize`, so it comes after them.
                track.displayMatrix = displayMatrix(track.rotationDegrees, track.naturalSize);
            } else {
                if (parameters->sample_rate <= 0 || parameters->sample_rate > maxSampleRate ||
                    parameters->ch_layout.nb_channels <= 0 ||
                    parameters->ch_layout.nb_channels > maxChannels)
                    continue;
                track.audio.sampleRate = parameters->sample_rate;
                track.audio.channels = parameters->ch_layout.nb_channels;
                const char* name =
                    av_get_sample_fmt_name(static_cast<AVSampleFormat>(parameters->format));
                track.audio.sampleFormat = name ? name : "";
            }
            // Drops this track alone; the others are still read.
            if (track.end() > maxSeconds)
                continue;
            // Must come before the push, which moves the track away.
            longest = std::max(longest, track.end());
            info.tracks.push_back(std::move(track));
        }
        info.duration = format->duration != AV_NOPTS_VALUE
                            ? finiteOrZero(static_cast<double>(format->duration) / AV_TIME_BASE)
                            : longest;
        // A zero or implausible file duration gives way to the end of the longest kept track,
        // which is 0 when there is none.
        if (info.duration <= 0 || info.duration > maxSeconds)
            info.duration = longest;
        return Result{std::move(info), {}};
    } catch (const MediaReadError& error) {
        return Result{std::nullopt, QString::fromStdString(error.what())};
    }
}

void load(Dispatch::WorkQueue& queue, const QString& path, QObject* context,
          std::function<void(Result)> done)
{
    // A null QPointer can mean that no context was given or that it has since been destroyed;
    // `hadContext` tells the two apart.
    queue.async([path, context = QPointer<QObject>(context), hadContext = context != nullptr,
                 done = std::move(done)]() mutable {
        auto result = std::make_shared<Result>(read(path));
        Dispatch::main(nullptr, [result, context, hadContext, done = std::move(done)] {
            // With a context that is gone by now, the result is dropped and `done` is not called.
            // Without a context it is called regardless.
            if (!hadContext || context)
                done(*result);
        });
    });
}

} // namespace MediaProbe

} // namespace zevrin
