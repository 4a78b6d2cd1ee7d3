// Pictures grabbed from generated movies whose frames show their own index.

#include "Platform/Media/FrameGrabber.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Runtime/Dispatch.h"

#include "ReadFixtures.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zevrin {
namespace {

// A failed probe is recorded and answered with an empty composition. EXPECT is used because ASSERT
// macros cannot return from a function that has a result.
MediaComposition compositionOf(const QString& path)
{
    const MediaProbe::Result result = MediaProbe::read(path);
    EXPECT_TRUE(result.info) << result.error.toStdString();
    return result.info ? MediaComposition::of(*result.info) : MediaComposition{};
}

// Makes generate() blocking: qWaitFor() keeps the event loop running so that the callbacks can
// arrive. After 30 seconds it records a failure and returns the images received so far. The
// callbacks write to local variables, so none may run after the return.
std::vector<FrameGrabber::Image> grabAll(FrameGrabber& grabber, std::vector<double> times)
{
    std::vector<FrameGrabber::Image> images;
    bool finished = false;
    QObject context;
    grabber.generate(
        std::move(times), &context,
        [&](const FrameGrabber::Image& image) { images.push_back(image); },
        [&] { finished = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
    return images;
}

TEST(FrameGrabber, AnExactGrabReturnsTheFrameOnScreenAtThatTime)
{
    FrameGrabber grabber(compositionOf(ReadFixtures::indexed()), {});
    // Out of order on purpose: backwards jumps seek, forward ones inside a GOP decode on.
    const std::vector<double> times = {0, 0.05, 0.5, 1.01, 2.51, 1.99, 3.9, 0.97, 3.999, 10};
    const auto images = grabAll(grabber, times);
    // Stops here on a wrong count; each requested time must be answered once, even the one past
    // the end.
    ASSERT_EQ(images.size(), times.size());
    for (const auto& image : images) {
        SCOPED_TRACE(image.requestedTime);
        ASSERT_FALSE(image.image.isNull()) << image.error.toStdString();
        // The frame on screen is the last one that has started: 0.05 s * 30 = 1.5 gives frame 1.
        // The time 10 would give 300 and is limited to 119, the last frame.
        const int expected =
            std::min(119, static_cast<int>(std::floor(image.requestedTime * ReadFixtures::fps)));
        EXPECT_EQ(ReadFixtures::frameIndex(image.image), expected);
        // A millisecond is far less than the 33 ms between frames, so a neighbouring frame's time
        // fails.
        EXPECT_NEAR(image.actualTime, expected / 30.0, 1e-3);
    }
}

TEST(FrameGrabber, RotatedFramesComeOutUpright)
{
    FrameGrabber grabber(compositionOf(ReadFixtures::rotated()), {});
    const auto images = grabAll(grabber, {0.41, 1.5});
    ASSERT_EQ(images.size(), 2U);
    EXPECT_EQ(images[0].image.size(), QSize(320, 240));
    // At 30 frames a second, 0.41 s is position 12.3 and so shows frame 12, while 1.5 s is exactly
    // frame 45.
    EXPECT_EQ(ReadFixtures::frameIndex(images[0].image), 12);
    EXPECT_EQ(ReadFixtures::frameIndex(images[1].image), 45);
}

TEST(FrameGrabber, TwelveThumbnailsArriveOnTheMainThreadWithinTheMaximumSize)
{
    FrameGrabber::Options options;
    // A square limit for a 4:3 picture: the width reaches 80 first and the height follows as 60,
    // so the picture is neither stretched nor padded.
    options.maximumSize = QSize(80, 80);
    FrameGrabber grabber(compositionOf(ReadFixtures::indexed()), options);
    std::vector<double> times;
    // Steps of a third of a second from 0 to about 3.67; the end at 4.0 is left out.
    for (int i = 0; i < 12; ++i)
        times.push_back(4.0 * i / 12);
    std::vector<FrameGrabber::Image> images;
    bool allOnMain = true;
    bool finished = false;
    QObject context;
    grabber.generate(
        times, &context,
        [&](const FrameGrabber::Image& image) {
            // Once false it stays false, so a single callback on another thread is enough to fail
            // the test.
            allOnMain = allOnMain && Dispatch::isMainThread();
            images.push_back(image);
        },
        [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
    EXPECT_TRUE(allOnMain);
    ASSERT_EQ(images.size(), 12U);
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Compared exactly: the requested time must come back unrounded, and the images in the
        // order of the requests.
        EXPECT_EQ(images[i].requestedTime, times[i]);
        EXPECT_EQ(images[i].image.size(), QSize(80, 60));
    }
}

TEST(FrameGrabber, AToleranceAcceptsAnEarlierFrameWithinIt)
{
    FrameGrabber::Options options;
    options.toleranceBefore = 0.1;
    FrameGrabber grabber(compositionOf(ReadFixtures::indexed()), options);
    for (const auto& image : grabAll(grabber, {0.5, 1.05, 2.07, 3.3})) {
        SCOPED_TRACE(image.requestedTime);
        ASSERT_FALSE(image.image.isNull());
        EXPECT_GE(image.actualTime, image.requestedTime - 0.1 - 1e-6);
        EXPECT_LE(image.actualTime, image.requestedTime + 1e-6);
        // Which frame is chosen is left open, but the picture must belong to the time reported for
        // it. A request for 0.5 s accepts frames 12 to 15, at 0.4 to 0.5 s.
        EXPECT_EQ(ReadFixtures::frameIndex(image.image),
                  static_cast<int>(std::lround(image.actualTime * ReadFixtures::fps)));
    }
}

TEST(FrameGrabber, CancelledGrabsAreNeverDelivered)
{
    FrameGrabber grabber(compositionOf(ReadFixtures::indexed()), {});
    int delivered = 0;
    bool finished = false;
    QObject context;
    grabber.generate(
        {0.5, 1.5, 2.5, 3.5}, &context, [&](const FrameGrabber::Image&) { ++delivered; },
        [&] { finished = true; });
    // The event loop has not run since generate(), so no delivery through it can have happened
    // yet.
    grabber.cancelAll();
    // Runs the event loop for half a second, to give a late delivery the chance to show itself.
    // The finish callback must stay silent too.
    QTest::qWait(500);
    EXPECT_EQ(delivered, 0);
    EXPECT_FALSE(finished);
    // The grabber still works afterwards.
    EXPECT_EQ(ReadFixtures::frameIndex(grabAll(grabber, {1.5}).at(0).image), 45);
}

// A cancel that lands while the grabber first opens the movie interrupts that open; the next grab
// opens it again. A movie that cannot be read stays failed without being opened again.
TEST(LazyTrackDecoder, AnOpenInterruptedByACancelIsNotKept)
{
    const MediaComposition movie = compositionOf(ReadFixtures::indexed());
    ASSERT_TRUE(movie.firstVideo());
    // Set from the start, so the first open is interrupted every time without a second thread. The
    // decoders get its address, so it is declared before them and outlives them.
    std::atomic<bool> cancel{true};
    LazyTrackDecoder decoder(*movie.firstVideo(), &cancel);
    QString error;
    EXPECT_EQ(decoder.get(error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Cancelled."));
    cancel = false;
    error.clear();
    EXPECT_NE(decoder.get(error), nullptr) << error.toStdString();

    // A copy of a track that opens, with only the path changed, so the file itself must be what
    // fails.
    MediaTrack broken = *movie.firstVideo();
    broken.path = ReadFixtures::textAsMovie();
    LazyTrackDecoder unreadable(broken, &cancel);
    EXPECT_EQ(unreadable.get(error), nullptr);
    const QString first = error;
    EXPECT_FALSE(first.isEmpty());
    // Cleared so that the text compared below must come from the second call.
    error.clear();
    EXPECT_EQ(unreadable.get(error), nullptr);
    EXPECT_EQ(error, first);
}

TEST(FrameGrabber, DamagedMoviesGiveErrorsNotCrashesOrHangs)
{
    // Built by hand, because compositionOf() would already record a failure for files that cannot
    // be probed.
    MediaTrack truncatedTrack;
    truncatedTrack.path = ReadFixtures::truncated();
    truncatedTrack.streamIndex = 0;
    MediaComposition truncated;
    truncated.insert(truncatedTrack);
    MediaTrack textTrack = truncatedTrack;
    textTrack.path = ReadFixtures::textAsMovie();
    MediaComposition text;
    text.insert(textTrack);
    for (const auto& composition : {truncated, text}) {
        FrameGrabber grabber(composition, {});
        const auto images = grabAll(grabber, {0.5, 1.5});
        // A time that cannot be read still gets its own answer, with a null image and an error
        // text.
        ASSERT_EQ(images.size(), 2U);
        for (const auto& image : images) {
            EXPECT_TRUE(image.image.isNull());
            EXPECT_FALSE(image.error.isEmpty());
        }
    }
    // Noise in the second half of the data: the first half still reads, the rest answers.
    FrameGrabber damaged(compositionOf(ReadFixtures::damagedData()), {});
    // Only the picture at 0.5 s, frame 15, is checked. The two later times may give a picture or
    // an error, but both must be answered.
    const auto images = grabAll(damaged, {0.5, 3.0, 3.9});
    ASSERT_EQ(images.size(), 3U);
    EXPECT_EQ(ReadFixtures::frameIndex(images[0].image), 15);
}

} // namespace
} // namespace zevrin
