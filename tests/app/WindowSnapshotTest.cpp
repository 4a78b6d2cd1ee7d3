/*
 * Feeds hand-made window lists to WindowSnapshot and checks which entries survive its filter and
 * how they are looked up afterwards. Construction does the filtering and copies the details
 * across; list() then gives the kept windows front to back, and find() and contains() search them
 * by the full two-part identity. Each test builds its input from one acceptable window and changes
 * just what it examines.
 */
#include "StickyInk/WindowSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zevrin;

namespace {

// The result passes the filter as it stands if the bounds are large enough. Both parts of the
// identity get the same number, so {3, 4} can later stand for a window that differs from {3, 3} in
// the second part alone.
ListedWindow listed(std::uint32_t id, Rect bounds)
{
    ListedWindow w;
    w.identity = {id, id};
    w.pid = 7;
    w.bounds = bounds;
    w.onScreen = true;
    return w;
}

struct FilterCase
{
    const char* name;
    // Applied to a fresh acceptable window, so a rejected case can be blamed on this change.
    std::function<void(ListedWindow&)> change;
    bool kept;
};

TEST(WindowSnapshot, KeepsOnlyShownOpaqueWindowsLargerThanFortyPoints)
{
    // Both limits are exclusive: alpha 0.05 and a side of 40 are dropped, 0.051 and 41 by 41 are
    // kept. Either side being too small is enough to drop a window, and an unset alpha counts as
    // opaque.
    const FilterCase cases[] = {
        {"an ordinary window", [](ListedWindow&) {}, true},
        {"minimised or on another desktop", [](ListedWindow& w) { w.onScreen = false; }, false},
        {"alpha 0.05", [](ListedWindow& w) { w.alpha = 0.05; }, false},
        {"alpha just above 0.05", [](ListedWindow& w) { w.alpha = 0.051; }, true},
        {"no opacity set", [](ListedWindow& w) { w.alpha.reset(); }, true},
        {"40 points wide", [](ListedWindow& w) { w.bounds = Rect(0, 0, 40, 300); }, false},
        {"40 points high", [](ListedWindow& w) { w.bounds = Rect(0, 0, 300, 40); }, false},
        {"41 by 41", [](ListedWindow& w) { w.bounds = Rect(0, 0, 41, 41); }, true},
        {"no window id", [](ListedWindow& w) { w.identity = {}; }, false},
    };
    for (const FilterCase& c : cases) {
        ListedWindow w = listed(5, Rect(10, 20, 300, 200));
        c.change(w);
        const WindowSnapshot snapshot({w});
        EXPECT_EQ(snapshot.list().size(), c.kept ? 1u : 0u) << c.name;
        // Looked up by the identity after the change, so the last case also shows that an empty
        // identity finds nothing.
        EXPECT_EQ(snapshot.contains(w.identity), c.kept) << c.name;
    }
}

TEST(WindowSnapshot, KeepsTheOrderAndTheFrontMostOfARepeatedIdentity)
{
    ListedWindow front = listed(1, Rect(0, 0, 100, 100));
    ListedWindow middle = listed(2, Rect(50, 50, 100, 100));
    ListedWindow again = listed(1, Rect(500, 500, 100, 100));
    ListedWindow back = listed(3, Rect(0, 0, 800, 600));
    back.title = "title";
    back.application = {"code", "Code"};
    back.layer = 3;
    const WindowSnapshot snapshot({front, middle, again, back});
    // The repeated identity stays in the list, giving four entries, and only the lookup prefers
    // the first of them. The assertion stops the test before the indexing below could run past the
    // end.
    ASSERT_EQ(snapshot.list().size(), 4u);
    EXPECT_EQ(snapshot.list()[1].id, (WindowIdentity{2, 2}));
    EXPECT_EQ(snapshot.find({1, 1})->bounds, Rect(0, 0, 100, 100));
    const StickyWindow* b = snapshot.find({3, 3});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->title, "title");
    EXPECT_EQ(b->application.className, "Code");
    EXPECT_EQ(b->layer, 3);
    EXPECT_EQ(b->pid, 7);
    EXPECT_FALSE(snapshot.find({3, 4})); // same id, another window
}

} // namespace
