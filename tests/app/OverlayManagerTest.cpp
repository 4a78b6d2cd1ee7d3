/*
 * Drives an overlay manager through simulated displays, a hand-moved clock and synthetic mouse
 * events, and checks the ink, panels, settings and notifications that result. Display changes take
 * effect in two steps: a test edits the fixture's list, then calls rebuildPanels(), which keeps,
 * detaches or drops each canvas. Undo history spans all canvases, so several tests take a display
 * away and replay a step before or after it returns. Positions on a canvas are local to it, while
 * display frames, the pointer and grab points share one desktop space. Most tests build on the
 * state left by their earlier steps, so the order of calls matters.
 */
#include "OverlayFixture.h"

#include "Overlay/OverlayPanel.h"
#include "Platform/Settings/UserDefaults.h"

#include <cmath>
#include <limits>

using zevrin::InkPoint;
using zevrin::InkStroke;
using zevrin::InkStrokePtr;
using zevrin::OverlayPanel;
using zevrin::Point;
using zevrin::RGBA;
using zevrin::StrokeKind;
using zevrin::TextItem;
using zevrin::Tool;
using zevrin::UserDefaults;
using zevrin::test::OverlayFixture;
using Board = zevrin::OverlayManager::Board;
using Canvas = zevrin::InkCanvasView;

namespace {

// Makes a horizontal stroke 20 long and 4 wide, starting at p. Tests use it to place ink directly
// on a canvas with known coordinates, without draw mode or mouse events.
InkStrokePtr strokeAt(Point p)
{
    auto s = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 4, StrokeKind::pen, false);
    s->setPoints({InkPoint(p, 0.5), InkPoint({p.x + 20, p.y}, 0.5)});
    return s;
}

} // namespace

// Suites are named after the type they test.
class OverlayManager : public OverlayFixture
{
protected:
    // Draws one pen stroke on a display's canvas with the mouse.
    void drawStroke(std::uint32_t display = 1, QPointF at = {50, 50})
    {
        // Choosing a tool also turns draw mode on, which the canvas needs to receive the drag. The
        // call is skipped when the pen is ready, because setTool() posts a notification of its own
        // and would spoil the counts in tests that expect one per stroke.
        if (!overlay->drawMode() || overlay->tool() != Tool::pen)
            overlay->setTool(Tool::pen);
        drag(canvas(display), {at, at + QPointF(30, 10), at + QPointF(60, 0)});
    }
};

TEST_F(OverlayManager, StartsFromTheSavedSettings)
{
    struct Case
    {
        const char* tool;
        double penSize;
        int pattern;
        Tool expectedTool;
        double expectedSize;
        int expectedPattern;
    };
    // Covers what loading does with odd values. "textGrab" and an unknown name fall back to the
    // pen; sizes 0 and -3 become the default 6, while 57 and 0.4 are clamped to 40 and 1; patterns
    // 7 and -2 are clamped to 3 and 0. A saved 12.5 stays as it is, although setSize() would round
    // it.
    const Case cases[] = {
        {"textGrab", 0, 7, Tool::pen, 6, 3},
        {"strokeEraser", -3, -2, Tool::strokeEraser, 6, 0},
        {"nonsense", 57, 2, Tool::pen, 40, 2},
        {"laser", 0.4, 1, Tool::laser, 1, 1},
        {"ellipse", 12.5, 3, Tool::ellipse, 12.5, 3},
    };
    for (const Case& c : cases) {
        auto& d = settings();
        // Without this, a key written by the previous case could stand in for one that is missing
        // here.
        d.clear();
        d.setString("tool", c.tool);
        d.setDouble("penSize", c.penSize);
        d.setInteger("boardPattern", c.pattern);
        d.setBool("fadeInk", true);
        // The settings are read during construction, so they must be written first. A headless
        // manager makes no panels, which is why entries() is empty below.
        zevrin::OverlayManager m(zevrin::OverlayManager::Creation::headless, services(),
                                 environment());
        EXPECT_EQ(m.tool(), c.expectedTool) << c.tool;
        EXPECT_EQ(m.penSize(), c.expectedSize) << c.penSize;
        EXPECT_EQ(m.boardPattern(), c.expectedPattern) << c.pattern;
        EXPECT_TRUE(m.fadeInk());
        EXPECT_TRUE(m.entries().empty());
        EXPECT_FALSE(m.drawMode());
        EXPECT_EQ(m.board(), Board::none);
        EXPECT_EQ(m.sticky(), nullptr);
    }
    // A size stored as text, or missing, reads as 6.
    settings().clear();
    settings().setString("penSize", "12");
    EXPECT_EQ(zevrin::OverlayManager(zevrin::OverlayManager::Creation::headless, services(),
                                     environment())
                  .penSize(),
              6);
}

TEST_F(OverlayManager, OnePanelPerDisplayFollowingDisplayChanges)
{
    // The fixture already lists display 1, so this makes two.
    displays.push_back({2, QRect(800, 0, 1024, 768), nullptr});
    makeOverlay();
    ASSERT_EQ(overlay->entries().size(), 2u);
    const auto& second = overlay->entries().at(2);
    EXPECT_EQ(second.panel->geometry(), QRect(800, 0, 1024, 768));
    // The panel is placed on the desktop, but the canvas is placed inside its panel and so starts
    // at (0, 0) wherever the display lies.
    EXPECT_EQ(second.canvas->geometry(), QRect(0, 0, 1024, 768));
    EXPECT_TRUE(second.panel->ignoresMouseEvents());
    EXPECT_EQ(second.panel->background(), QColor(Qt::transparent));
    EXPECT_TRUE(second.panel->isVisible());

    // A display moves: panel and canvas follow, the ink keeps its canvas coordinates.
    drawStroke(2);
    // Remembered to prove that moving, detaching and reattaching reuse this very canvas instead of
    // making another and copying the ink.
    const Canvas* canvas2 = second.canvas;
    displays[1].frame = QRect(-1024, 0, 1024, 768);
    overlay->rebuildPanels();
    EXPECT_EQ(overlay->entries().at(2).panel->geometry(), QRect(-1024, 0, 1024, 768));
    EXPECT_EQ(overlay->entries().at(2).canvas, canvas2);
    // The display moved by 1824 to the left, yet the point is still (50, 50): ink is stored
    // relative to the canvas and needs no adjusting when the frame changes.
    EXPECT_EQ(canvas2->strokes()[0]->points()[0].location, (Point{50, 50}));

    // It goes away with ink: detached and hidden; it comes back: same canvas, same ink.
    const auto kept = displays[1];
    displays.pop_back();
    overlay->rebuildPanels();
    EXPECT_EQ(overlay->entries().size(), 1u);
    ASSERT_EQ(overlay->detachedCanvases().size(), 1u);
    // The canvas is still alive after its display went, so the pointer is valid. Only its window
    // is hidden.
    EXPECT_FALSE(canvas2->window()->isVisible());
    displays.push_back(kept);
    overlay->rebuildPanels();
    EXPECT_EQ(overlay->entries().at(2).canvas, canvas2);
    EXPECT_TRUE(canvas2->window()->isVisible());
    EXPECT_TRUE(overlay->detachedCanvases().empty());

    // Empty, it is forgotten, and a new canvas comes when it returns.
    QPointer<Canvas> canvas1 = overlay->entries().at(1).canvas;
    // Display 1 never got any ink, so its canvas has nothing to preserve. The QPointer shows that
    // it is really deleted and not just missing from the lists.
    displays.erase(displays.begin());
    overlay->rebuildPanels();
    EXPECT_TRUE(overlay->detachedCanvases().empty());
    EXPECT_TRUE(canvas1.isNull());
    displays.insert(displays.begin(), {1, QRect(0, 0, 800, 600), nullptr});
    overlay->rebuildPanels();
    EXPECT_EQ(overlay->entries().size(), 2u);

    // No displays at all (mid-change): everything stays.
    displays.clear();
    overlay->rebuildPanels();
    // An empty list is taken as a passing state. Treating it as "all displays gone" would detach
    // or delete each canvas in the middle of a change.
    EXPECT_EQ(overlay->entries().size(), 2u);
}

TEST_F(OverlayManager, DrawModeTakesThePointerAndShowsHiddenInk)
{
    displays.push_back({2, QRect(800, 0, 800, 600), nullptr});
    makeOverlay();
    countNotifications();
    overlay->setDrawMode(true);
    EXPECT_EQ(notifications, 1);
    for (const auto& [number, entry] : overlay->entries()) {
        EXPECT_FALSE(entry.panel->ignoresMouseEvents());
        EXPECT_EQ(entry.panel->background(), OverlayPanel::drawModeBackground());
        // Alpha is 1 out of 255: practically invisible, but not fully transparent as the
        // background is outside draw mode.
        EXPECT_EQ(entry.panel->background().alpha(), 1);
    }
    overlay->setDrawMode(false);
    overlay->setInkHidden(true);
    // isVisibleTo() asks whether the canvas itself is hidden within its window, whatever the state
    // of the window. Hiding ink hides the canvas and not the panel.
    EXPECT_FALSE(canvas(1).isVisibleTo(canvas(1).window()));
    notifications = 0;
    overlay->setDrawMode(true);
    // Draw mode alone posts one notification, as seen above. Having to show hidden ink first adds
    // the second.
    EXPECT_EQ(notifications, 2);
    EXPECT_FALSE(overlay->inkHidden());
    EXPECT_TRUE(canvas(1).isVisibleTo(canvas(1).window()));

    // Draw mode off ends an edit without telling the canvases and drops a temporary mode.
    overlay->setTool(Tool::pen);
    overlay->beginEdit();
    // beginEdit() lends the select tool and remembers the pen in toolBeforeEdit. Leaving draw mode
    // must give the pen back and clear that memory, or a later edit could return to a stale tool.
    EXPECT_EQ(overlay->tool(), Tool::select);
    // Set directly on the shared state to stand for a mode begun temporarily; leaving draw mode
    // has to reset it.
    overlay->state().temporary = true;
    overlay->setDrawMode(false);
    EXPECT_EQ(overlay->tool(), Tool::pen);
    EXPECT_FALSE(overlay->state().toolBeforeEdit);
    EXPECT_FALSE(overlay->state().temporary);
    for (const auto& [number, entry] : overlay->entries())
        EXPECT_TRUE(entry.panel->ignoresMouseEvents());
}

TEST_F(OverlayManager, UndoRedoAndClearAreOneStepEach)
{
    displays.push_back({2, QRect(800, 0, 800, 600), nullptr});
    displays.push_back({3, QRect(1600, 0, 800, 600), nullptr});
    makeOverlay();
    drawStroke(1);
    drawStroke(2);
    drawStroke(3);
    // Display 3 gets two strokes, so its count tells a restored clear (2) from a single undone
    // stroke (1).
    drawStroke(3, {100, 200});
    // Display 3 goes away with its ink.
    Canvas* gone = &canvas(3);
    displays.pop_back();
    overlay->rebuildPanels();
    // The canvas had ink, so it is detached and not deleted. The pointer taken before stays usable
    // for the rest of the test.
    ASSERT_EQ(overlay->detachedCanvases().size(), 1u);

    countNotifications();
    overlay->clear();
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(canvas(1).strokes().empty());
    EXPECT_TRUE(canvas(2).strokes().empty());
    EXPECT_TRUE(gone->strokes().empty());

    // One undo must restore all three canvases, including the detached one, because clear()
    // records a single step across them.
    overlay->undo();
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(canvas(1).strokes().size(), 1u);
    EXPECT_EQ(canvas(2).strokes().size(), 1u);
    EXPECT_EQ(gone->strokes().size(), 2u);

    overlay->redo();
    EXPECT_EQ(notifications, 3);
    EXPECT_TRUE(gone->strokes().empty());
    EXPECT_TRUE(canvas(1).strokes().empty());

    // Clearing nothing records and posts nothing.
    overlay->undo();
    overlay->undo(); // the last stroke on display 3
    // The first undo took back the clear, which had been redone. The second reaches the step
    // before it, leaving one of display 3's two strokes.
    EXPECT_EQ(gone->strokes().size(), 1u);
    overlay->redo();
    notifications = 0;
    overlay->clear();
    // The first clear removes the ink and posts once. The second finds nothing, so the total stays
    // 1.
    overlay->clear();
    EXPECT_EQ(notifications, 1);
}

TEST_F(OverlayManager, UndoWhileDrawingFinishesAndUndoesThatStroke)
{
    makeOverlay();
    drawStroke();
    overlay->setTool(Tool::pen);
    Canvas& view = canvas();
    send(view, QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton);
    // No release follows, so the stroke is still active when undo() is called.
    send(view, QEvent::MouseMove, {260, 220}, Qt::NoButton, Qt::LeftButton);
    overlay->undo();
    EXPECT_EQ(view.activeStroke(), nullptr);
    // undo() first commits the active stroke and then takes back that same step. Had it undone the
    // history as it stood, the stroke at (50, 50) would have gone instead.
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_EQ(view.strokes()[0]->points()[0].location, (Point{50, 50}));
}

TEST_F(OverlayManager, NotificationsPerCommand)
{
    makeOverlay();
    countNotifications();
    // Counts the notifications of one command. The lines below aren't independent: each command
    // acts on the state left by the one before, so reordering them changes the expected counts.
    auto posts = [&](auto&& command) {
        notifications = 0;
        command();
        return notifications;
    };
    EXPECT_EQ(posts([&] { overlay->setTool(Tool::highlighter); }), 1); // through draw mode
    EXPECT_EQ(posts([&] { overlay->setTool(Tool::pen); }), 1);
    EXPECT_EQ(posts([&] { overlay->setColor(RGBA(0, 1, 0, 1)); }), 1);
    EXPECT_EQ(posts([&] { overlay->setSize(9); }), 1);
    // 9.2 rounds to 9, which is already the size, so nothing changed and nothing is posted.
    EXPECT_EQ(posts([&] { overlay->setSize(9.2); }), 0);
    EXPECT_EQ(posts([&] { drawStroke(); }), 1);
    EXPECT_EQ(posts([&] { overlay->undo(); }), 1);
    EXPECT_EQ(posts([&] { overlay->redo(); }), 1);
    // The redo above used up the only step, so this one has nothing to do and stays silent, as
    // does closing a board that isn't open.
    EXPECT_EQ(posts([&] { overlay->redo(); }), 0);
    EXPECT_EQ(posts([&] { overlay->closeBoard(); }), 0);
    EXPECT_EQ(posts([&] { overlay->cycleBoard(); }), 1);
    EXPECT_EQ(posts([&] { overlay->closeBoard(); }), 1);
    EXPECT_EQ(posts([&] { overlay->setBoardPattern(2); }), 1);
    // Unlike setSize(), setting the same pattern again still posts. The next two calls behave
    // alike: they set values that already hold and post once each.
    EXPECT_EQ(posts([&] { overlay->setBoardPattern(2); }), 1);
    EXPECT_EQ(posts([&] { overlay->setFadeInk(false); }), 1);
    EXPECT_EQ(posts([&] { overlay->setInkHidden(false); }), 1);
    EXPECT_EQ(posts([&] { overlay->redrawAll(); }), 0);
    EXPECT_EQ(posts([&] { overlay->spotlightMoved(); }), 0);
    // With disappearing ink a finished stroke posts nothing and records nothing.
    overlay->setFadeInk(true);
    EXPECT_EQ(posts([&] { drawStroke(); }), 0);
    EXPECT_EQ(canvas().fadingStrokes().size(), 1u);
    overlay->undo(); // takes back the stroke drawn before
    EXPECT_EQ(canvas().strokes().size(), 1u);
    // The remaining stroke is the very object in the fading list, so the undo reached past the
    // fading stroke, which has no step, to the earlier one.
    EXPECT_EQ(canvas().strokes()[0], canvas().fadingStrokes()[0].first);
}

TEST_F(OverlayManager, SizeIsRoundedAndClamped)
{
    makeOverlay();
    struct Case
    {
        double requested;
        double size;
    };
    // Halves round up: 6.5 gives 7 and 39.5 gives 40. Values below 1 become 1, and those above 40
    // become 40. NaN also ends at 40, so an unusable number can't reach the pen or the settings.
    for (const Case c : {Case{6.5, 7}, Case{0.2, 1}, Case{57, 40}, Case{-3, 1}, Case{39.5, 40},
                         Case{std::numeric_limits<double>::quiet_NaN(), 40},
                         Case{std::numeric_limits<double>::infinity(), 40}}) {
        overlay->setSize(c.requested);
        EXPECT_EQ(overlay->penSize(), c.size) << c.requested;
    }
    // The last request was infinity. The saved value is the clamped 40, so settings hold what is
    // in use and not what was asked for.
    EXPECT_EQ(settings().number("penSize"), 40);
}

TEST_F(OverlayManager, ColourWithoutSelectionLeavesANonDrawingToolForThePen)
{
    makeOverlay();
    overlay->setTool(Tool::eraser);
    overlay->setColor(RGBA(0, 0, 1, 0.5));
    EXPECT_EQ(overlay->tool(), Tool::pen);
    EXPECT_EQ(overlay->penColor(), RGBA(0, 0, 1, 0.5));
    // The colour in use has alpha 0.5, but only three components are saved, so the alpha isn't
    // kept in the settings.
    const auto saved = settings().array("penColor");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 3u);
    // An arrow draws in the pen colour, so choosing a colour has no reason to leave it. The eraser
    // above does not, hence the switch to the pen.
    overlay->setTool(Tool::arrow);
    overlay->setColor(RGBA(0, 1, 0, 1));
    EXPECT_EQ(overlay->tool(), Tool::arrow);
}

TEST_F(OverlayManager, BoardCyclesAndTurnsDrawModeOn)
{
    makeOverlay();
    std::vector<zevrin::OverlayManager::Toast> toasts;
    // Collects the toasts in order, so the test can also tell when none was shown.
    overlay->setToastPresenter(
        [&](const zevrin::OverlayManager::Toast& t) { toasts.push_back(t); });
    overlay->cycleBoard();
    EXPECT_EQ(overlay->board(), Board::white);
    EXPECT_TRUE(overlay->drawMode());
    overlay->cycleBoard();
    EXPECT_EQ(overlay->board(), Board::black);
    overlay->cycleBoard();
    EXPECT_EQ(overlay->board(), Board::none);
    // Draw mode was turned on by the first board and stays on after the cycle returns to no board.
    EXPECT_TRUE(overlay->drawMode());

    // The first pattern press shows the white board, no toast.
    overlay->setBoardPattern(3);
    overlay->cycleBoardPattern();
    EXPECT_EQ(overlay->board(), Board::white);
    // With no board open, the first press only opens the white one. The pattern stays 3, because
    // advancing it at once would skip the pattern the user had.
    EXPECT_EQ(overlay->boardPattern(), 3);
    EXPECT_TRUE(toasts.empty());
    overlay->cycleBoardPattern();
    // Pattern 3 is the last, so the next press wraps to 0. That value is saved immediately and,
    // this time, announced.
    EXPECT_EQ(overlay->boardPattern(), 0);
    EXPECT_EQ(settings().integer("boardPattern"), 0);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Board: Plain"));
    EXPECT_EQ(toasts[0].seconds, 1.8);

    overlay->toggleFadeInk();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].title, QStringLiteral("Disappearing ink on"));
    EXPECT_TRUE(toasts[1].detail);
    EXPECT_FALSE(toasts[0].detail);
    EXPECT_EQ(settings().boolean("fadeInk"), true);
}

TEST_F(OverlayManager, DisappearingInkFadesAfterQuietAndTurningItOffRestoresIt)
{
    makeOverlay();
    overlay->setFadeInk(true);
    drawStroke();
    drawStroke(1, {50, 100});
    Canvas& view = canvas();
    ASSERT_EQ(view.fadingStrokes().size(), 2u);
    // Fading strokes are never recorded. An undo step for one could otherwise bring back ink that
    // has already disappeared.
    EXPECT_FALSE(overlay->history().canUndo());

    // The wait counts from the last ink activity (the second stroke's press).
    advanceTo(overlay->state().lastInkActivity + 2.4);
    // Fading starts 2.5 seconds after the last activity, so at 2.4 the strokes still have full
    // alpha. The tick is called by hand because the test's clock doesn't run by itself.
    view.fadeTick();
    EXPECT_EQ(view.strokes()[0]->color.a, 1);
    advanceTo(overlay->state().lastInkActivity + 2.8); // 0.3 s into the fade
    view.fadeTick();
    // The fade lasts 0.6 seconds and 0.3 have passed, so the alpha is 1 - 0.3 / 0.6 = 0.5.
    EXPECT_NEAR(view.strokes()[0]->color.a, 0.5, 1e-9);

    // Turned off half-way: full alpha back, strokes stay.
    overlay->setFadeInk(false);
    EXPECT_EQ(view.strokes().size(), 2u);
    EXPECT_EQ(view.strokes()[0]->color.a, 1);
    EXPECT_TRUE(view.fadingStrokes().empty());

    // Left alone, strokes are gone 0.6 s after fading began.
    overlay->setFadeInk(true);
    drawStroke(1, {50, 200});
    advanceTo(overlay->state().lastInkActivity + 3.2);
    view.fadeTick();
    // At 3.2 seconds the fade, which ended at 3.1, has removed the new stroke. The two restored
    // earlier left the fading list when the setting was turned off, so turning it on again doesn't
    // affect them.
    EXPECT_EQ(view.strokes().size(), 2u);
    EXPECT_TRUE(view.fadingStrokes().empty());
}

TEST_F(OverlayManager, HomeAndMovingBetweenDisplays)
{
    // Display 2 is right of display 1 and reaches 360 points higher.
    displays = {{1, QRect(0, 0, 1920, 1080), nullptr}, {2, QRect(1920, -360, 1920, 1440), nullptr}};
    makeOverlay();
    auto stroke = strokeAt({2000, 500});
    Canvas& a = canvas(1);
    Canvas& b = canvas(2);
    a.add(stroke);
    // Adding a stroke to a canvas leaves no home record. Only move() makes one, as the check after
    // the move shows.
    EXPECT_EQ(overlay->home(stroke), nullptr);
    overlay->move(stroke, &a, &b);
    // The stroke must stay at the same place on the desktop. Display 2 starts at (1920, -360), so
    // (2000, 500) becomes (2000 - 1920, 500 + 360) = (80, 860).
    EXPECT_EQ(stroke->points()[0].location, (Point{80, 860}));
    EXPECT_EQ(overlay->home(stroke), &b);

    auto text = std::make_shared<TextItem>("note", Point{10, 10}, RGBA(0, 0, 0, 1), 16);
    b.addText(text);
    overlay->move(text, &b, &a);
    // The way back adds the offset: (10 + 1920, 10 - 360) = (1930, -350). The result lies outside
    // display 1, and it isn't pulled back inside.
    EXPECT_EQ(text->origin, (Point{1930, -350}));
    EXPECT_EQ(a.texts().size(), 1u);
    EXPECT_TRUE(b.texts().empty());

    // A freed stroke's record goes at the next move.
    b.remove(stroke);
    // The canvas gave up its reference in the line above, so this releases the test's own. The
    // move that follows must cope with a record whose stroke no longer exists.
    stroke.reset();
    overlay->move(text, &a, &b);
    EXPECT_EQ(overlay->home(text), &b);
}

TEST_F(OverlayManager, GrabFindsInkOnlyWithDrawModeOffAndInkShown)
{
    displays.push_back({2, QRect(800, 0, 800, 600), nullptr});
    makeOverlay();
    canvas(2).add(strokeAt({100, 100}));
    auto text = std::make_shared<TextItem>("note", Point{300, 300}, RGBA(0, 0, 0, 1), 16);
    canvas(2).addText(text);

    // Display 2 starts at x = 800, so the desktop point (900, 109) is (100, 109) on its canvas.
    // That is 9 below a stroke only 2 thick on each side of its line: grabbing allows some
    // distance.
    const auto hit = overlay->canvasForGrab({900, 109});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, &canvas(2));
    EXPECT_EQ(hit->second, (Point{100, 109}));
    // In canvas coordinates this is (305, 305), just inside the text placed at (300, 300). Text
    // can be grabbed as well as strokes.
    EXPECT_TRUE(overlay->canvasForGrab({1105, 305}));
    // 50 below the stroke is too far, which bounds the tolerance seen above.
    EXPECT_FALSE(overlay->canvasForGrab({900, 150}));
    overlay->setInkHidden(true);
    EXPECT_FALSE(overlay->canvasForGrab({900, 109}));
    overlay->setInkHidden(false);
    overlay->setDrawMode(true);
    EXPECT_FALSE(overlay->canvasForGrab({900, 109}));
}

TEST_F(OverlayManager, SelectAllTakesTheDisplayUnderThePointer)
{
    displays.push_back({2, QRect(800, 0, 800, 600), nullptr});
    makeOverlay();
    canvas(2).add(strokeAt({100, 100}));
    auto parked = strokeAt({100000, 100000});
    canvas(2).add(parked);
    // A desktop position: it falls on display 2, at (100, 100) on its canvas. Display 1 must be
    // left without a selection.
    pointer = {900, 100};
    overlay->selectAll();
    EXPECT_EQ(overlay->tool(), Tool::select);
    // Select becomes the chosen tool here, while beginEdit() only lends it. There is no earlier
    // tool to go back to, so none may be remembered.
    EXPECT_FALSE(overlay->state().toolBeforeEdit);
    EXPECT_TRUE(canvas(2).hasSelection());
    EXPECT_FALSE(canvas(1).hasSelection());
}

TEST_F(OverlayManager, UndoneClearShowsWhenAnUnpluggedDisplayReturns)
{
    displays.push_back({2, QRect(800, 0, 800, 600), nullptr});
    makeOverlay();
    drawStroke(2);
    const auto kept = displays[1];
    struct Order
    {
        const char* name;
        bool undoBeforeReturn;
    };
    // Both orders run on the same overlay. Each pass ends with the one stroke restored, which is
    // the state the next pass starts from.
    for (const Order order :
         {Order{"undo, then plug back", true}, {"plug back, then undo", false}}) {
        // Clearing comes before unplugging, so the display goes away with an empty canvas. The
        // undo step still refers to the ink on it, and that ink must turn up on the canvas shown
        // when the display returns.
        overlay->clear();
        displays.pop_back();
        overlay->rebuildPanels();
        if (order.undoBeforeReturn)
            overlay->undo();
        displays.push_back(kept);
        overlay->rebuildPanels();
        if (!order.undoBeforeReturn)
            overlay->undo();
        ASSERT_EQ(canvas(2).strokes().size(), 1u) << order.name;
        EXPECT_TRUE(canvas(2).window()->isVisible()) << order.name;
        // The line above checks the window and this one the canvas within it. Ink is seen only if
        // both are visible.
        EXPECT_TRUE(canvas(2).isVisibleTo(canvas(2).window())) << order.name;
    }
    // Ink brought back while its display is away is cleared with everything else.
    overlay->clear();
    displays.pop_back();
    overlay->rebuildPanels();
    // Ink returns to a canvas that has no display at this moment. The clear that follows must
    // reach it there, or the stroke would reappear on plugging back.
    overlay->undo();
    overlay->clear();
    displays.push_back(kept);
    overlay->rebuildPanels();
    EXPECT_TRUE(canvas(2).strokes().empty());
}

// A display that goes away empty because its ink was undone (or erased) still gets that ink
// back from redo (or undo), shown once the display returns.
TEST_F(OverlayManager, InkReplayedWhileItsDisplayIsAwayShowsWhenItReturns)
{
    displays.push_back({2, QRect(800, 0, 800, 600), nullptr});
    makeOverlay();
    // Copied before the list changes, so that the same number and frame can be put back in every
    // case.
    const auto kept = displays[1];
    struct Case
    {
        const char* name;
        Tool emptiedBy; // pen: the stroke is undone, then redone; else erased, then undone
        bool replayBeforeReturn;
    };
    // Two ways to empty the canvas are each tried with the replay before and after the return. A
    // canvas emptied by undo has its ink waiting on the redo side, one emptied by erasing has it
    // on the undo side, and both must survive the display's absence.
    for (const Case c : {Case{"redo, then plug back", Tool::pen, true},
                         {"plug back, then redo", Tool::pen, false},
                         {"undo the erase, then plug back", Tool::strokeEraser, true},
                         {"plug back, then undo the erase", Tool::strokeEraser, false}}) {
        // After an eraser case this also switches back to the pen, since drawStroke() checks the
        // current tool.
        drawStroke(2);
        if (c.emptiedBy == Tool::pen) {
            overlay->undo();
        } else {
            overlay->setTool(c.emptiedBy);
            // The stroke runs from (50, 50) to (110, 50) with a bend at (80, 60). The eraser
            // starts left of it, at x = 40, and ends beyond it, at x = 140, so it crosses both
            // ends.
            drag(canvas(2), {{40, 50}, {140, 50}});
        }
        ASSERT_TRUE(canvas(2).strokes().empty()) << c.name;
        displays.pop_back();
        overlay->rebuildPanels();
        // Picks the direction that brings the ink back: redo for an undone stroke, undo for an
        // erased one.
        auto replay = [&] { c.emptiedBy == Tool::pen ? overlay->redo() : overlay->undo(); };
        if (c.replayBeforeReturn)
            replay();
        displays.push_back(kept);
        overlay->rebuildPanels();
        if (!c.replayBeforeReturn)
            replay();
        ASSERT_EQ(canvas(2).strokes().size(), 1u) << c.name;
        EXPECT_TRUE(canvas(2).window()->isVisible()) << c.name;
        // Empties the canvas for the next case. A stroke left over would break both the check that
        // it is empty and the count of one.
        overlay->clear();
    }
}
