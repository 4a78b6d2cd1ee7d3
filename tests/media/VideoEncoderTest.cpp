#include "Platform/Media/VideoEncoder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace zevrin {
namespace {

// How many frames a fresh encoder takes before the first packet comes out (41: more than 40).
int framesBeforeFirstPacket(EncoderSpeed speed)
{
    VideoSettings settings;
    settings.width = 320;
    settings.height = 240;
    settings.averageBitRate = 1'000'000;
    settings.speed = speed;
    VideoEncoder encoder(settings, false);
    int packets = 0;
    const PacketSink sink = [&](AVPacket*) { ++packets; };
    QImage image(320, 240, QImage::Format_RGB32);
    for (int frame = 1; frame <= 40; ++frame) {
        image.fill(QColor::fromHsv(frame * 9 % 360, 200, 200));
        encoder.encode(image, frame * 3000, 3000, sink);
        if (packets > 0)
            return frame;
    }
    return 41;
}

// A live recording's encoder holds no frames back (no look-ahead, no B-frames): each frame
// leaves as it is given, so stopping waits for nothing and no pictures pile up inside it. The
// export's encoder keeps looking ahead for a smaller file.
TEST(VideoEncoder, OnlyTheRealTimeEncoderHandsEachFrameOnAtOnce)
{
    EXPECT_EQ(framesBeforeFirstPacket(EncoderSpeed::realTime), 1);
    EXPECT_GT(framesBeforeFirstPacket(EncoderSpeed::quality), 1);
}

// A recorder allowed fewer cores than the machine has shares only those between its two movies.
TEST(VideoEncoder, RealTimeThreadsFollowTheCoresTheProcessMayUse)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<std::size_t> allowed;
    for (std::size_t core = 0; core < CPU_SETSIZE && allowed.size() < 4; ++core)
        if (CPU_ISSET(core, &all))
            allowed.push_back(core);
    for (std::size_t count = 1; count <= allowed.size(); ++count) {
        int threads = 0;
        // In a thread of its own, so the test process keeps its cores.
        std::thread pinned([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (std::size_t i = 0; i < count; ++i)
                CPU_SET(allowed[i], &some);
            if (sched_setaffinity(0, sizeof some, &some) == 0)
                threads = realTimeEncoderThreads();
        });
        pinned.join();
        EXPECT_EQ(threads, std::max(1, int(count) / 2)) << count << " cores";
    }
}

} // namespace
} // namespace zevrin
