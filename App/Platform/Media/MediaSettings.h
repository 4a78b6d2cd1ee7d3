#pragma once
// What a writer input produces. The defaults are the recording's: H.264 High, key frame at least
// every 60 frames, 30 frames per second expected, AAC 48 kHz stereo at 160 kbit/s. Plain values,
// no FFmpeg types, so that callers outside the media layer can fill them in.

#include "Core/Geometry/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zevrin {

enum class MediaFileType {
    mpeg4,         // ".mp4", written with its index at the front
    quickTimeMovie // ".mov"
};

enum class VideoCodec {
    h264, // libx264
    hevc  // libx265, tagged "hvc1" as QuickTime players expect
};

// How much encoder time a frame may take: `realTime` keeps up with a live 30 fps capture on an
// ordinary machine, `quality` is for exports where nobody waits frame by frame.
enum class EncoderSpeed { realTime, quality };

struct VideoSettings
{
    VideoCodec codec = VideoCodec::h264;
    // Output size in pixels; odd sizes are rounded up to even ones (4:2:0 needs even sizes).
    int width = 0;
    int height = 0;
    // Average bit rate in bit/s; absent asks for constant quality instead (`qualityFactor`).
    std::optional<std::int64_t> averageBitRate;
    // Constant-rate factor used without a bit rate (lower is better; 18 is visually lossless).
    int qualityFactor = 18;
    int maxKeyFrameInterval = 60;
    double expectedFrameRate = 30;
    // Encoder profile name: "high", "main" or "baseline" for H.264, "main" for HEVC.
    std::string profile = "high";
    EncoderSpeed speed = EncoderSpeed::realTime;
    // Orientation stored with the track (the display matrix); the pixels are not turned.
    AffineTransform transform;
    // Frames that may wait for the encoder before the input reports it is not ready.
    int queueCapacity = 6;
};

struct AudioSettings
{
    int sampleRate = 48000;
    int channels = 2;
    std::int64_t bitRate = 160000;
    // Buffers that may wait for the encoder (capture delivers one every 10 to 20 ms).
    int queueCapacity = 100;
};

} // namespace zevrin
