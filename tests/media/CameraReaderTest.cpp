// The camera reader over FFmpeg's generated pictures (no camera exists on test machines) and
// over device paths that are not there.

#include "Platform/Media/CameraReader.h"
#include "Platform/Runtime/Clock.h"
#include "support/CallLog.h"

#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace zevrin {
namespace {

// What a reader handed over, gathered from its thread, with the moment each frame came.
struct CameraLog
{
    CallLog<std::pair<MediaSample, double>> frames;
    CallLog<std::string> ends;

    CameraReader::OnFrame onFrame()
    {
        return [this](const MediaSample& frame) { frames.add({frame, Clock::system().now()}); };
    }
};

TEST(CameraReader, DeliversPicturesStampedOnTheMonotonicClock)
{
    CameraLog log;
    std::string error;
    const double openedAt = Clock::system().now();
    auto reader =
        CameraReader::open(CameraReader::generatedFormat, "testsrc2=size=160x120:rate=30,realtime",
                           log.onFrame(), log.ends.recorder(), &error);
    ASSERT_TRUE(reader) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.frames.size() >= 8; }, 5000));
    reader.reset();
    const auto frames = log.frames.values();
    // Stopping is not an end to report, and nothing comes after it.
    EXPECT_TRUE(log.ends.values().empty());
    QTest::qWait(50);
    EXPECT_EQ(log.frames.size(), frames.size());

    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage& image = frames[i].first.image();
        EXPECT_EQ(frames[i].first.kind(), MediaSample::Kind::video);
        EXPECT_EQ(image.size(), QSize(160, 120));
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_GE(frames[i].first.presentationTime(), openedAt);
        EXPECT_LE(frames[i].first.presentationTime(), frames[i].second);
        if (i > 0) {
            EXPECT_GT(frames[i].first.presentationTime(), frames[i - 1].first.presentationTime());
        }
    }
    // A real picture, not a blank: the generated card has many colours.
    std::set<QRgb> colours;
    for (int x = 0; x < 160; x += 8)
        colours.insert(frames.back().first.image().pixel(x, 60));
    EXPECT_GT(colours.size(), 4u);
}

// A source that stops delivering (a camera pulled out) ends the reading with one report.
TEST(CameraReader, AnInputThatEndsIsReportedOnceWithItsReason)
{
    CameraLog log;
    std::string error;
    auto reader = CameraReader::open(CameraReader::generatedFormat,
                                     "testsrc2=size=64x48:rate=30:duration=0.2", log.onFrame(),
                                     log.ends.recorder(), &error);
    ASSERT_TRUE(reader) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.ends.values().empty(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(log.ends.values().size(), 1u);
    EXPECT_NE(log.ends.values().front().find("testsrc2"), std::string::npos);
    EXPECT_EQ(log.frames.size(), 6u);
}

TEST(CameraReader, InputsThatCannotBeOpenedFailWithAReason)
{
    struct Case
    {
        const char* format;
        const char* url;
    };
    for (const Case& c :
         {Case{CameraReader::cameraFormat, "/dev/zevrin-no-such-video"}, Case{"x11grab", ":0"},
          Case{"file", "/etc/passwd"}, Case{CameraReader::generatedFormat, "no_such_filter=1"}}) {
        SCOPED_TRACE(c.format);
        CameraLog log;
        std::string error;
        EXPECT_FALSE(
            CameraReader::open(c.format, c.url, log.onFrame(), log.ends.recorder(), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(log.ends.values().empty());
    }
}

} // namespace
} // namespace zevrin
