#include "Core/Recording/Prompter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zevrin;

TEST(Prompter, ClampsSpeedAndFont)
{
    EXPECT_EQ(Prompter::clampWPM(0), 60);
    EXPECT_EQ(Prompter::clampWPM(60), 60);
    EXPECT_EQ(Prompter::clampWPM(150), 150);
    EXPECT_EQ(Prompter::clampWPM(1000), 240);
    EXPECT_EQ(Prompter::clampFont(10), 18);
    EXPECT_EQ(Prompter::clampFont(30.5), 30.5);
    EXPECT_EQ(Prompter::clampFont(100), 64);
}

TEST(Prompter, CountsWords)
{
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"  \n\t \r\n", 0},
        {"one  two\nthree", 3},
        {"Hello, world! Again.", 3},
        {"tab\tseparated\vand\fform", 4},
        {"no\u00A0break space", 3},                    // U+00A0 is white space
        {"line\u2028separator\u2029para\u0085nel", 4}, // Unicode line breaks
        {"ideographic\u3000space", 2},
        {"caf\u00E9 cr\u00E8me br\u00FBl\u00E9e", 3}, // non-ASCII letters stay inside words
        {"word\xFF\xFEword", 1},                      // broken UTF-8 never splits a word
        {"trailing\xE2\x80", 1},                      // cut-off sequence at the end
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(Prompter::words(text), count) << text;
}

TEST(Prompter, ReadingTimeSpeedAndRemaining)
{
    EXPECT_DOUBLE_EQ(Prompter::duration(280, 140), 120);
    EXPECT_DOUBLE_EQ(Prompter::duration(10, 0), 10); // limited to 60 wpm
    EXPECT_EQ(Prompter::duration(0, 140), 0);
    EXPECT_EQ(Prompter::duration(-3, 140), 0);

    EXPECT_DOUBLE_EQ(Prompter::speed(1200, 280, 140), 10);
    EXPECT_EQ(Prompter::speed(1200, 0, 140), 0);
    EXPECT_EQ(Prompter::speed(-50, 280, 140), 0);

    EXPECT_DOUBLE_EQ(Prompter::remaining(300, 1200, 280, 140), 90);
    EXPECT_DOUBLE_EQ(Prompter::remaining(-100, 1200, 280, 140), 120); // whole text ahead
    EXPECT_EQ(Prompter::remaining(1200, 1200, 280, 140), 0);
    EXPECT_EQ(Prompter::remaining(1500, 1200, 280, 140), 0);
    EXPECT_EQ(Prompter::remaining(0, 0, 280, 140), 0);
    EXPECT_EQ(Prompter::remaining(0, -10, 280, 140), 0);
    EXPECT_EQ(Prompter::remaining(0, 1200, 0, 140), 0);
}

TEST(Prompter, ClockText)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},
        {59.4, "0:59"},
        {59.5, "1:00"},
        {3725, "62:05"},
        {-4, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        // The largest value below a half is nearer 0 than 1; adding a half first rounds it up.
        {0.49999999999999994, "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Prompter::clock(seconds), text) << seconds;
}

TEST(Prompter, ScrollRunsToTheEndAndStops)
{
    Prompter::Scroll scroll;
    EXPECT_EQ(scroll, Prompter::Scroll{});

    scroll.advance(1, 10, 100); // not running: unchanged
    EXPECT_EQ(scroll, Prompter::Scroll{});

    scroll.running = true;
    const Prompter::Scroll running = scroll;
    scroll.advance(0, 10, 100);
    scroll.advance(-1, 10, 100);
    EXPECT_EQ(scroll, running);

    scroll.advance(2.5, 10, 100);
    EXPECT_EQ(scroll.offset, 25);
    EXPECT_TRUE(scroll.running);

    scroll.advance(10, 10, 100); // overshoots: stops exactly at the end
    EXPECT_EQ(scroll, (Prompter::Scroll{100, false, true}));

    scroll.restart();
    EXPECT_EQ(scroll, (Prompter::Scroll{0, false, false}));
}

TEST(Prompter, ScrollNudgeStaysWithinTheText)
{
    Prompter::Scroll scroll{50, true, false};
    scroll.nudge(-80, 100);
    EXPECT_EQ(scroll, (Prompter::Scroll{0, true, false})); // stops at the top, keeps running

    Prompter::Scroll ended{100, false, true};
    ended.nudge(30, 100); // past the end: stays at the end, still ended
    EXPECT_EQ(ended, (Prompter::Scroll{100, false, true}));
    ended.nudge(-40, 100); // text ahead again: back to stopped
    EXPECT_EQ(ended, (Prompter::Scroll{60, false, false}));

    Prompter::Scroll empty{5, false, false};
    empty.nudge(10, -20); // a negative height counts as none
    EXPECT_EQ(empty.offset, 0);
}
