#pragma once
// Reads movies back with libavformat for the media tests: what each stream is, its packets, and
// its decoded sound, so tests check files the way a player sees them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zevrin::test {

struct ProbedStream
{
    std::string type; // "video" or "audio"
    std::string codec;
    std::string profile;
    std::string pixelFormat;
    std::uint32_t codecTag = 0;
    int width = 0, height = 0;
    int sampleRate = 0, channels = 0;
    bool bt709 = false; // primaries, transfer and matrix all BT.709
    double durationSeconds = 0;
    bool hasDisplayMatrix = false;
    double rotationDegrees = 0;
    std::vector<std::vector<std::uint8_t>> packets; // every packet's bytes, in file order
};

struct ProbedMovie
{
    std::string format;
    double durationSeconds = 0;
    std::vector<ProbedStream> streams;
    int decodedVideoFrames = 0;
    // The presentation time of each decoded frame of the first video stream, in output order.
    std::vector<double> videoFrameSeconds;
};

// Throws std::runtime_error when the file cannot be opened or decoded.
ProbedMovie probeMovie(const std::filesystem::path& path);

// The decoded sound of one audio stream (index among all streams) as mono float at its rate.
std::vector<float> decodeAudioMono(const std::filesystem::path& path, int streamIndex,
                                   int* sampleRate);

// Relative power of `frequency` in `samples` (Goertzel), normalised by the signal's energy.
double tonePower(const std::vector<float>& samples, int sampleRate, double frequency);

} // namespace zevrin::test
