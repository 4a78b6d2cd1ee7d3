// The overlay's system-wide input on a real display: a right click on ink from any program grabs
// and moves it, a right click beside the ink reaches the program beneath, and Esc typed while
// another program has the keyboard closes a board.

#include "DesktopServices.h"
#include "KeyboardTestSupport.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/X11.h"
#include "X11TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <memory>

namespace zevrin {
namespace {

class OverlayManagerInputFixture : public ::testing::Test
{
protected:
    OverlayManagerInputFixture() : overlay(OverlayManager::Creation::withPanels, desktop.services())
    {
        foreign.map();
        shown = test::waitFor(
            [] { return test::screenPixel(QPoint(650, 550)) == QColor(QRgb(0x336699)); });
    }
    // The keyboard lent to the overlay is one loan for every overlay of the process: left on
    // loan, the next test's overlay would give it back to the window that had it before.
    void TearDown() override { overlay.setDrawMode(false); }

    InkCanvasView& canvas() { return *overlay.entries().begin()->second.canvas; }

    // A stroke across the foreign window, in global coordinates (the canvas sits at 0,0).
    InkStrokePtr addStroke()
    {
        auto stroke = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 6, StrokeKind::pen, false);
        stroke->setPoints({InkPoint({400, 400}, 0.5), InkPoint({500, 400}, 0.5)});
        canvas().add(stroke);
        return stroke;
    }

    void rightButton(std::uint8_t type)
    {
        xcb_test_fake_input(X11::connection(), type, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(X11::connection());
    }

    test::DesktopServices desktop;
    // Unmanaged, so that it stays where it is put; above the overlay, which the right-click
    // grab does not mind: it decides by the ink's place on the screen.
    test::ForeignWindow foreign{QRect(300, 300, 400, 300), 0x336699,
                                test::ForeignWindow::Managed::overrideRedirect};
    bool shown = false;
    OverlayManager overlay;
};

} // namespace
} // namespace zevrin

using OverlayManagerInput = zevrin::OverlayManagerInputFixture;
using zevrin::test::fakeMotion;
using zevrin::test::waitFor;

TEST_F(OverlayManagerInput, ARightClickOnInkGrabsItAndTheDragMovesItInOneUndoStep)
{
    ASSERT_TRUE(shown);
    zevrin::InkStrokePtr stroke = addStroke();
    ASSERT_FALSE(overlay.drawMode());
    fakeMotion(QPoint(450, 401));
    rightButton(XCB_BUTTON_PRESS);
    ASSERT_TRUE(waitFor([&] { return overlay.drawMode() && canvas().hasSelection(); }));
    EXPECT_EQ(overlay.tool(), zevrin::Tool::select);
    fakeMotion(QPoint(460, 430));
    fakeMotion(QPoint(470, 461));
    rightButton(XCB_BUTTON_RELEASE);
    ASSERT_TRUE(waitFor([&] {
        return stroke->points().front().location == zevrin::Point{420, 460};
    }));
    EXPECT_EQ(foreign.buttonPresses(3), 0);

    ASSERT_TRUE(waitFor([&] { return overlay.history().canUndo(); }));
    overlay.undo();
    EXPECT_EQ(stroke->points().front().location, (zevrin::Point{400, 400}));
    EXPECT_FALSE(overlay.history().canUndo());
}

TEST_F(OverlayManagerInput, ARightClickBesideTheInkReachesTheWindowBeneath)
{
    ASSERT_TRUE(shown);
    addStroke();
    fakeMotion(QPoint(450, 550));
    rightButton(XCB_BUTTON_PRESS);
    rightButton(XCB_BUTTON_RELEASE);
    ASSERT_TRUE(waitFor([&] { return foreign.buttonPresses(3) == 1; }));
    EXPECT_FALSE(overlay.drawMode());
    EXPECT_FALSE(canvas().hasSelection());
}

TEST_F(OverlayManagerInput, EscTypedInAnotherProgramClosesTheBoard)
{
    ASSERT_TRUE(shown);
    overlay.cycleBoard();
    ASSERT_NE(overlay.board(), zevrin::Board::none);
    overlay.setDrawMode(false);
    zevrin::test::syncWithServer();
    foreign.focus();
    ASSERT_TRUE(waitFor([&] { return zevrin::KeyboardFocus::current() == foreign.id(); }));
    zevrin::test::tapChord({zevrin::test::Keys::escape});
    ASSERT_TRUE(waitFor([&] { return overlay.board() == zevrin::Board::none; }));
    EXPECT_EQ(foreign.keyPresses(), 0);
    // Without a board Esc is the focused program's again.
    foreign.focus();
    ASSERT_TRUE(waitFor([&] { return zevrin::KeyboardFocus::current() == foreign.id(); }));
    zevrin::test::tapChord({zevrin::test::Keys::escape});
    EXPECT_TRUE(waitFor([&] { return foreign.keyPresses() == 1; }));
}

TEST_F(OverlayManagerInput, TheSystemWideEscClosingTheBoardGivesTheKeyboardBack)
{
    using zevrin::KeyboardFocus::current;
    ASSERT_TRUE(shown);
    // The program the user works in, managed as an ordinary window.
    zevrin::test::ForeignWindow editor(QRect(800, 150, 300, 200), 0xc8c8c8);
    editor.map();
    ASSERT_TRUE(waitFor([&] {
        editor.focus();
        return current() == editor.id();
    }));
    fakeMotion(QPoint(1000, 700));
    // The board comes up in draw mode, with the keyboard lent to the overlay.
    overlay.cycleBoard();
    ASSERT_TRUE(overlay.drawMode());
    const std::uint32_t panel = overlay.entries().begin()->second.panel->windowNumber();
    ASSERT_TRUE(waitFor([&] { return current() == panel; }));
    zevrin::test::tapChord({zevrin::test::Keys::escape});
    ASSERT_TRUE(waitFor([&] { return !overlay.drawMode(); }));
    zevrin::test::tapChord({zevrin::test::Keys::escape});
    ASSERT_TRUE(waitFor([&] { return overlay.board() == zevrin::Board::none; }));
    EXPECT_TRUE(waitFor([&] { return current() == editor.id(); }))
        << "the keyboard stayed on window " << current();
    EXPECT_EQ(editor.keyPresses(), 0);
}
