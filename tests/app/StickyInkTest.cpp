/*
 * Drives the engine that ties drawn items to the windows under them, using scripted windows and a
 * clock moved by hand, and checks where the ink ends up. A tracking step reads the window list,
 * anchors new ink, and moves or parks anchored ink; parking shifts an item far away instead of
 * taking it off the canvas. The later tests also deliver capture frames, through which ink follows
 * scrolling, is lost when its content goes, and is found again. The usual order is to draw, step
 * so that the ink gets its anchor, change the script, step again and look.
 */
#include "StickyInk/StickyInk.h"

#include "Core/Sticky/ContentFrame.h"
#include "Core/Sticky/LineSegments.h"
#include "Overlay/TextItem.h"
#include "OverlayFixture.h"
#include "StickyInk/WindowSource.h"
#include "core/Sticky/SyntheticPage.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <set>

using namespace zevrin;
using namespace zevrin::test;

namespace {

// Parked ink lies this far right of and below its true place: a stroke at (200, 200) is expected
// at (200 + D, 200 + D), with its size unchanged.
constexpr double D = StickyInkServices::parkDistance;

// The other programs' windows as a test scripts them, front to back; a window removed from the
// list no longer exists.
struct ScriptedWindows
{
    std::vector<ListedWindow> windows;
    int reads = 0;

    // Appends, so a new window lies behind those added before it, and a covering window has to be
    // added first. Serial 0 stands for "same as the id": add(1, …) gives the identity {1, 1}, a
    // serial of 77 gives {1, 77}. The returned reference may dangle after the next change to the
    // list.
    ListedWindow& add(std::uint32_t id, Rect bounds, std::uint64_t serial = 0)
    {
        ListedWindow w;
        w.identity = {id, serial ? serial : id};
        w.pid = 4242;
        w.bounds = bounds;
        w.title = "Window " + std::to_string(id);
        w.application = {"editor", "Editor"};
        w.onScreen = true;
        windows.push_back(w);
        return windows.back();
    }
    // The id must be in the list, since the result of the search is dereferenced unchecked. The
    // serial is not looked at.
    ListedWindow& at(std::uint32_t id)
    {
        return *std::find_if(windows.begin(), windows.end(),
                             [&](const ListedWindow& w) { return w.identity.id == id; });
    }
    void remove(std::uint32_t id)
    {
        std::erase_if(windows, [&](const ListedWindow& w) { return w.identity.id == id; });
    }
};

// The engine owns the source, while the test keeps its own pointer to the same script, so it can
// edit the windows and read the counter during the run.
class ScriptedSource final : public WindowSource
{
public:
    explicit ScriptedSource(std::shared_ptr<ScriptedWindows> script) : script_(std::move(script)) {}
    // Returns a copy of the list, so later edits of the script reach the engine only through
    // another read.
    std::vector<ListedWindow> read() override
    {
        ++script_->reads;
        return script_->windows;
    }
    // Compares the whole identity: a window {1, 77} does not make {1, 1} exist.
    bool exists(const WindowIdentity& window) override
    {
        return std::any_of(script_->windows.begin(), script_->windows.end(),
                           [&](const ListedWindow& w) { return w.identity == window; });
    }

private:
    std::shared_ptr<ScriptedWindows> script_;
};

// pointBounds() spans the two samples without the line's width, so (200, 200) to (300, 250) gives
// Rect(200, 200, 100, 50). The expected places below rest on this.
InkStrokePtr strokeAt(Point from, Point to)
{
    auto s = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 6, StrokeKind::pen, false);
    s->append({from, 1}, 0);
    s->append({to, 1}, 0);
    return s;
}

class StickyInkTest : public OverlayFixture
{
protected:
    void SetUp() override
    {
        OverlayFixture::SetUp();
        makeOverlay();
        start();
    }

    void start()
    {
        auto engine =
            std::make_unique<StickyInk>(*overlay, std::make_unique<ScriptedSource>(script));
        // Taken before the move, which leaves `engine` empty. The overlay owns the engine from
        // then on; this pointer is only for looking inside.
        sticky = engine.get();
        overlay->setSticky(std::move(engine));
    }

    // Runs `count` tracking steps.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            clock.advance(StickyInk::tickSeconds);
    }

    // A stroke on display 1 from (200, 200) to (300, 250), on window 1 when it lies there.
    InkStrokePtr drawStroke(Point from = {200, 200}, Point to = {300, 250})
    {
        // The stroke has no anchor yet, so tests run a tick before they ask for it.
        InkStrokePtr s = strokeAt(from, to);
        canvas().add(s);
        return s;
    }

    // An item without a record counts as not parked, so a false result alone does not show that
    // the item is anchored.
    bool parked(const DrawingItem& item) const
    {
        const auto anchor = sticky->anchorOf(item);
        return anchor && anchor->parked;
    }

    std::shared_ptr<ScriptedWindows> script = std::make_shared<ScriptedWindows>();
    StickyInk* sticky = nullptr;
};

TEST_F(StickyInkTest, InkMovesWithItsWindowByTheSameDistance)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    const TextItemPtr text =
        std::make_shared<TextItem>(QStringLiteral("note"), Point{150, 300}, RGBA(0, 0, 1, 1), 20);
    canvas().addText(text);
    const InkStrokePtr desktop = drawStroke({700, 550}, {720, 560}); // no window under it
    tick();
    ASSERT_EQ(sticky->anchorOf(s)->window, (WindowIdentity{1, 1}));
    // Ink over no window still gets a record, but one that names no window.
    EXPECT_FALSE(sticky->anchorOf(desktop)->isAnchored());

    // The window goes from (100, 100) to (200, 130), a move of (100, 30). The stroke therefore
    // goes from (200, 200) to (300, 230) and the text from (150, 300) to (250, 330).
    script->at(1).bounds = Rect(200, 130, 500, 400);
    tick();
    EXPECT_EQ(s->pointBounds(), Rect(300, 230, 100, 50));
    EXPECT_EQ(text->origin, (Point{250, 330}));
    EXPECT_EQ(desktop->pointBounds(), Rect(700, 550, 20, 10));
    EXPECT_EQ(sticky->movedAt({1, 1}), clock.now());

    // What the canvas shows follows: the stroke's pixels are at the new place.
    QImage shown(canvas().size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    {
        QPainter painter(&shown);
        canvas().draw(painter, Rect(0, 0, shown.width(), shown.height()));
    }
    // (350, 255) is the middle of the moved stroke, (250, 225) the middle of its old place. The
    // second check would catch old pixels left in a cache.
    EXPECT_GT(qRed(shown.pixel(350, 255)), 200);
    EXPECT_LT(qAlpha(shown.pixel(250, 225)), 10);
}

TEST_F(StickyInkTest, HidesWhileTheWindowIsNotShownAndComesBack)
{
    struct Case
    {
        const char* name;
        std::function<void(ScriptedWindows&)> leave;
        std::function<void(ScriptedWindows&)> back;
    };
    // In the second case the window is missing for a single step and returns with the same
    // identity {1, 1}, so its ink comes back. The test of a closed window shows what a longer
    // absence does.
    const Case cases[] = {
        {"minimised or on another desktop", [](ScriptedWindows& w) { w.at(1).onScreen = false; },
         [](ScriptedWindows& w) { w.at(1).onScreen = true; }},
        {"unmapped for a moment", [](ScriptedWindows& w) { w.remove(1); },
         [](ScriptedWindows& w) { w.add(1, Rect(100, 100, 500, 400)); }},
        {"too transparent", [](ScriptedWindows& w) { w.at(1).alpha = 0.05; },
         [](ScriptedWindows& w) { w.at(1).alpha = 1.0; }},
        {"covered by another program's window",
         [](ScriptedWindows& w) {
             // The front window is copied with its bounds, and the copy then becomes {2, 2}, so it
             // covers window 1 exactly and can be removed by its own id.
             w.windows.insert(w.windows.begin(), w.windows.front());
             w.windows.front().identity = {2, 2};
         },
         [](ScriptedWindows& w) { w.remove(2); }},
    };
    // Each round starts from a fresh list and a new stroke and takes that stroke away at the end,
    // so the hidden count speaks for this round's ink alone.
    for (const Case& c : cases) {
        script->windows.clear();
        script->add(1, Rect(100, 100, 500, 400));
        const InkStrokePtr s = drawStroke();
        tick();
        c.leave(*script);
        tick();
        EXPECT_TRUE(parked(s)) << c.name;
        EXPECT_EQ(s->pointBounds(), Rect(200 + D, 200 + D, 100, 50)) << c.name;
        EXPECT_EQ(sticky->parkOffset(s), (Point{D, D})) << c.name;
        EXPECT_EQ(sticky->hiddenCount(), 1) << c.name;
        c.back(*script);
        tick();
        EXPECT_FALSE(parked(s)) << c.name;
        EXPECT_EQ(s->pointBounds(), Rect(200, 200, 100, 50)) << c.name;
        EXPECT_EQ(sticky->parkOffset(s), (Point{0, 0})) << c.name;
        EXPECT_EQ(sticky->hiddenCount(), 0) << c.name;
        canvas().remove(s);
    }
}

TEST_F(StickyInkTest, PartlyCoveredInkStaysShown)
{
    script->add(2, Rect(0, 0, 250, 600)); // over the stroke's left samples
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    // Window 2, added first, lies in front and covers x 0 to 250. The stroke starts under it at x
    // 200 and ends clear of it at x 300, which is enough for it to anchor to window 1 and stay
    // shown.
    tick(2);
    EXPECT_EQ(sticky->anchorOf(s)->window, (WindowIdentity{1, 1}));
    EXPECT_FALSE(parked(s));
}

TEST_F(StickyInkTest, AClosedWindowBuriesItsInkAndAReusedIdDoesNotGetIt)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    tick();
    script->remove(1);
    tick();
    EXPECT_TRUE(parked(s));
    // A window gone from the list is at first only missing: its ink is parked at once, but the
    // identity is not yet given up and could still return.
    EXPECT_TRUE(sticky->closedWindows().missingSince().contains({1, 1}));
    tick(101); // a little over five seconds
    EXPECT_TRUE(sticky->closedWindows().isDead({1, 1}));
    EXPECT_FALSE(sticky->watch().watched().contains({1, 1}));

    // Another program's window gets the same X id at the same place: a new identity.
    script->add(1, Rect(100, 100, 500, 400), 77);
    tick(3);
    EXPECT_TRUE(parked(s));
    EXPECT_EQ(s->pointBounds(), Rect(200 + D, 200 + D, 100, 50));
    // New ink on it belongs to the new window and shows.
    const InkStrokePtr fresh = drawStroke({210, 210}, {260, 260});
    tick();
    EXPECT_EQ(sticky->anchorOf(fresh)->window, (WindowIdentity{1, 77}));
    EXPECT_FALSE(parked(fresh));
    // The one hidden item is the old stroke, still tied to the dead identity {1, 1}. The new
    // window shares its id but not its serial.
    EXPECT_EQ(sticky->hiddenCount(), 1);
}

TEST_F(StickyInkTest, AMinimisedWindowIsNeverBuried)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    tick();
    script->at(1).onScreen = false;
    // The window stays in the list, so it is off screen but not missing. 200 steps are nearly
    // twice what was enough to bury a closed window above.
    tick(200);
    EXPECT_FALSE(sticky->closedWindows().isDead({1, 1}));
    script->at(1).onScreen = true;
    tick();
    EXPECT_FALSE(parked(s));
}

TEST_F(StickyInkTest, ATabChangeParksAndTheOldTabBringsItBack)
{
    ListedWindow& browser = script->add(1, Rect(100, 100, 500, 400));
    browser.application = {"Navigator", "firefox"};
    browser.title = "(3) Inbox — Mozilla Firefox";
    const InkStrokePtr s = drawStroke();
    tick();
    // The page is the title without its leading counter. "(3) Inbox" and the later "(4) Inbox"
    // therefore name the same page, and new mail does not hide the ink.
    EXPECT_EQ(sticky->anchorOf(s)->page, "Inbox — Mozilla Firefox");

    script->at(1).title = "News — Mozilla Firefox";
    tick();
    EXPECT_TRUE(parked(s));
    script->at(1).title = std::nullopt; // no title is no page: still another page
    tick();
    EXPECT_TRUE(parked(s));
    script->at(1).title = "(4) Inbox — Mozilla Firefox"; // only the counter changed
    tick();
    EXPECT_FALSE(parked(s));

    // A program without pages changes its title without hiding anything.
    script->at(1).application = {"xterm", "XTerm"};
    // Drawn after the application has changed, so its anchor is made while window 1 belongs to a
    // program without pages.
    const InkStrokePtr other = drawStroke({150, 150}, {180, 180});
    tick();
    script->at(1).title = "something else";
    tick();
    EXPECT_FALSE(parked(other));
}

TEST_F(StickyInkTest, WithoutInkTheWindowListIsNotRead)
{
    script->add(1, Rect(100, 100, 500, 400));
    tick(40);
    EXPECT_EQ(script->reads, 0);
    const InkStrokePtr s = drawStroke();
    tick(3);
    EXPECT_EQ(script->reads, 3);
    canvas().remove(s);
    // The stroke is gone before the next step, so even the step that clears up reads no windows
    // and the count stays at 3.
    tick(10);
    EXPECT_EQ(script->reads, 3);
    EXPECT_TRUE(sticky->watch().watched().empty());
}

// Without ink the engine sleeps instead of stepping; ink that arrives by any edit wakes it.
TEST_F(StickyInkTest, WithoutInkItSleepsUntilInkComesBack)
{
    script->add(1, Rect(100, 100, 500, 400));
    tick(); // the first step finds no ink
    ASSERT_EQ(sticky->steps(), 1);
    clock.advance(60);
    EXPECT_EQ(sticky->steps(), 1) << "no step while there is nothing to follow";
    // Sleeping is not the same as being switched off: the engine still counts as tracking, and new
    // ink wakes it without a call to apply().
    EXPECT_TRUE(sticky->isTracking());
    const InkStrokePtr s = drawStroke();
    tick();
    EXPECT_EQ(sticky->steps(), 2);
    EXPECT_EQ(script->reads, 1);
    ASSERT_TRUE(sticky->anchorOf(DrawingItem(s)).has_value());
    EXPECT_TRUE(sticky->anchorOf(DrawingItem(s))->isAnchored());

    // Gone again: one step clears up, then none.
    canvas().remove(s);
    tick(2);
    const int stepsBefore = sticky->steps();
    clock.advance(60);
    EXPECT_EQ(sticky->steps(), stepsBefore);

    // Back through an edit of the content (an undone clear), not through add().
    canvas().change([&](CanvasContent& content) { return content.add(s); });
    tick();
    EXPECT_EQ(sticky->steps(), stepsBefore + 1);
    // The two steps that found ink on the canvas read the list once each; the steps without ink
    // read nothing.
    EXPECT_EQ(script->reads, 2);
    EXPECT_TRUE(sticky->isTracking());
}

TEST_F(StickyInkTest, SwitchedOffNothingMovesAndParkedInkComesBack)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    tick();
    script->at(1).onScreen = false;
    tick();
    ASSERT_TRUE(parked(s));

    settings().setBool("stickyInk", false);
    sticky->apply();
    EXPECT_FALSE(sticky->enabled());
    EXPECT_FALSE(sticky->isTracking());
    // Switching off brings parked ink back at once, without a step, although its window is still
    // off screen.
    EXPECT_EQ(s->pointBounds(), Rect(200, 200, 100, 50));
    EXPECT_EQ(sticky->parkOffset(s), (Point{0, 0}));
    EXPECT_EQ(sticky->hiddenCount(), 0);

    script->at(1).onScreen = true;
    script->at(1).bounds = Rect(150, 100, 500, 400);
    const int reads = script->reads;
    tick(20);
    EXPECT_EQ(s->pointBounds(), Rect(200, 200, 100, 50));
    EXPECT_EQ(script->reads, reads);

    // On again: anchored afresh where it lies now.
    settings().setBool("stickyInk", true);
    sticky->apply();
    tick();
    // The new anchor starts from the window's present origin (150, 100), not from the old (100,
    // 100). The following move to x 160 thus shifts the ink by 10, from 200 to 210, and not by the
    // 50 missed while off as well.
    EXPECT_EQ(sticky->anchorOf(s)->origin, (Point{150, 100}));
    script->at(1).bounds = Rect(160, 100, 500, 400);
    tick();
    EXPECT_EQ(s->pointBounds(), Rect(210, 200, 100, 50));
}

TEST_F(StickyInkTest, ParkOffsetUnparkAndPlaced)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    // Never added to the canvas, so the engine has no record of it: its park offset must be zero
    // and unparking must leave it alone.
    const InkStrokePtr unknown = strokeAt({1, 1}, {2, 2});
    tick();
    script->at(1).onScreen = false;
    tick();
    // Saving stores the true place: geometry less the park offset.
    const Point offset = sticky->parkOffset(s);
    EXPECT_EQ(s->pointBounds().offsetBy(-offset.x, -offset.y), Rect(200, 200, 100, 50));
    EXPECT_EQ(sticky->parkOffset(unknown), (Point{0, 0}));

    // The canvas brings items back before moving them by hand, then places them.
    sticky->unpark({s, unknown});
    EXPECT_EQ(s->pointBounds(), Rect(200, 200, 100, 50));
    EXPECT_EQ(unknown->pointBounds(), Rect(1, 1, 1, 1));
    sticky->unpark({s}); // twice does nothing
    EXPECT_EQ(s->pointBounds(), Rect(200, 200, 100, 50));

    // Window 1 is still off screen, and window 2 covers (0, 0) to (800, 600) behind it. Dragged by
    // (400, 200), the stroke starts at (600, 400), on window 1's right edge.
    script->add(2, Rect(0, 0, 800, 600));
    s->transform(AffineTransform::translation(400, 200)); // dragged off window 1
    sticky->placed({s});
    // Placing by hand drops the old anchor; the next step chooses a window afresh from where the
    // ink lies now.
    EXPECT_FALSE(sticky->anchorOf(s));
    tick();
    EXPECT_EQ(sticky->anchorOf(s)->window, (WindowIdentity{2, 2}));
    EXPECT_FALSE(parked(s));
}

TEST_F(StickyInkTest, UndoneInkWaitsAndComesBackWithItsAnchor)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    // Keeps ink on the canvas while the other stroke is undone, so the engine goes on stepping and
    // following window 1.
    const InkStrokePtr keep = drawStroke({120, 120}, {130, 130});
    tick();
    canvas().remove(s); // undo
    tick();
    ASSERT_TRUE(sticky->anchorOf(s));
    script->at(1).onScreen = false;
    tick();
    canvas().add(s); // redo while the window is away
    tick();
    EXPECT_TRUE(parked(s));
    // Ink that returns is marked for a comparison with the window's content. No frame is delivered
    // in this test, so the mark is still set.
    EXPECT_TRUE(sticky->anchorOf(s)->recheck);
    script->at(1).onScreen = true;
    tick();
    EXPECT_FALSE(parked(s));
    EXPECT_EQ(s->pointBounds(), Rect(200, 200, 100, 50));
}

TEST_F(StickyInkTest, ABoardHidesAnchoredInkAndAnchorsNothing)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    tick();
    overlay->cycleBoard();
    const InkStrokePtr onBoard = drawStroke({220, 220}, {240, 240});
    tick();
    EXPECT_TRUE(parked(s));
    // The stroke lies inside window 1, yet with a board up it gets a record that names no window.
    // That is why it stays shown after the board is gone.
    EXPECT_FALSE(sticky->anchorOf(onBoard)->isAnchored());
    overlay->cycleBoard();
    overlay->cycleBoard(); // white, black, none
    tick();
    EXPECT_FALSE(parked(s));
    EXPECT_FALSE(parked(onBoard));
}

TEST_F(StickyInkTest, TheFirstHideShowsTheTipOnce)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    tick();
    EXPECT_FALSE(settings().boolValue("stickyTipShown"));
    script->at(1).onScreen = false;
    tick();
    EXPECT_TRUE(settings().boolValue("stickyTipShown"));
    EXPECT_TRUE(toast->isShowing());
    // Hidden by hand, so that a toast showing at the end could only come from the second time the
    // ink hides.
    toast->hide();
    clock.advance(2);
    script->at(1).onScreen = true;
    tick();
    script->at(1).onScreen = false;
    tick();
    EXPECT_FALSE(toast->isShowing());
}

TEST_F(StickyInkTest, AWindowTakesItsInkToAnotherDisplay)
{
    displays = {{1, QRect(0, 0, 800, 600), nullptr}, {2, QRect(800, 0, 800, 600), nullptr}};
    // The panels have to be rebuilt before canvas(2) can be used, as the fixture's overlay was
    // made before this list of displays was set.
    overlay->rebuildPanels();
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    tick();
    // The window moves by 800, the width of display 1. The stroke's left edge goes to 1000 on the
    // desktop, which is 1000 - 800 = 200 on display 2, so its bounds read the same although it has
    // changed canvases.
    script->at(1).bounds = Rect(900, 100, 500, 400);
    tick();
    EXPECT_TRUE(std::count(canvas(2).strokes().begin(), canvas(2).strokes().end(), s));
    EXPECT_FALSE(std::count(canvas(1).strokes().begin(), canvas(1).strokes().end(), s));
    // Same place on the screen, now in display 2's canvas points.
    EXPECT_EQ(s->pointBounds(), Rect(200, 200, 100, 50));
    script->at(1).bounds = Rect(910, 100, 500, 400);
    tick();
    EXPECT_EQ(s->pointBounds(), Rect(210, 200, 100, 50));
}

TEST_F(StickyInkTest, InkIsClippedToItsScrolledRegion)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    tick();
    // Capture at 2 pixels per point; the region covers window points (0, 50)-(500, 150), i.e.
    // global y 150 to 250: the stroke (drawn 194 to 256) hangs out of it at the bottom.
    sticky->setScale({1, 1}, 2);
    sticky->setRegion(s, Rect(0, 100, 1000, 200), std::nullopt, Size{1000, 800});
    tick();
    EXPECT_FALSE(parked(s));
    const Rect* clip = canvas().content().clipOf(s);
    ASSERT_TRUE(clip);
    // The region is turned into canvas points: x 100 + 0 / 2 = 100, y 100 + 100 / 2 = 150, width
    // 1000 / 2 = 500, height 200 / 2 = 100.
    EXPECT_EQ(*clip, Rect(100, 150, 500, 100));

    // Wholly outside its region: hidden, no clip.
    sticky->setRegion(s, Rect(0, 600, 1000, 100), std::nullopt, Size{1000, 800});
    tick();
    // Rows 600 to 700 are window points 300 to 350, or canvas y 400 to 450, well below the drawn
    // stroke.
    EXPECT_TRUE(parked(s));
    EXPECT_FALSE(canvas().content().clipOf(s));

    // A window resized since the capture: the region no longer applies.
    sticky->setRegion(s, Rect(0, 600, 1000, 100), std::nullopt, Size{1000, 800});
    script->at(1).bounds = Rect(100, 100, 600, 400);
    // The capture of 1000 × 800 pixels at scale 2 stands for 500 × 400 points. The window is now
    // 600 wide, so the region that would have hidden the ink is not applied.
    tick();
    EXPECT_FALSE(parked(s));

    // A window of fractional size is captured over its whole points: the region still applies.
    script->at(1).bounds = Rect(100, 100, 500.5, 400.75);
    sticky->setRegion(s, Rect(0, 100, 1000, 200), std::nullopt, Size{1000, 800});
    tick();
    // 500.5 × 400.75 has 500 × 400 whole points, which at scale 2 is exactly the 1000 × 800 of the
    // capture.
    EXPECT_FALSE(parked(s));
    clip = canvas().content().clipOf(s);
    ASSERT_TRUE(clip);
    EXPECT_EQ(*clip, Rect(100, 150, 500, 100));
}

// --- Scroll following ---

namespace synth = zevrin::synthetic;

// Window 1 at (100, 100), 500 × 400 points, captured at one pixel per point, showing a long
// document of text lines. Frames are made by the real frame builder from brightness images, so
// real scroll detection and real content signatures run.
class StickyInkFollowTest : public StickyInkTest
{
protected:
    // Equal to the window's size in points, so row r of a capture lies at canvas y 100 + r, and a
    // scroll of 137 rows moves ink by 137 points.
    static constexpr int W = 500;
    static constexpr int H = 400;

    void SetUp() override
    {
        StickyInkTest::SetUp();
        script->add(1, Rect(100, 100, W, H));
    }

    // The window scrolled to row `top` of `document`.
    static synth::Image page(int top, const synth::Image& document = doc())
    {
        // A document of only H rows, like the other pages made by the tests, leaves 0 as the one
        // usable `top`.
        return synth::crop(document, 0, top, W, H);
    }
    static const synth::Image& doc()
    {
        // Built once and shared by the tests through a const reference; changes are made on
        // copies.
        static const synth::Image d = synth::textPage(W, 3000, 11);
        return d;
    }
    // `image` with its rectangle (x, y, w, h) replaced by other text.
    static synth::Image patched(synth::Image image, int x, int y, int w, int h, std::uint64_t seed)
    {
        synth::paste(image, synth::textPage(w, h, seed), x, y);
        return image;
    }

    // The frame of the next capture, compared with the one before.
    ContentFrame frameOf(const synth::Image& image)
    {
        // Each call compares with the image of the call before and then takes its place, whether
        // or not the frame is delivered. Calls must therefore follow the order of the captures.
        // Resetting `last` is enough to start again without a predecessor.
        std::optional<ContentFrame> f =
            last ? ContentFrame::make(image.px, image.w, image.h,
                                      ContentFrame::Previous{last->px, *lastFrame})
                 : ContentFrame::make(image.px, image.w, image.h);
        last = image;
        lastFrame = *f;
        return *f;
    }
    void deliver(ContentFrame frame) { sticky->watch().deliver(window, std::move(frame), 1); }
    // A capture while the content changes.
    void moving(const synth::Image& image) { deliver(frameOf(image)); }
    // The capture once the content has stayed unchanged: at rest, with its line segments.
    void settled(const synth::Image& image)
    {
        // Built through frameOf() as well, so a settled frame is also what the next capture is
        // compared with.
        ContentFrame f = frameOf(image).asSettled();
        f.segs = LineSegments::make(image.px, image.w, image.h);
        deliver(std::move(f));
    }

    // The item must have a record. The result is a copy, so it has to be fetched again after each
    // step or frame.
    StickyAnchor anchor(const DrawingItem& item) const { return *sticky->anchorOf(item); }

    // A stroke whose centre lies 275 pixels down the capture, on a learnt anchor.
    InkStrokePtr learntStroke()
    {
        const InkStrokePtr s = drawStroke({200, 350}, {300, 400});
        // The order matters: this step anchors the stroke and puts its window under watch, and
        // only then can the settled frame give the anchor the signature of the content beneath it.
        tick();
        EXPECT_TRUE(sticky->watch().watched().contains(window));
        settled(page(0));
        EXPECT_TRUE(anchor(s).sig);
        return s;
    }

    const WindowIdentity window{1, 1};
    std::optional<synth::Image> last;
    std::optional<ContentFrame> lastFrame;
};

TEST_F(StickyInkFollowTest, AScrollMovesTheInkByTheScrolledDistance)
{
    const InkStrokePtr s = learntStroke();
    moving(page(137));
    EXPECT_EQ(s->pointBounds(), Rect(200, 213, 100, 50));
    // A place reached by scroll detection is provisional: the ink has moved from 350 to 350 - 137
    // = 213, but both marks stay set until a settled frame confirms it.
    EXPECT_TRUE(anchor(s).unsure);
    EXPECT_TRUE(anchor(s).sigStale);
    EXPECT_TRUE(anchor(s).view);

    // At rest the place is confirmed: no correction.
    clock.advance(0.3);
    settled(page(137));
    EXPECT_EQ(s->pointBounds(), Rect(200, 213, 100, 50));
    EXPECT_FALSE(anchor(s).unsure);
    EXPECT_FALSE(anchor(s).sigStale);

    // Every further scroll moves it again; nothing hides it.
    moving(page(200));
    // From row 137 to row 200 is 63 further, so 213 - 63 = 150. Going back to row 150 then gives
    // 150 + 50 = 200.
    EXPECT_EQ(s->pointBounds(), Rect(200, 150, 100, 50));
    moving(page(150));
    EXPECT_EQ(s->pointBounds(), Rect(200, 200, 100, 50));
    tick();
    EXPECT_FALSE(parked(s));
    EXPECT_FALSE(anchor(s).lost);
}

TEST_F(StickyInkFollowTest, WhileTheWindowIsDraggedItsUnsettledFramesAreIgnored)
{
    const InkStrokePtr s = learntStroke();
    script->at(1).bounds = Rect(110, 100, W, H); // dragged since the last step
    moving(page(137));
    EXPECT_EQ(s->pointBounds(), Rect(200, 350, 100, 50));
    tick();
    EXPECT_EQ(s->pointBounds(), Rect(210, 350, 100, 50));
    // Frames are still ignored 0.5 s after the step that moved the ink with its window; 1.2 s
    // after it they count again.
    clock.advance(0.5);
    moving(page(150));
    EXPECT_EQ(s->pointBounds(), Rect(210, 350, 100, 50));
    clock.advance(0.7);
    moving(page(200));
    // The ignored frame of row 150 was still the one compared with, so the shift is 200 - 150 = 50
    // and the ink goes from 350 to 300. The scrolling done during the drag is not caught up here.
    EXPECT_EQ(s->pointBounds(), Rect(210, 300, 100, 50));
}

TEST_F(StickyInkFollowTest, TwoShiftsOverTheItemInOneFrameMoveItOnceByTheFirst)
{
    const InkStrokePtr s = learntStroke();
    ContentFrame f = frameOf(page(137));
    ASSERT_EQ(f.shifts.size(), 1u);
    ScrollDetect::Shift second = f.shifts.front();
    // A copy of the first shift over the same area, differing only in distance. Only the first may
    // count: 350 - 137 = 213, while applying both would give 163.
    second.dy = -50;
    f.shifts.push_back(second);
    deliver(f);
    EXPECT_EQ(s->pointBounds(), Rect(200, 213, 100, 50));
}

TEST_F(StickyInkFollowTest, TheSettledFrameCorrectsAMisjudgedScroll)
{
    const InkStrokePtr s = learntStroke();
    ContentFrame f = frameOf(page(137));
    ASSERT_EQ(f.shifts.size(), 1u);
    f.shifts.front().dy = -130; // seven pixels short
    deliver(f);
    // The ink trusts the reported shift for now: 350 - 130 = 220. The settled frame then finds the
    // content at its real place, 213, and takes back the seven points.
    EXPECT_EQ(s->pointBounds(), Rect(200, 220, 100, 50));
    clock.advance(0.3);
    settled(page(137));
    EXPECT_EQ(s->pointBounds(), Rect(200, 213, 100, 50));
    EXPECT_FALSE(anchor(s).unsure);
}

TEST_F(StickyInkFollowTest, AWholePageChangeAfterQuietLosesTheItemAndItsPageBringsItBack)
{
    const InkStrokePtr s = learntStroke();
    // The quiet second matters: after it, a change of the whole page loses the ink on that very
    // frame. The next test makes the same change shortly after other activity.
    clock.advance(1.0);
    moving(page(0, synth::textPage(W, H, 99)));
    EXPECT_TRUE(anchor(s).lost);
    EXPECT_TRUE(parked(s));

    // Unsettled frames never find anything; the settled one finds the content 100 px higher.
    moving(page(100));
    EXPECT_TRUE(anchor(s).lost);
    clock.advance(0.3);
    settled(page(100));
    EXPECT_FALSE(anchor(s).lost);
    EXPECT_FALSE(parked(s));
    // The content under the ink is now 100 rows higher than where it was learnt, so 350 - 100 =
    // 250.
    EXPECT_EQ(s->pointBounds(), Rect(200, 250, 100, 50));
}

TEST_F(StickyInkFollowTest, APageChangeDuringActivityOnlyMakesItPendingUntilTheWindowIsStill)
{
    const InkStrokePtr s = learntStroke();
    clock.advance(1.0);
    moving(patched(page(0), 350, 0, 150, 60, 5)); // something changed far from the ink
    clock.advance(0.1);
    moving(page(0, synth::textPage(W, H, 99)));
    EXPECT_FALSE(anchor(s).lost);
    // Other content changed 0.1 s earlier, so the loss is only noted as pending and the ink stays
    // shown for the time being.
    EXPECT_NE(anchor(s).pending, 0);
    EXPECT_FALSE(parked(s));

    // No more frames arrive, so time alone decides: 1.45 s after the last one the ink is still
    // kept, 1.65 s after it the ink is lost.
    clock.advance(1.45);
    EXPECT_FALSE(anchor(s).lost);
    clock.advance(0.2);
    EXPECT_TRUE(anchor(s).lost);
    EXPECT_TRUE(parked(s));
}

TEST_F(StickyInkFollowTest, AnAnimatingWindowKeepsItsInkShownAStillOneHidesIt)
{
    // The content under the ink changes without scrolling, in 1 frame or in a 1.4 s burst.
    for (const int frames : {1, 15}) {
        SCOPED_TRACE(frames);
        // The frame state outlives the round, so without this the first capture would be compared
        // with the patched image of the round before.
        last.reset();
        const InkStrokePtr s = learntStroke();
        clock.advance(1.0);
        for (int i = 0; i < frames; ++i) {
            // The patch covers window x 0 to 300 and y 150 to 350, with the ink inside it at x 100
            // to 200 and y 250 to 300. A new seed for each frame makes the content differ every
            // time.
            moving(patched(page(0), 0, 150, 300, 200, 100 + static_cast<std::uint64_t>(i)));
            EXPECT_FALSE(anchor(s).lost);
            clock.advance(0.1);
        }
        clock.advance(2.0);
        // After two still seconds both cases are decided and nothing is pending. The single change
        // has hidden the ink, while the burst of 15 frames was taken for animation and the ink
        // kept.
        EXPECT_EQ(anchor(s).lost, frames == 1);
        EXPECT_EQ(parked(s), frames == 1);
        EXPECT_EQ(anchor(s).pending, 0);
        canvas().remove(s);
        tick();
    }
}

TEST_F(StickyInkFollowTest, AResizedWindowLosesItsInkUntilItsContentShowsAgain)
{
    const InkStrokePtr s = learntStroke();
    script->at(1).bounds = Rect(100, 100, W, 360);
    tick();
    // A frame of the old size is stale: ignored.
    moving(page(0));
    EXPECT_FALSE(anchor(s).lost);

    const synth::Image shorter = synth::crop(doc(), 0, 0, W, 360);
    // The rows under the ink are the same as before, but the first frame of the new size still
    // loses it. Only the settled frame finds the content again, and as it has not moved, the ink
    // returns to 350.
    moving(shorter);
    EXPECT_TRUE(anchor(s).lost);
    EXPECT_TRUE(parked(s));
    clock.advance(0.3);
    settled(shorter);
    EXPECT_FALSE(anchor(s).lost);
    EXPECT_FALSE(parked(s));
    EXPECT_EQ(s->pointBounds(), Rect(200, 350, 100, 50));
}

TEST_F(StickyInkFollowTest, InkBackFromUndoIsCheckedAgainstTheContent)
{
    struct Case
    {
        const char* name;
        synth::Image shown;
        bool lost;
        Rect bounds;
    };
    const Case cases[] = {
        {"its content scrolled meanwhile", page(137), false, Rect(200, 213, 100, 50)},
        {"another page is shown", page(0, synth::textPage(W, H, 99)), true,
         Rect(200 + D, 350 + D, 100, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        last.reset();
        const InkStrokePtr keep = drawStroke({150, 150}, {160, 160}); // keeps the window watched
        const InkStrokePtr s = learntStroke();
        canvas().remove(s); // undo
        tick();
        moving(c.shown);
        clock.advance(0.3);
        settled(c.shown);
        // Frames do not move ink that is off the canvas, so the stroke keeps the place it had when
        // it was undone.
        EXPECT_EQ(s->pointBounds(), Rect(200, 350, 100, 50));

        canvas().add(s); // redo
        tick();
        // The first step after the redo makes the comparison and decides whether the ink is lost.
        // The bounds are read after one more step: 350 - 137 = 213 for the scrolled page, the
        // parked place for the other page.
        EXPECT_FALSE(anchor(s).recheck);
        EXPECT_EQ(anchor(s).lost, c.lost);
        tick();
        EXPECT_EQ(s->pointBounds(), c.bounds);
        canvas().remove(s);
        canvas().remove(keep);
        tick();
    }
}

TEST_F(StickyInkFollowTest, ScrolledInkIsClippedToItsPaneInAWindowOfFractionalSize)
{
    script->at(1).bounds = Rect(100, 100, W + 0.5, H + 0.75);
    // A fixed header over the top 100 rows; the pane below scrolls.
    const synth::Image header = synth::textPage(W, 100, 7);
    // The header and the pane together cover the whole base image, so only its size matters. `top`
    // moves the pane's text while rows 0 to 99 stay the same in every frame.
    const auto shown = [&](int top) {
        synth::Image image = page(0);
        synth::paste(image, header, 0, 0);
        synth::paste(image, synth::crop(doc(), 0, top, W, H - 100), 0, 100);
        return image;
    };
    const InkStrokePtr s = drawStroke({200, 240}, {300, 290});
    tick();
    settled(shown(0));
    moving(shown(60));
    // 240 - 60 = 180, so the upper part of the stroke now lies over the header, which ends at
    // canvas y 200.
    EXPECT_EQ(s->pointBounds(), Rect(200, 180, 100, 50));
    tick();
    EXPECT_FALSE(parked(s));
    const Rect* clip = canvas().content().clipOf(s);
    ASSERT_TRUE(clip);
    // The pane begins at 100 + 100 = 200. The clip may start somewhat lower, as the scrolled area
    // is found from the images, but never higher, or ink would show over the header.
    EXPECT_GE(clip->minY(), 200);
    EXPECT_LT(clip->minY(), 230);
}

} // namespace
