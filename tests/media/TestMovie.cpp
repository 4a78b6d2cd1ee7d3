/*
 * Generates small test movies whose pictures and sound can be predicted from a frame index or a
 * sample position. The movie writer opens its inputs, starts a session at hostStart and then feeds
 * audio and video side by side, with each timestamp offset by that start. The tone helpers are
 * given a running sample count, which is also what the audio timestamps are derived from, so sound
 * and time cannot drift apart.
 */
#include "TestMovie.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zevrin::test {

QImage testFrame(int index, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The hue advances 7 degrees a frame and wraps at 360, so frame 60 gets hue 60 (420 % 360).
    // Neighbouring frames thus differ in colour as well as in the square's position and the
    // printed number.
    image.fill(QColor::fromHsv((index * 7) % 360, 200, 230));
    QPainter p(&image);
    p.fillRect((index * 5) % width, height / 3, 40, 40, Qt::black);
    p.drawText(10, 20, QString::number(index));
    return image;
}

namespace {
// Takes `first` as the position in the whole track, not in the buffer, so the sine runs on without
// a jump where two buffers meet. Both interleaved channels carry the same value.
std::vector<float> toneFloatStereo(double frequency, std::int64_t first, int frames, int rate)
{
    std::vector<float> out(std::size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = double(first + i) / rate;
        const auto v = float(0.3 * std::sin(2 * std::numbers::pi * frequency * t));
        out[std::size_t(i) * 2] = v;
        out[std::size_t(i) * 2 + 1] = v;
    }
    return out;
}

std::vector<std::int16_t> toneInt16Mono(double frequency, std::int64_t first, int frames, int rate)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = double(first + i) / rate;
        // 9830 is about 0.3 of the 16-bit maximum 32767, which matches the 0.3 amplitude of the
        // float tone.
        out[std::size_t(i)] =
            std::int16_t(std::lround(9830 * std::sin(2 * std::numbers::pi * frequency * t)));
    }
    return out;
}
} // namespace

// Returns void because the ASSERT macros leave with a plain return; callers learn of a failure
// through the test's result.
void writeTestMovie(const std::filesystem::path& path, const TestMovieOptions& options)
{
    MediaWriter writer(path, options.fileType);
    MediaWriterInput* video = nullptr;
    if (options.withVideo) {
        VideoSettings vs;
        vs.codec = options.codec;
        vs.width = 320;
        vs.height = 240;
        vs.averageBitRate = 1'000'000;
        vs.profile = options.codec == VideoCodec::hevc ? "main" : "high";
        vs.transform = options.transform;
        video = writer.addVideoInput(vs);
        ASSERT_NE(video, nullptr) << writer.errorText();
    }
    std::vector<MediaWriterInput*> audio;
    for (int i = 0; i < options.audioTracks; ++i) {
        audio.push_back(writer.addAudioInput(AudioSettings{}));
        ASSERT_NE(audio.back(), nullptr) << writer.errorText();
    }
    ASSERT_TRUE(writer.startWriting()) << writer.errorText();
    writer.startSession(hostStart);

    // Frames at a varying rate: 1/30, 1/15 and 1/60 s apart in turn.
    const double gaps[] = {1.0 / 30, 1.0 / 15, 1.0 / 60};
    // Three gaps add up to 7/60 s, so frames fall at 0, 0.033, 0.1, 0.117 s and so on.
    double frameTime = 0;
    int frameIndex = 0;
    std::int64_t aFrames = 0, bFrames = 0; // 10 ms buffers at 48 kHz and 44.1 kHz
    const auto appendAudioUntil = [&](double until) {
        while (options.audioTracks > 0 && double(aFrames) / 48000 < until) {
            auto pcm = toneFloatStereo(toneA, aFrames, 480, 48000);
            ASSERT_TRUE(audio[0]->waitUntilReadyForMoreMediaData());
            ASSERT_TRUE(audio[0]->append(MediaSample::audio(AudioPcm::fromFloat(pcm, 48000, 2),
                                                            hostStart + double(aFrames) / 48000)));
            aFrames += 480;
        }
        // A negative length means the second track runs as long as the movie; zero gives it no
        // buffers.
        const double bUntil =
            options.secondTrackSeconds >= 0 ? std::min(until, options.secondTrackSeconds) : until;
        while (options.audioTracks > 1 && double(bFrames) / 44100 < bUntil) {
            auto pcm = toneInt16Mono(toneB, bFrames, 441, 44100);
            ASSERT_TRUE(audio[1]->waitUntilReadyForMoreMediaData());
            ASSERT_TRUE(audio[1]->append(MediaSample::audio(AudioPcm::fromInt16(pcm, 44100, 1),
                                                            hostStart + double(bFrames) / 44100)));
            bFrames += 441;
        }
    };
    // The small slack absorbs rounding in the summed gaps: at 0.7 s, exactly six rounds of three,
    // it keeps a 19th frame from slipping in at the end.
    while (frameTime < options.seconds - 1e-9) {
        appendAudioUntil(frameTime);
        if (video) {
            ASSERT_TRUE(video->waitUntilReadyForMoreMediaData());
            ASSERT_TRUE(
                video->append(MediaSample::video(testFrame(frameIndex), hostStart + frameTime)));
        }
        frameTime += gaps[frameIndex % 3];
        ++frameIndex;
    }
    // The last frame starts before the end, so the audio after it is still missing here.
    appendAudioUntil(options.seconds);
    if (options.audioTracks > 1 && options.secondTrackSeconds >= 0)
        audio[1]->markAsFinished();
    writer.endSession(hostStart + options.seconds);
    ASSERT_TRUE(writer.finishWriting()) << writer.errorText();
}

} // namespace zevrin::test
