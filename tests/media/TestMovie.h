#pragma once
// Writes the small movie the media tests share: 2 s of 320x240 frames at a varying rate and two
// tones on two audio tracks, given in different PCM shapes so that resampling is exercised.

#include "Platform/Media/MediaWriter.h"

#include <filesystem>

namespace zevrin::test {

inline constexpr double toneA = 440;  // float, 48 kHz stereo
inline constexpr double toneB = 1000; // 16-bit, 44.1 kHz mono
inline constexpr double movieSeconds = 2;
inline constexpr double hostStart = 5000; // captures are stamped on the host clock

struct TestMovieOptions
{
    MediaFileType fileType = MediaFileType::mpeg4;
    VideoCodec codec = VideoCodec::h264;
    AffineTransform transform;
    bool withVideo = true;
    int audioTracks = 2;
    double seconds = movieSeconds;
    // The second sound track ends here (a microphone unplugged midway); negative: with the rest.
    double secondTrackSeconds = -1;
};

QImage testFrame(int index, int width = 320, int height = 240);

// Writes and finishes the movie; fails the calling test when the writer fails.
void writeTestMovie(const std::filesystem::path& path, const TestMovieOptions& options = {});

} // namespace zevrin::test
