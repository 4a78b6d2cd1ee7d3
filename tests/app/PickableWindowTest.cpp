/*
 * Checks which listed windows may be offered for picking, and which screen a window counts as
 * being on. The first test builds one list in which later entries vary one property or size of a
 * plain window, filters it once, and compares the surviving ids in order before looking at
 * converted frames and texts. The second calls the overlap chooser directly with two screens side
 * by side.
 */
#include "Recorder/PickableWindow.h"

#include "Platform/Graphics/ScreenSpace.h"

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// The pid equals the id, so passing 5 as the program's own pid drops window 5 alone.
ListedWindow listedWindow(std::uint32_t id, Rect bounds)
{
    ListedWindow w;
    w.identity = {id, id};
    w.pid = std::int32_t(id);
    w.bounds = bounds;
    w.title = "Title " + std::to_string(id);
    w.application = {"app", "App"};
    w.onScreen = true;
    return w;
}

} // namespace

TEST(PickableWindow, KeepsShownOrdinaryWindowsOfOtherProgramsThatCanBeSeen)
{
    // The screen height of 800 turns a top edge at 20 and a height of 200 into a bottom-left y of
    // 800 - 20 - 200 = 580.
    const ScreenSpace space({QRectF(0, 0, 1000, 800)});
    std::vector<ListedWindow> listed;
    listed.push_back(listedWindow(1, Rect(10, 20, 300, 200)));
    listed.push_back(listedWindow(2, Rect(10, 20, 79, 200))); // too narrow
    listed.push_back(listedWindow(3, Rect(10, 20, 80, 59)));  // too low
    listed.push_back(listedWindow(4, Rect(10, 20, 80, 60)));
    listed.push_back(listedWindow(5, Rect(10, 20, 300, 200))); // ours
    listed.push_back(listedWindow(6, Rect(10, 20, 300, 200)));
    // The pair 0.04 and 0.05 pins the opacity limit: 0.05 itself is still kept.
    listed.back().alpha = 0.04;
    listed.push_back(listedWindow(7, Rect(10, 20, 300, 200)));
    listed.back().alpha = 0.05;
    listed.push_back(listedWindow(8, Rect(10, 20, 300, 200)));
    listed.back().layer = WindowLayer::dock;
    listed.push_back(listedWindow(9, Rect(10, 20, 300, 200)));
    listed.back().layer = WindowLayer::floating; // kept above
    listed.push_back(listedWindow(10, Rect(10, 20, 300, 200)));
    listed.back().onScreen = false; // minimised
    listed.push_back(listedWindow(11, Rect(10, 20, 300, 200)));
    listed.back().pid = 0; // a window that does not say stays
    listed.back().title.reset();
    listed.back().application = {"only-instance", ""};

    const std::vector<PickableWindow> picked = PickableWindow::pickable(listed, 5, space);
    std::vector<std::uint32_t> ids;
    for (const PickableWindow& w : picked)
        ids.push_back(w.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 4, 7, 11}));
    // Bottom-left global points: the top edge 20 below the screen's top.
    EXPECT_EQ(picked[0].frame, Rect(10, 580, 300, 200));
    // The second application name is preferred; window 11 leaves it empty and falls back to the
    // first.
    EXPECT_EQ(picked[0].owner, "App");
    EXPECT_EQ(picked[0].title, "Title 1");
    EXPECT_EQ(picked[3].owner, "only-instance");
    EXPECT_EQ(picked[3].title, "");
}

TEST(PickableWindow, TheScreenShowingMostOfAWindowWinsAndTiesKeepTheFirst)
{
    const std::vector<Rect> screens = {Rect(0, 0, 1000, 800), Rect(1000, 0, 1000, 800)};
    // The window spans x 900 to 1200: 100 points on the first screen, 200 on the second.
    EXPECT_EQ(PickableWindow::mostOverlapped(Rect(900, 100, 300, 100), screens), 1u);
    // From 850 to 1150 both screens show 150 points, and the tie goes to the lower index.
    EXPECT_EQ(PickableWindow::mostOverlapped(Rect(850, 100, 300, 100), screens), 0u);
    EXPECT_EQ(PickableWindow::mostOverlapped(Rect(900, 100, 200, 100), screens), 0u);
    // No overlap at all is a tie at zero, so the first screen is still returned; only an empty
    // list gives no index.
    EXPECT_EQ(PickableWindow::mostOverlapped(Rect(5000, 100, 200, 100), screens), 0u);
    EXPECT_EQ(PickableWindow::mostOverlapped(Rect(0, 0, 10, 10), {}), std::nullopt);
}
