/*
 * Checks an edit list that cuts a recording into clips, each with its own speed and hidden-camera
 * flag. The tests build a list from a duration, or from split points and speeds, change it with
 * split, join and the setters, then read back the bounds, speeds, flags and derived ranges. After
 * most edits they also ask checkInvariants for an empty string, so a broken list is noticed even
 * where the values compared look right.
 */
#include "Core/Edit/ClipList.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace zevrin;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The largest index there is. Adding 1 wraps it to 0, so it also catches a bounds check written as
// i + 1 < count.
constexpr size_t none = static_cast<size_t>(-1);

} // namespace

TEST(ClipList, NewListIsOneNormalClip)
{
    const ClipList list(10);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.bounds(0), std::make_pair(0.0, 10.0));
    EXPECT_TRUE(list.segments().empty());
    EXPECT_FALSE(list.isEdited());
    EXPECT_FALSE(list.camHidden(3.0));
    EXPECT_EQ(list.checkInvariants(), "");
    // A negative or NaN duration becomes 0 and is not kept, since later range checks would compare
    // against it.
    EXPECT_EQ(ClipList(-4).duration(), 0);
    EXPECT_EQ(ClipList(NaN).duration(), 0);
    EXPECT_EQ(ClipList(), ClipList(0));
}

TEST(ClipList, SplitKeepsClipsApart)
{
    struct Case
    {
        double t;
        bool added;
    };
    // An existing split point at 5.
    for (const Case& c : {Case{0.1, false}, Case{9.9, false}, Case{0.2, true}, Case{9.8, true},
                          Case{4.85, false}, Case{5.15, false}, Case{5.2, true}, Case{4.8, true},
                          Case{5, false}, Case{NaN, false}, Case{-1, false}}) {
        ClipList list(10);
        ASSERT_TRUE(list.split(5));
        EXPECT_EQ(list.split(c.t), c.added) << c.t;
        EXPECT_EQ(list.count(), c.added ? 3u : 2u) << c.t;
        EXPECT_EQ(list.checkInvariants(), "") << c.t;
    }

    // Both halves inherit the speed and the flag of the clip that was cut.
    ClipList list(10);
    list.setSpeed(0, 2);
    list.setCamHidden(0, true);
    ASSERT_TRUE(list.split(4));
    EXPECT_EQ(list.speeds(), (std::vector<double>{2, 2}));
    EXPECT_EQ(list.camHidden(), (std::vector<bool>{true, true}));
    EXPECT_EQ(list.bounds(0), std::make_pair(0.0, 4.0));
    EXPECT_EQ(list.bounds(1), std::make_pair(4.0, 10.0));
}

TEST(ClipList, ClipAtATimeTakesTheLaterClipOnASplit)
{
    const ClipList list(10, {3, 6}, {1, 1, 1});
    struct Case
    {
        double t;
        size_t clip;
    };
    // Times outside the list go to the nearest clip: -1 gives the first, 11 the last. The end, 10,
    // belongs to the last clip although no clip starts there.
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{2.99, 0}, Case{3, 1}, Case{6, 2},
                          Case{10, 2}, Case{11, 2}}) {
        EXPECT_EQ(list.clip(c.t), c.clip) << c.t;
    }
}

TEST(ClipList, SpeedRule)
{
    struct Case
    {
        double given;
        double speed;
    };
    // Zero or less means 0, anything else below 1 becomes 1, and the rest is rounded to tenths and
    // capped at 16: 1.04 gives 1, 1.05 gives 1.1.
    for (const Case& c : {Case{0.5, 1}, Case{1.04, 1}, Case{1.05, 1.1}, Case{20, 16}, Case{-1, 0},
                          Case{0, 0}, Case{3, 3}, Case{1, 1}, Case{1.1, 1.1}}) {
        ClipList list(10);
        list.setSpeed(0, c.given);
        EXPECT_EQ(list.speeds()[0], c.speed) << c.given;
        EXPECT_EQ(list.checkInvariants(), "");
    }
    ClipList list(10);
    list.setSpeed(0, 2);
    // From here each call must change nothing: NaN is no speed, and index 1 is one past the single
    // clip.
    list.setSpeed(0, NaN);
    list.setSpeed(none, 4);
    list.setSpeed(1, 4);
    list.setCamHidden(1, true);
    list.setCamHidden(none, true);
    EXPECT_EQ(list.speeds(), (std::vector<double>{2}));
    EXPECT_EQ(list.camHidden(), (std::vector<bool>{false}));
}

TEST(ClipList, JoinKeepsTheEarlierClip)
{
    ClipList list(10, {5}, {2, 4});
    list.setCamHidden(1, true);
    const ClipList before = list;
    // Clip 1 is the last and has no later neighbour to join, so the list must stay equal to its
    // copy.
    list.join(1);
    list.join(none);
    EXPECT_EQ(list, before);
    list.join(0);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.speeds(), (std::vector<double>{2}));
    EXPECT_EQ(list.camHidden(), (std::vector<bool>{false}));
    EXPECT_EQ(list.checkInvariants(), "");
}

TEST(ClipList, BuildsFromListsDroppingBadPoints)
{
    struct Case
    {
        std::vector<double> points;
        std::vector<double> speeds;
        std::vector<double> keptPoints;
        std::vector<double> clipSpeeds;
    };
    // Speeds are matched to clips after bad points are dropped. In the second row 0.1 goes, two
    // clips remain, and they take 1 and 2 while 3 is left over. Missing speeds become 1.
    const Case cases[] = {
        {{5, 0.1, 5.1, 9.9, 3}, {2, 0, 4}, {3, 5}, {2, 0, 4}},
        {{0.1, 5}, {1, 2, 3}, {5}, {1, 2}},
        {{2, 4}, {0.5}, {2, 4}, {1, 1, 1}},
        {{}, {}, {}, {1}},
        {{NaN, 7}, {30, 1.07}, {7}, {16, 1.1}},
    };
    for (const Case& c : cases) {
        const ClipList list(10, c.points, c.speeds);
        EXPECT_EQ(list.points(), c.keptPoints);
        EXPECT_EQ(list.speeds(), c.clipSpeeds);
        EXPECT_EQ(list.camHidden(), std::vector<bool>(c.clipSpeeds.size(), false));
        EXPECT_EQ(list.checkInvariants(), "");
    }
}

TEST(ClipList, DerivedRangesAndSegments)
{
    ClipList list(10, {4, 6, 8}, {1, 1, 0, 2.5});
    list.setCamHidden(0, true);
    list.setCamHidden(1, true);
    using Ranges = std::vector<std::pair<double, double>>;
    // Neighbouring hidden clips stay two ranges and are not merged into 0 to 6.
    EXPECT_EQ(list.camHiddenRanges(), (Ranges{{0, 4}, {4, 6}}));
    EXPECT_TRUE(list.camHidden(4.0));
    EXPECT_FALSE(list.camHidden(6.0));
    // Clips at speed 1 give no segment, so just the stopped clip and the one at 2.5 appear.
    EXPECT_EQ(list.segments(), (std::vector<SpeedSegment>{{6, 8, 0}, {8, 10, 2.5}}));
    EXPECT_TRUE(list.isEdited());

    ClipList splitsOnly(10, {4, 6}, {});
    // Neither splits nor a hidden camera count as an edit here; a speed other than 1 does.
    splitsOnly.setCamHidden(2, true);
    EXPECT_FALSE(splitsOnly.isEdited());
    EXPECT_TRUE(splitsOnly.segments().empty());
}

TEST(ClipList, RandomEditsKeepTheListSound)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> time(-1, 11);
    std::uniform_real_distribution<double> speed(-1, 20);
    std::uniform_int_distribution<int> op(0, 3);
    ClipList list(10);
    for (int step = 0; step < 3000; ++step) {
        // The index runs from 0 to count, so it is at times one past the end and the bad-index
        // path is mixed in with real edits. The times and speeds drawn overshoot their limits for
        // the same reason.
        const size_t i = static_cast<size_t>(step) % (list.count() + 1);
        switch (op(rng)) {
        case 0:
            list.split(time(rng));
            break;
        case 1:
            list.join(i);
            break;
        case 2:
            list.setSpeed(i, speed(rng));
            break;
        default:
            list.setCamHidden(i, step % 2 == 0);
        }
        ASSERT_EQ(list.checkInvariants(), "") << "step " << step;
    }
}
