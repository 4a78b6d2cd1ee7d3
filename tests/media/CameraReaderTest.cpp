// The camera reader over FFmpeg's generated pictures (no camera exists on test machines) and
// over device paths that are not there.

#include "Platform/Media/CameraReader.h"
#include "Platform/Runtime/Clock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <vector>

namespace zevrin {
namespace {

// What a reader handed over, gathered from its thread.
class CameraLog
{
public:
    CameraReader::OnFrame frames()
    {
        return [this](const MediaSample& frame) {
            std::lock_guard lock(mutex_);
            frames_.push_back(frame);
            stampedAt_.push_back(Clock::system().now());
        };
    }
    CameraReader::OnEnded ends()
    {
        return [this](const std::string& reason) {
            std::lock_guard lock(mutex_);
            ends_.push_back(reason);
        };
    }
    std::vector<MediaSample> framesSoFar() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::vector<double> handedAt() const
    {
        std::lock_guard lock(mutex_);
        return stampedAt_;
    }
    std::vector<std::string> endsSoFar() const
    {
        std::lock_guard lock(mutex_);
        return ends_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<MediaSample> frames_;
    std::vector<double> stampedAt_;
    std::vector<std::string> ends_;
};

TEST(CameraReader, DeliversPicturesStampedOnTheMonotonicClock)
{
    CameraLog log;
    std::string error;
    const double openedAt = Clock::system().now();
    auto reader =
        CameraReader::open(CameraReader::generatedFormat, "testsrc2=size=160x120:rate=30,realtime",
                           log.frames(), log.ends(), &error);
    ASSERT_TRUE(reader) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.framesSoFar().size() >= 8; }, 5000));
    reader.reset();
    const auto frames = log.framesSoFar();
    const auto handedAt = log.handedAt();
    // Stopping is not an end to report, and nothing comes after it.
    EXPECT_TRUE(log.endsSoFar().empty());
    QTest::qWait(50);
    EXPECT_EQ(log.framesSoFar().size(), frames.size());

    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage& image = frames[i].image();
        EXPECT_EQ(frames[i].kind(), MediaSample::Kind::video);
        EXPECT_EQ(image.size(), QSize(160, 120));
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_GE(frames[i].presentationTime(), openedAt);
        EXPECT_LE(frames[i].presentationTime(), handedAt[i]);
        if (i > 0) {
            EXPECT_GT(frames[i].presentationTime(), frames[i - 1].presentationTime());
        }
    }
    // A real picture, not a blank: the generated card has many colours.
    std::set<QRgb> colours;
    for (int x = 0; x < 160; x += 8)
        colours.insert(frames.back().image().pixel(x, 60));
    EXPECT_GT(colours.size(), 4u);
}

// A source that stops delivering (a camera pulled out) ends the reading with one report.
TEST(CameraReader, AnInputThatEndsIsReportedOnceWithItsReason)
{
    CameraLog log;
    std::string error;
    auto reader = CameraReader::open(CameraReader::generatedFormat,
                                     "testsrc2=size=64x48:rate=30:duration=0.2", log.frames(),
                                     log.ends(), &error);
    ASSERT_TRUE(reader) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.endsSoFar().empty(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(log.endsSoFar().size(), 1u);
    EXPECT_NE(log.endsSoFar().front().find("testsrc2"), std::string::npos);
    EXPECT_EQ(log.framesSoFar().size(), 6u);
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
        EXPECT_FALSE(CameraReader::open(c.format, c.url, log.frames(), log.ends(), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(log.endsSoFar().empty());
    }
}

} // namespace
} // namespace zevrin
