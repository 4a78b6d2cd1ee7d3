#pragma once
// Small movies for the media tests, encoded with libav* inside the test process: no ffmpeg
// program is started, so the tests that read them also run under ThreadSanitizer (which cannot
// follow a forked child).
//
// Pictures are 8-bit luma painted by the caller (the colour planes stay neutral), encoded with
// H.264 in a fixed GOP with B-frames; sounds are sines encoded with AAC. Hostile files (a
// picture that declares a huge size, a sound track that starts far away) are written the same
// way, so nothing large is ever committed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace zevrin::test {

struct FixtureVideo
{
    int width = 320;
    int height = 240;
    int fps = 30;
    double seconds = 1;
    int gop = 30;
    int bFrames = 2;
    // The display matrix's rotation (FFmpeg's sense: degrees counter-clockwise); 0: none.
    double displayRotation = 0;
    // Paints frame `index` into the luma plane (`stride` bytes a row).
    std::function<void(std::uint8_t* luma, int stride, int index)> paint;
};

struct FixtureSound
{
    double frequency = 440;
    double amplitude = 0.125;
    int sampleRate = 48000;
    double seconds = 1;
    // Where the track starts on the movie's time line.
    double startSeconds = 0;
};

struct FixtureMovie
{
    std::optional<FixtureVideo> video;
    std::vector<FixtureSound> sounds;
    // The index in front (MPEG-4 "faststart").
    bool indexAtFront = false;
};

// The container follows the file name (".mp4", ".mov", ".m4a", ".mkv"). Fails the calling
// test when anything cannot be written.
void writeFixtureMovie(const std::filesystem::path& path, const FixtureMovie& movie);

// A QuickTime movie of `frames` PNG pictures that each declare `width` x `height` pixels and
// hold a few bytes: what a decoder would make of them is far larger than the file.
void writePictureBomb(const std::filesystem::path& path, int width, int height, int frames);

} // namespace zevrin::test
