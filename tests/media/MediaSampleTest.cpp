/*
 * Checks the times of picture and sound samples with values small enough to work out by hand,
 * including offsets that must change nothing.
 */
#include "Platform/Media/MediaSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zevrin {

TEST(MediaSample, RetimingMovesThePresentationTimeAndKeepsDurationAndData)
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    const MediaSample frame = MediaSample::still(image, 10.0);
    const MediaSample moved = frame.retimed(2.5);
    // The offset is subtracted: 10.0 - 2.5 = 7.5.
    EXPECT_DOUBLE_EQ(moved.presentationTime(), 7.5);
    EXPECT_DOUBLE_EQ(*moved.duration(), 1.0 / 30.0);
    EXPECT_EQ(moved.image().constBits(), frame.image().constBits()); // shared, not copied
    EXPECT_DOUBLE_EQ(frame.presentationTime(), 10.0);

    // A zero, NaN or infinite offset leaves the time as it was, so a bad offset cannot spoil a
    // timestamp.
    for (double offset :
         {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_DOUBLE_EQ(frame.retimed(offset).presentationTime(), 10.0) << offset;
}

TEST(MediaSample, AudioDurationComesFromItsFrames)
{
    // Two interleaved channels, so 882 values are 441 frames, or 0.01 s at 44100 Hz.
    const std::vector<std::int16_t> pcm(2 * 441, 0);
    const MediaSample s = MediaSample::audio(AudioPcm::fromInt16(pcm, 44100, 2), 3.0);
    EXPECT_EQ(s.pcm().frameCount(), 441);
    EXPECT_DOUBLE_EQ(*s.duration(), 0.01);
    EXPECT_DOUBLE_EQ(s.endTime(), 3.01);
    EXPECT_DOUBLE_EQ(s.retimed(1).endTime(), 2.01);
}

} // namespace zevrin
