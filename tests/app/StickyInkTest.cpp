#include "StickyInk/StickyInk.h"

#include "Overlay/TextItem.h"
#include "OverlayFixture.h"
#include "StickyInk/WindowSource.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <set>

using namespace zevrin;
using namespace zevrin::test;

namespace {

constexpr double D = StickyInkServices::parkDistance;

// The other programs' windows as a test scripts them, front to back; a window removed from the
// list no longer exists.
struct ScriptedWindows
{
    std::vector<ListedWindow> windows;
    int reads = 0;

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

class ScriptedSource final : public WindowSource
{
public:
    explicit ScriptedSource(std::shared_ptr<ScriptedWindows> script) : script_(std::move(script)) {}
    std::vector<ListedWindow> read() override
    {
        ++script_->reads;
        return script_->windows;
    }
    bool exists(const WindowIdentity& window) override
    {
        return std::any_of(script_->windows.begin(), script_->windows.end(),
                           [&](const ListedWindow& w) { return w.identity == window; });
    }

private:
    std::shared_ptr<ScriptedWindows> script_;
};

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
        InkStrokePtr s = strokeAt(from, to);
        canvas().add(s);
        return s;
    }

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
    EXPECT_FALSE(sticky->anchorOf(desktop)->isAnchored());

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
    const Case cases[] = {
        {"minimised or on another desktop", [](ScriptedWindows& w) { w.at(1).onScreen = false; },
         [](ScriptedWindows& w) { w.at(1).onScreen = true; }},
        {"unmapped for a moment", [](ScriptedWindows& w) { w.remove(1); },
         [](ScriptedWindows& w) { w.add(1, Rect(100, 100, 500, 400)); }},
        {"too transparent", [](ScriptedWindows& w) { w.at(1).alpha = 0.05; },
         [](ScriptedWindows& w) { w.at(1).alpha = 1.0; }},
        {"covered by another program's window",
         [](ScriptedWindows& w) {
             w.windows.insert(w.windows.begin(), w.windows.front());
             w.windows.front().identity = {2, 2};
         },
         [](ScriptedWindows& w) { w.remove(2); }},
    };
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
    EXPECT_EQ(sticky->hiddenCount(), 1);
}

TEST_F(StickyInkTest, AMinimisedWindowIsNeverBuried)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    tick();
    script->at(1).onScreen = false;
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
    tick(10);
    EXPECT_EQ(script->reads, 3);
    EXPECT_TRUE(sticky->watch().watched().empty());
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
    EXPECT_EQ(sticky->anchorOf(s)->origin, (Point{150, 100}));
    script->at(1).bounds = Rect(160, 100, 500, 400);
    tick();
    EXPECT_EQ(s->pointBounds(), Rect(210, 200, 100, 50));
}

TEST_F(StickyInkTest, ParkOffsetUnparkAndPlaced)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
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

    script->add(2, Rect(0, 0, 800, 600));
    s->transform(AffineTransform::translation(400, 200)); // dragged off window 1
    sticky->placed({s});
    EXPECT_FALSE(sticky->anchorOf(s));
    tick();
    EXPECT_EQ(sticky->anchorOf(s)->window, (WindowIdentity{2, 2}));
    EXPECT_FALSE(parked(s));
}

TEST_F(StickyInkTest, UndoneInkWaitsAndComesBackWithItsAnchor)
{
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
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
    overlay->rebuildPanels();
    script->add(1, Rect(100, 100, 500, 400));
    const InkStrokePtr s = drawStroke();
    tick();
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
    EXPECT_EQ(*clip, Rect(100, 150, 500, 100));

    // Wholly outside its region: hidden, no clip.
    sticky->setRegion(s, Rect(0, 600, 1000, 100), std::nullopt, Size{1000, 800});
    tick();
    EXPECT_TRUE(parked(s));
    EXPECT_FALSE(canvas().content().clipOf(s));

    // A window resized since the capture: the region no longer applies.
    sticky->setRegion(s, Rect(0, 600, 1000, 100), std::nullopt, Size{1000, 800});
    script->at(1).bounds = Rect(100, 100, 600, 400);
    tick();
    EXPECT_FALSE(parked(s));
}

} // namespace
