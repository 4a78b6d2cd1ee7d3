// A grab ends the decoder's input early so the wanted frame comes out at once; reading on
// afterwards must still give every following frame in order, as playback after a seek does.

#include "Platform/Media/TrackDecoder.h"

#include "ReadFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zevrin {
namespace {

int indexOf(TrackDecoder& decoder, const AVFrame* frame)
{
    return frame ? ReadFixtures::frameIndex(decoder.image(frame, {}, 0)) : -1;
}

TEST(TrackDecoder, ReadingOnAfterAGrabGivesTheFollowingFramesInOrder)
{
    TrackDecoder decoder(ReadFixtures::indexed(), 0);
    // Key frames, B-frames and P-frames, forward and backward, and the last frames.
    for (const double seconds : {0.0, 0.51, 1.0, 1.36, 0.2, 2.95, 3.5, 3.9}) {
        SCOPED_TRACE(seconds);
        const int wanted = static_cast<int>(std::floor(seconds * ReadFixtures::fps));
        ASSERT_EQ(indexOf(decoder, decoder.frameAt(seconds, 0, 0)), wanted);
        for (int following = wanted + 1; following <= std::min(wanted + 4, 119); ++following)
            EXPECT_EQ(indexOf(decoder, decoder.next()), following);
    }
}

TEST(TrackDecoder, GrabsPastTheEndGiveTheLastFrame)
{
    TrackDecoder decoder(ReadFixtures::indexed(), 0);
    EXPECT_EQ(indexOf(decoder, decoder.frameAt(3.99, 0, 0)), 119);
    EXPECT_EQ(indexOf(decoder, decoder.frameAt(60, 0, 0)), 119);
    EXPECT_EQ(decoder.next(), nullptr);
}

} // namespace
} // namespace zevrin
