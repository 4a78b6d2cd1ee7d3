/*
 * Checks the arithmetic behind a recording: picture size, bitrate, elapsed-time text, file name
 * and the mapping from capture time to file time. The free functions are pure, so their cases are
 * mostly tables of inputs and expected results, plus one sweep that checks limits instead of exact
 * values. Timeline does keep state: pause and resume build a list of pauses and a running offset,
 * and fileTime reads both, so the order of calls matters in its tests.
 */
#include "Core/Recording/RecordingMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;
using namespace zevrin::RecordingMath;

TEST(RecordingMath, VideoSizeExamples)
{
    struct Case
    {
        Size points;
        double scale;
        Size pixels;
    };
    // The limits scale both sides by one factor, and only then is each side rounded down to even.
    // 3000x500 at scale 2 is 6000x1000; the factor 4096/6000 gives 4096x682.67, hence 682. For
    // 4097x10 the height becomes 9.998, which drops to 8, not 10.
    const Case cases[] = {
        {{1512, 982}, 2, {3024, 1964}},  // within both limits: full size
        {{2560, 1440}, 2, {3840, 2160}}, // pixel limit, k = 0.75
        {{3000, 500}, 2, {4096, 682}},   // side limit
        {{1001, 601}, 1, {1000, 600}},   // rounded down to even
        {{1920, 1080}, 0, {2, 2}},       // no scale: the smallest picture
        {{0, 0}, 2, {2, 2}},
        {{1, 1}, 1, {2, 2}},
        {{4097, 10}, 1, {4096, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.points.width << "x" << c.points.height << "@" << c.scale);
        EXPECT_EQ(videoSize(c.points, c.scale), c.pixels);
    }
}

TEST(RecordingMath, VideoSizeStaysWithinLimitsAndEven)
{
    // Multiplying and adding gives uneven sizes and many aspect ratios, from tiny to far over both
    // limits, so rounding and scaling are tried together.
    for (double w = 1; w < 9000; w = w * 1.37 + 3) {
        for (double h = 1; h < 9000; h = h * 1.61 + 5) {
            const Size s = videoSize({w, h}, 2);
            EXPECT_LE(s.width, maxSide);
            EXPECT_LE(s.height, maxSide);
            EXPECT_LE(s.width * s.height, maxPixels);
            EXPECT_EQ(std::fmod(s.width, 2), 0);
            EXPECT_EQ(std::fmod(s.height, 2), 0);
            EXPECT_GE(std::min(s.width, s.height), 2);
        }
    }
}

TEST(RecordingMath, BitrateExamples)
{
    // The rate is a tenth of a bit per pixel per frame: 1920 x 1080 x 30 x 0.1 = 6,220,800. The
    // result is held between 4 and 40 million, so 1280x720 (2,764,800) is raised and 5120x2880
    // (44,236,800) is cut. A frame rate that is not a number ends at the lower bound.
    EXPECT_EQ(bitrate({1920, 1080}, 30), 6'220'800);
    EXPECT_EQ(bitrate({3840, 2160}, 30), 24'883'200);
    EXPECT_EQ(bitrate({1280, 720}, 30), 4'000'000);
    EXPECT_EQ(bitrate({5120, 2880}, 30), 40'000'000);
    EXPECT_EQ(bitrate({1920, 1080}, std::nan("")), 4'000'000);
}

TEST(RecordingMath, IsAfterIsStrict)
{
    EXPECT_FALSE(isAfter(5, 5.0));
    EXPECT_FALSE(isAfter(4, 5.0));
    EXPECT_TRUE(isAfter(5.001, 5.0));
    EXPECT_TRUE(isAfter(5, std::nullopt));
}

TEST(RecordingMath, ClockText)
{
    // Seconds are cut off here, so 59.9 stays 0:59, whereas Prompter::clock rounds to the nearest
    // second. An hours field appears from 3600 on, and negative times show as zero.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},       {59.9, "0:59"},    {61, "1:01"}, {3599, "59:59"}, {3599.99, "59:59"},
        {3600, "1:00:00"}, {3725, "1:02:05"}, {-5, "0:00"}, {-0.5, "0:00"},  {36000, "10:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(clock(seconds), text) << seconds;
}

TEST(RecordingMath, FileNameInTheCalendarsZone)
{
    using namespace std::chrono;
    // 5 March 2024, 07:08:09 UTC.
    const sys_seconds at = sys_days{year{2024} / March / 5} + hours{7} + minutes{8} + seconds{9};
    EXPECT_EQ(fileName(at, Calendar::fixed(seconds{0})), "Zevrin_20240305_070809.mp4");
    // The same instant one hour east, and across midnight to the west.
    EXPECT_EQ(fileName(at, Calendar::fixed(hours{1})), "Zevrin_20240305_080809.mp4");
    EXPECT_EQ(fileName(at, Calendar::fixed(-hours{8})), "Zevrin_20240304_230809.mp4");
    // Fractions of a second never round up into the next second.
    EXPECT_EQ(fileName(at + milliseconds{999}, Calendar::fixed(seconds{0})),
              "Zevrin_20240305_070809.mp4");
    // The machine's own zone is not known to the test, so only the length of the name can be
    // compared.
    EXPECT_EQ(fileName(at, Calendar::local()).size(),
              std::string("Zevrin_20240305_070809.mp4").size());
}

TEST(Timeline, OnePause)
{
    Timeline tl;
    EXPECT_FALSE(tl.isPaused());
    tl.pause(10);
    EXPECT_TRUE(tl.isPaused());
    EXPECT_EQ(tl.fileTime(9), 9.0);
    EXPECT_EQ(tl.fileTime(10), std::nullopt);
    tl.resume(15);
    EXPECT_FALSE(tl.isPaused());
    EXPECT_EQ(tl.offset, 5);
    EXPECT_EQ(tl.pauses, (std::vector<Timeline::Pause>{{10, 15}}));

    // A pause includes its start and excludes its end: 10 has no place in the file, while 15 is
    // the first instant after it and maps to 15 - 5 = 10.
    const std::pair<double, std::optional<double>> cases[] = {
        {9, 9.0}, {10, std::nullopt}, {14.9, std::nullopt}, {15, 10.0}, {20, 15.0}};
    for (const auto& [capture, file] : cases)
        EXPECT_EQ(tl.fileTime(capture), file) << capture;
}

TEST(Timeline, TwoPauses)
{
    Timeline tl;
    tl.pause(10);
    tl.resume(15);
    tl.pause(20);
    EXPECT_EQ(tl.fileTime(19), 14.0); // before the open pause still maps
    EXPECT_EQ(tl.fileTime(25), std::nullopt);
    tl.resume(22);
    EXPECT_EQ(tl.offset, 7);
    // Only pauses that ended before the asked time are subtracted: 25 loses 5 + 2 = 7, but 17 lies
    // between the pauses and loses just 5.
    EXPECT_EQ(tl.fileTime(25), 18.0);
    EXPECT_EQ(tl.fileTime(21), std::nullopt);
    EXPECT_EQ(tl.fileTime(17), 12.0);
    EXPECT_EQ(tl.fileTime(5), 5.0);
}

TEST(Timeline, RepeatedAndBackwardCalls)
{
    Timeline tl;
    tl.resume(3); // not paused: nothing
    EXPECT_EQ(tl, Timeline{});

    tl.pause(10);
    tl.pause(12); // the first pause time wins
    EXPECT_EQ(tl.pausedAt, 10.0);

    tl.resume(8); // earlier than the start: an empty pause
    EXPECT_EQ(tl.pauses, (std::vector<Timeline::Pause>{{10, 10}}));
    EXPECT_EQ(tl.offset, 0);
    // An empty pause covers no instant, not even its own start, so 10 still maps to itself.
    EXPECT_EQ(tl.fileTime(10), 10.0);
}
