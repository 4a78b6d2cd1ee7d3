/*
 * Checks the table of global chords, what their ids do to the overlay, and how they share draw
 * mode with holding Ctrl+Alt. The first tests call run() with an id directly. The hold tests feed
 * a ModifierHold by hand from a clock that is a plain number, so no real time passes, and send
 * chords through pressed() so that the detector hears of them too. The order matters there: the
 * hold is wired to the overlay before the first tick.
 */
#include "Shell/GlobalShortcuts.h"
#include "Input/Hotkeys.h"
#include "OverlayFixture.h"

#include <gtest/gtest.h>

using zevrin::GlobalShortcuts;
using zevrin::Tool;

namespace {

using GlobalShortcutsTest = zevrin::test::OverlayFixture;

} // namespace

// Ids count up from 1 in table order, so a letter's place in the string is its id: d is 1, h is 4,
// t is 5, l is 7 and r is 9. The tests below use these bare numbers.
TEST(GlobalShortcuts, NineChordsWithTheirIdsInOrder)
{
    std::string letters;
    std::uint32_t expectedId = 1;
    for (const auto& row : GlobalShortcuts::rows()) {
        EXPECT_EQ(row.id, expectedId++);
        letters += row.letter;
    }
    EXPECT_EQ(letters, "dcshtzlor");
}

TEST_F(GlobalShortcutsTest, EachChordRunsItsOverlayCommand)
{
    auto& manager = makeOverlay();
    GlobalShortcuts shortcuts(manager);

    shortcuts.run(1);
    EXPECT_TRUE(manager.drawMode());
    shortcuts.run(1);
    EXPECT_FALSE(manager.drawMode());

    shortcuts.run(4);
    EXPECT_TRUE(manager.inkHidden());
    shortcuts.run(4);
    EXPECT_FALSE(manager.inkHidden());

    // The laser chord picks the laser (drawing with it), and leaves it when it is in use.
    shortcuts.run(7);
    EXPECT_EQ(manager.tool(), Tool::laser);
    EXPECT_TRUE(manager.drawMode());
    shortcuts.run(7);
    EXPECT_FALSE(manager.drawMode());

    // Chords whose owner is not in this build do nothing.
    shortcuts.run(5);
    shortcuts.run(9);
    EXPECT_FALSE(manager.drawMode());
}

namespace {

// Hold-to-draw wired as at launch, with the detector polled by hand.
class HoldToDrawTest : public zevrin::test::OverlayFixture
{
protected:
    // The detector reads the time through `this`, so changing `now` is all it takes to move its
    // clock. `now` is declared before `hold` and so is set before the detector is built.
    HoldToDrawTest() : hold([this] { return now; }, zevrin::ModifierHold::MainCalls::inPlace) {}

    void holdFor(double seconds, bool ctrlAlt = true)
    {
        const zevrin::HoldInput input{
            static_cast<std::uint16_t>(
                ctrlAlt ? zevrin::X11::Modifier::control | zevrin::X11::Modifier::alt : 0),
            {},
            false};
        // The test is <=, so even 0 seconds gives one tick; release() relies on that to report the
        // keys as up. The clock moves on after each tick, which lets several calls in a row form
        // one unbroken hold.
        for (double t = 0; t <= seconds; t += zevrin::ModifierHold::pollSeconds) {
            hold.tick(input);
            now += zevrin::ModifierHold::pollSeconds;
        }
    }
    void release() { holdFor(0, false); }

    double now = 100;
    zevrin::ModifierHold hold;
};

} // namespace

TEST_F(HoldToDrawTest, HoldingDrawsUntilReleaseAndNeverEndsADrawModeItDidNotStart)
{
    auto& manager = makeOverlay();
    GlobalShortcuts::wireHoldToDraw(hold, manager);

    holdFor(0.5);
    EXPECT_TRUE(manager.drawMode());
    EXPECT_TRUE(manager.temporary());
    release();
    EXPECT_FALSE(manager.drawMode());

    // Already drawing: holding does nothing, and letting go leaves draw mode on.
    manager.setDrawMode(true);
    // Draw mode was switched on by setDrawMode here, so the hold doesn't own it and the release
    // must not end it.
    holdFor(0.5);
    release();
    EXPECT_TRUE(manager.drawMode());
    manager.setDrawMode(false);

    // The setting off: no hold at all.
    settings().setBool("holdToDraw", false);
    holdFor(0.5);
    EXPECT_FALSE(manager.drawMode());
    release();
}

TEST_F(HoldToDrawTest, CtrlAltDDuringAHoldKeepsDrawingAfterRelease)
{
    auto& manager = makeOverlay();
    GlobalShortcuts::wireHoldToDraw(hold, manager);
    GlobalShortcuts shortcuts(manager, {{}, {}, &hold});

    holdFor(0.5);
    ASSERT_TRUE(manager.temporary());
    // The overlay is already drawing, so a plain toggle would switch it off. During a temporary
    // hold the chord makes draw mode permanent instead, and the next press ends it.
    shortcuts.pressed(1);
    holdFor(0.5);
    release();
    EXPECT_TRUE(manager.drawMode()) << "permanent now";
    EXPECT_FALSE(manager.temporary());
    shortcuts.pressed(1);
    EXPECT_FALSE(manager.drawMode());
}

TEST_F(HoldToDrawTest, AChordPressedWithCtrlAltDoesNotStartAHoldAfterwards)
{
    auto& manager = makeOverlay();
    GlobalShortcuts::wireHoldToDraw(hold, manager);
    GlobalShortcuts shortcuts(manager, {{}, {}, &hold});

    holdFor(0.1);
    shortcuts.pressed(4); // Ctrl+Alt+H
    // Half a second is enough for a fresh hold, as shown further down, so a full second without
    // drawing means the chord cancelled this hold until the keys come up.
    holdFor(1.0);
    EXPECT_FALSE(manager.drawMode());
    release();
    holdFor(0.5);
    EXPECT_TRUE(manager.drawMode()) << "a new hold after release works again";
    release();

    // The toolbar and recorder chords reach their hooks.
    int toolbar = 0, recorder = 0;
    // Without a detector: the third member is null, and the two chords still reach their hooks.
    GlobalShortcuts wired(manager, {[&] { ++toolbar; }, [&] { ++recorder; }, nullptr});
    wired.pressed(5);
    wired.pressed(9);
    EXPECT_EQ(toolbar, 1);
    EXPECT_EQ(recorder, 1);
}
