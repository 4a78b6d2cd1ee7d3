#pragma once
// Turns BGRA images into H.264 or HEVC packets: converts each image to YUV 4:2:0 with BT.709
// coefficients (limited range, tagged as such), scales it when its size differs from the output,
// and encodes it. Used by one thread at a time (a writer input's encoder thread).
//
// Times are ticks of `timeBase`. The encoder reorders frames; each packet leaves with the
// duration its frame was given, so the last frame of a movie keeps its length.

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/MediaSettings.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>

namespace zevrin {

class YuvPicture;

// Receives each finished packet (times in the encoder's time base); throws to stop the encoder.
using PacketSink = std::function<void(AVPacket*)>;

class VideoEncoder
{
public:
    static constexpr AVRational timeBase{1, 90000};

    // Opens the encoder. `globalHeader`: the container wants the parameter sets out of band
    // (MPEG-4 and QuickTime do). Throws MediaError when the encoder is missing or refuses.
    VideoEncoder(const VideoSettings& settings, bool globalHeader);

    const AVCodecContext* context() const { return codec_.get(); }
    int width() const { return codec_->width; }
    int height() const { return codec_->height; }

    // `shared`, when given at the output size, is encoded as it is and the image is not
    // looked at (a picture shared with another encoder; see VideoFrameConverter).
    void encode(const QImage& image, std::int64_t pts, std::int64_t duration,
                const PacketSink& sink, const YuvPicture* shared = nullptr);
    // Drains the frames the encoder still holds; the encoder takes no frames afterwards.
    void flush(const PacketSink& sink);

private:
    void drain(const PacketSink& sink);

    CodecContextHandle codec_;
    FrameHandle frame_;
    FrameHandle shared_; // refers to a shared picture while it is sent
    PacketHandle packet_;
    SwsHandle sws_;
    int swsWidth_ = 0;
    int swsHeight_ = 0;
    std::map<std::int64_t, std::int64_t> durations_; // pts → duration of frames inside the encoder
};

// The FFmpeg encoder and x264/x265 preset the settings choose, for logs and comparisons.
const char* videoEncoderName(VideoCodec codec);
const char* encoderPresetName(EncoderSpeed speed);
// The tuning given with the preset, null for none.
const char* encoderTuneName(EncoderSpeed speed);
// The threads of a real-time encoder: one per two cores this process may run on (a recording
// encodes two movies at once), at least one.
int realTimeEncoderThreads();
// Whether this system's FFmpeg has the encoder for `codec` (HEVC is an optional extra).
bool videoEncoderAvailable(VideoCodec codec);

} // namespace zevrin
