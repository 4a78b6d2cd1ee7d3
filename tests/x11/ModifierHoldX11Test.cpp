#include "Input/Hotkeys.h"
#include "KeyboardTestSupport.h"
#include "X11TestSupport.h"

#include <gtest/gtest.h>

namespace keys = zevrin::test::Keys;
using zevrin::test::fakeKey;
using zevrin::test::waitFor;

// The real keyboard: the detector sleeps until a modifier key moves, then follows the hold.
TEST(ModifierHold, WakesOnTheRealModifierKeysHoldAfterHold)
{
    zevrin::ModifierHold hold([] { return zevrin::Clock::system().now(); });
    int begins = 0;
    int ends = 0;
    hold.onBegin = [&] { ++begins; };
    hold.onEnd = [&] { ++ends; };
    hold.start(zevrin::TapThread::shared());
    EXPECT_FALSE(hold.polling()) << "nothing held, nothing polled";

    fakeKey(keys::controlLeft, true);
    fakeKey(keys::altLeft, true);
    EXPECT_TRUE(waitFor([&] { return begins == 1; }));
    EXPECT_TRUE(hold.polling());
    fakeKey(keys::altLeft, false);
    fakeKey(keys::controlLeft, false);
    EXPECT_TRUE(waitFor([&] { return ends == 1; }));
    EXPECT_TRUE(waitFor([&] { return !hold.polling(); }));

    // Idle again, the poll has stopped: the next hold is woken by its keys as well.
    fakeKey(keys::controlLeft, true);
    fakeKey(keys::altLeft, true);
    EXPECT_TRUE(waitFor([&] { return begins == 2; }));
    fakeKey(keys::altLeft, false);
    fakeKey(keys::controlLeft, false);
    EXPECT_TRUE(waitFor([&] { return ends == 2; }));
    hold.stop();
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);
}
