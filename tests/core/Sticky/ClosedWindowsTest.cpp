/*
 * Checks when a window that has disappeared is declared dead. ClosedWindows keeps the time at
 * which each live window was first found missing, and bury reports it once more than 5 seconds
 * have passed. World plays the window system: a test changes its two sets between calls to at and
 * passes the time itself, so nothing waits.
 */
#include "Core/Sticky/ClosedWindows.h"

#include <gtest/gtest.h>

#include <set>

using namespace zevrin;

namespace {

const WindowIdentity a{10, 1};
const WindowIdentity b{11, 2};

struct World
{
    std::set<WindowIdentity> listed;
    std::set<WindowIdentity> existing;
    ClosedWindows closed;

    // The sets are read through callbacks at the moment of the call, so a window in neither of
    // them counts as missing. Both sets start empty, which is why a test's first call already
    // starts the wait.
    std::vector<WindowIdentity> at(double now, const std::set<WindowIdentity>& live)
    {
        return closed.bury(
            live, [&](const WindowIdentity& w) { return listed.contains(w); },
            [&](const WindowIdentity& w) { return existing.contains(w); }, now);
    }
};

TEST(ClosedWindows, BuriesAWindowGoneForMoreThanTheGraceTime)
{
    World world;
    EXPECT_TRUE(world.at(100, {a}).empty());
    EXPECT_EQ(world.closed.missingSince().at(a), 100);
    EXPECT_TRUE(world.at(105, {a}).empty()); // exactly 5 s: not yet
    // Missing since 100, so at 105.01 the gap is 5.01 seconds and over the limit.
    EXPECT_EQ(world.at(105.01, {a}), std::vector<WindowIdentity>{a});
    EXPECT_TRUE(world.closed.isDead(a));
    EXPECT_TRUE(world.closed.missingSince().empty());
    // Buried once: later calls do not report it again, and it stays dead.
    EXPECT_TRUE(world.at(200, {}).empty());
    EXPECT_TRUE(world.closed.isDead(a));
}

TEST(ClosedWindows, AWindowThatIsListedOrStillExistsRecovers)
{
    World world;
    world.at(100, {a, b});
    world.listed = {a};   // shown again
    world.existing = {b}; // minimised: exists off screen
    EXPECT_TRUE(world.at(110, {a, b}).empty());
    EXPECT_TRUE(world.closed.missingSince().empty());
    EXPECT_FALSE(world.closed.isDead(a));
    EXPECT_FALSE(world.closed.isDead(b));
}

TEST(ClosedWindows, ForgetsMissingWindowsNoLongerLive)
{
    World world;
    world.at(100, {a, b});
    world.at(101, {b}); // a's ink went away
    EXPECT_FALSE(world.closed.missingSince().contains(a));
    EXPECT_TRUE(world.closed.missingSince().contains(b));
    // Coming back later starts the wait again.
    EXPECT_TRUE(world.at(106, {a, b}) == std::vector<WindowIdentity>{b});
    // For b the wait has run since 100, 6 seconds, so it is buried. The entry for a was dropped at
    // 101, so its wait begins anew at 106.
    EXPECT_EQ(world.closed.missingSince().at(a), 106);
}

} // namespace
