/*
 * Checks the hint card shown beside a toolbar control: how its text is split, laid out and
 * painted, where it is placed, and when it comes and goes. The timing tests drive a hand-moved
 * clock: hoverBegan queues a tip for a control, advancing the clock lets it appear, and hoverEnded
 * or dismiss takes it away. After hoverEnded the next tip comes without delay for a short while;
 * after dismiss it has to wait again.
 */
#include "Foundation/Panels/HoverTip.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include "ControlTestSupport.h"
#include "support/PanelSettings.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;
using namespace zevrin::testing;

// The text is split at the first spaced en dash, then a closing parenthesis at the end of the left
// part is cut off and its comma-separated entries become the caps. So "Line (L) – hold Shift to
// snap" gives "Line", "L" and a detail whose first letter is raised. Blank entries are dropped,
// Mac key signs become Ctrl and Alt names, and a plain word gets a cap up to eight characters, not
// at nine.
TEST(HoverTip, ParsesTipTexts)
{
    const struct
    {
        const char* text;
        HoverTipText expected;
    } cases[] = {
        {"Line (L) – hold Shift to snap", {"Line", {"L"}, "Hold Shift to snap"}},
        {"Undo (⌘Z, ⌃⌥Z)", {"Undo", {"Ctrl+Z", "Ctrl+Alt+Z"}, ""}},
        {"Undo (Ctrl+Z, Ctrl+Alt+Z)", {"Undo", {"Ctrl+Z", "Ctrl+Alt+Z"}, ""}},
        {"Redo (Ctrl+Shift+Z)", {"Redo", {"Ctrl+Shift+Z"}, ""}},
        {"Stick drawings to windows – they move, scroll and hide with the window they're on",
         {"Stick drawings to windows",
          {},
          "They move, scroll and hide with the window they're on"}},
        {"Settings", {"Settings", {}, ""}},
        {"Clear everything (Delete, Ctrl+Alt+C)",
         {"Clear everything", {"Delete", "Ctrl+Alt+C"}, ""}},
        // A long parenthesised word is cut from the title and gives no cap.
        {"Pen (pressure-sensitive)", {"Pen", {}, ""}},
        {"Pen (12345678)", {"Pen", {"12345678"}, ""}},
        {"Pen (123456789)", {"Pen", {}, ""}},
        {"Size ( , ])", {"Size", {"]"}, ""}},
        // Parentheses that are not at the end stay in the title.
        {"Screenshot (S) to the clipboard", {"Screenshot (S) to the clipboard", {}, ""}},
        // Only the first separator splits.
        {"A – b – c", {"A", {}, "B – c"}},
        {"Size ([, ]) – or turn the mouse wheel while drawing",
         {"Size", {"[", "]"}, "Or turn the mouse wheel while drawing"}},
        {"Hyphen-ated - not a separator", {"Hyphen-ated - not a separator", {}, ""}},
        {"", {"", {}, ""}},
    };
    for (const auto& c : cases) {
        const HoverTipText parsed = HoverTipText::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.title, c.expected.title) << c.text;
        EXPECT_EQ(parsed.keys, c.expected.keys) << c.text;
        EXPECT_EQ(parsed.detail, c.expected.detail) << c.text;
    }
}

TEST(HoverTip, LayoutOfTitleKeysAndDetail)
{
    // Expected sizes come from the metrics of the title's own font, so the test does not depend on
    // which font is installed.
    const QFontMetricsF title(systemFont(12.5, QFont::DemiBold));
    const double titleHeight = std::ceil(title.height());

    HoverTipView plain;
    plain.set("Settings");
    EXPECT_EQ(plain.size(), QSize(int(std::ceil(title.horizontalAdvance("Settings")) + 20),
                                  int(titleHeight + 18)));
    EXPECT_EQ(plain.capsView(), nullptr);

    HoverTipView keyed;
    keyed.set("Pen (P)");
    const double tw = std::ceil(title.horizontalAdvance("Pen"));
    ASSERT_NE(keyed.capsView(), nullptr);
    // A cap is 22 points high, so it sets the row height when the title is lower. Across, the cap
    // starts after the 10-point margin, the title and an 8-point gap, hence tw + 18; the 9 is the
    // top margin.
    const double rowHeight = std::max(titleHeight, 22.0);
    EXPECT_DOUBLE_EQ(keyed.titleRowHeight(), rowHeight);
    EXPECT_EQ(keyed.capsView()->geometry(),
              QRectF(tw + 18, 9 + (rowHeight - 22) / 2, 22, 22).toRect());
    EXPECT_EQ(keyed.width(), int(tw + 22 + 8 + 20));
    EXPECT_EQ(keyed.height(), int(rowHeight + 18));

    HoverTipView detailed;
    detailed.set("Pen (P) – a detail long enough to wrap onto more than one line of the tip, "
                 "because it is far wider than two hundred and eighty points");
    EXPECT_EQ(detailed.width(), 280 + 20);
    EXPECT_GT(detailed.height(), keyed.height() + 2 * 15);

    // Setting another text replaces the caps.
    detailed.set("Settings");
    EXPECT_EQ(detailed.capsView(), nullptr);
    // A cap view waiting for deferred deletion would still be listed as a child, so this asks for
    // more than a cleared pointer.
    EXPECT_EQ(detailed.findChildren<KeyCaps*>().size(), 0);
}

// The window's longer side decides the direction, and the tip is centred on the control with a gap
// of 8 to the window. In the first case the control's centre is x = 520, so a tip 100 wide starts
// at 470. With the window at the top, 0 - 8 - 30 is off the screen, so the tip goes below, at 50 +
// 8 = 58.
TEST(HoverTip, PlacedBesideTheToolbar)
{
    const QRectF screen(0, 0, 1920, 1080);
    const QSizeF tip(100, 30);
    const struct
    {
        const char* what;
        QRectF anchor;
        QRectF window;
        QRectF expected;
    } cases[] = {
        {"horizontal toolbar in the middle: above",
         {500, 500, 40, 40},
         {400, 495, 600, 50},
         {470, 495 - 8 - 30, 100, 30}},
        {"horizontal toolbar at the top: below",
         {500, 5, 40, 40},
         {400, 0, 600, 50},
         {470, 58, 100, 30}},
        {"vertical toolbar at the right edge: left of it",
         {1880, 300, 40, 40},
         {1870, 100, 50, 600},
         {1870 - 100 - 8, 305, 100, 30}},
        {"vertical toolbar at the left edge: right of it",
         {10, 300, 40, 40},
         {0, 100, 50, 600},
         {58, 305, 100, 30}},
        {"kept 4 points inside the screen",
         {0, 500, 40, 40},
         {-20, 495, 600, 50},
         {4, 457, 100, 30}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoverTip::place(tip, c.anchor, c.window, screen), c.expected) << c.what;
    // Too big for the screen: the right and top bounds win.
    EXPECT_EQ(HoverTip::place({300, 200}, {0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 200, 100}),
              QRectF(200 - 300 - 4, 4, 300, 200));
}

namespace {

struct Toolbar
{
    // Must stay the first member: the initialisers of the two controls take it as parent, and as
    // parent it also deletes them.
    QWidget window;
    QWidget* first = new QWidget(&window);
    QWidget* second = new QWidget(&window);
    Toolbar()
    {
        window.setGeometry(600, 400, 400, 50);
        first->setGeometry(10, 5, 40, 40);
        second->setGeometry(60, 5, 40, 40);
        window.show();
    }
};

} // namespace

TEST(HoverTip, ShowsAfterTheDelayAndAtOnceWhileWarm)
{
    ManualClock clock;
    HoverTip tip(clock);
    Toolbar toolbar;

    tip.hoverBegan(toolbar.first, "Pen (P)");
    EXPECT_TRUE(tip.isPending());
    // The delay lies between this step and the next: nothing after 0.5 seconds, a tip after 0.56.
    clock.advance(0.5);
    EXPECT_FALSE(tip.isShowing());
    clock.advance(0.06);
    ASSERT_TRUE(tip.isShowing());
    EXPECT_EQ(tip.view()->title(), "Pen");
    EXPECT_EQ(tip.owner(), toolbar.first);
    EXPECT_TRUE(tip.panel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(tip.panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // Above the horizontal toolbar, centred on the control.
    EXPECT_EQ(tip.panel()->geometry().bottom() + 1, toolbar.window.frameGeometry().top() - 8);

    // A late exit of another control leaves the tip alone.
    tip.hoverEnded(toolbar.second);
    EXPECT_TRUE(tip.isShowing());

    tip.hoverEnded(toolbar.first);
    EXPECT_FALSE(tip.isShowing());
    clock.advance(0.3);
    tip.hoverBegan(toolbar.second, "Highlighter (H)");
    // Advancing by zero runs what is already due, so a tip queued without delay counts as shown at
    // once.
    clock.advance(0);
    EXPECT_TRUE(tip.isShowing()) << "within the warm period the next tip shows at once";
    EXPECT_EQ(tip.view()->title(), "Highlighter");

    tip.hoverEnded(toolbar.second);
    clock.advance(0.7);
    tip.hoverBegan(toolbar.first, "Pen (P)");
    clock.advance(0.1);
    EXPECT_FALSE(tip.isShowing()) << "after a longer pause it waits again";
    clock.advance(0.5);
    EXPECT_TRUE(tip.isShowing());

    // Dismissing hides at once and starts no warm period.
    tip.dismiss();
    EXPECT_FALSE(tip.isShowing());
    EXPECT_EQ(tip.owner(), nullptr);
    // No time has passed since the dismissal, so a warm period, had one begun, would show this tip
    // at once.
    tip.hoverBegan(toolbar.second, "Eraser (E)");
    clock.advance(0.1);
    EXPECT_FALSE(tip.isShowing());
}

TEST(HoverTip, NoTipForAControlWhoseWindowWentAway)
{
    ManualClock clock;
    HoverTip tip(clock);
    {
        Toolbar toolbar;
        tip.hoverBegan(toolbar.first, "Pen (P)");
        // The window is hidden while the tip is still pending, so its visibility has to be looked
        // at when the delay ends, not only when the hover begins.
        toolbar.window.hide();
        clock.advance(0.6);
        EXPECT_FALSE(tip.isShowing());

        toolbar.window.show();
        tip.hoverBegan(toolbar.first, "Pen (P)");
        tip.hoverBegan(toolbar.second, "Eraser (E)"); // the owner changed
        clock.advance(0.6);
        EXPECT_EQ(tip.view()->title(), "Eraser");
        tip.dismiss();
        // Left pending on purpose: the toolbar is destroyed at the end of this block while the tip
        // lives on, so the delay runs out for a control that no longer exists.
        tip.hoverBegan(toolbar.first, "Pen (P)");
    }
    clock.advance(0.6); // the control is gone
    EXPECT_FALSE(tip.isShowing());
}

TEST(HoverTip, NoTipOverAnOpenMenu)
{
    // A tip window shown while a menu is open would close the menu.
    ManualClock clock;
    HoverTip tip(clock);
    Toolbar toolbar;
    auto* menu = new QMenu;
    // The menu deletes itself once closed, so the pointer must not be used after the close call
    // below.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction("Keep on the toolbar");
    menu->popup(toolbar.window.geometry().center());
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    tip.hoverBegan(toolbar.first, "Pen (P)");
    clock.advance(0.6);
    EXPECT_FALSE(tip.isShowing());
    EXPECT_TRUE(menu->isVisible());

    menu->close();
    tip.hoverBegan(toolbar.first, "Pen (P)");
    clock.advance(0.6);
    EXPECT_TRUE(tip.isShowing());
}

TEST(HoverTip, DrawsCardTitleAndDetail)
{
    for (Look look : {Look::light, Look::dark}) {
        HoverTipView view;
        view.set("Line (L) – hold Shift to snap");
        const QImage image = render(view, look);
        // Four points from the left is inside the 10-point margin, where no text can cover the
        // card's colour.
        EXPECT_TRUE(near(pixel(image, 4, view.height() / 2.0), resolved(Brand::paper, look)));
        EXPECT_TRUE(near(pixel(image, view.width() / 2.0, 0.5), resolved(Brand::edge, look), 40));
        int muted = 0;
        // Scans only below the title row, inside the side margins, so that the pixels in the muted
        // colour can come from the detail alone.
        for (int y = int(view.titleRowHeight()) + 12; y < view.height() - 2; ++y)
            for (int x = 10; x < view.width() - 10; ++x)
                muted += near(image.pixelColor(x, y), resolved(Brand::mute, look), 20);
        EXPECT_GT(muted, 5);
    }
}

TEST(HoverTip, FloatsOnItsLevelAndFollowsTheCaptureSetting)
{
    PanelSettings panelSettings;
    ManualClock clock;
    HoverTip tip(clock);
    Toolbar toolbar;
    EXPECT_EQ(WindowLevels::shared().level(tip.panel()), 28);
    for (bool hide : {false, true}) {
        // The setting changes between two showings of the same tip, so a value read once at
        // construction would fail the second round.
        panelSettings.store.setBool("hideToolbarInRecordings", hide);
        tip.hoverBegan(toolbar.first, "Pen (P)");
        clock.advance(0.6);
        ASSERT_TRUE(tip.isShowing());
        EXPECT_EQ(RecordedWindows::sharingType(tip.panel()),
                  hide ? SharingType::none : SharingType::readOnly);
        tip.dismiss();
    }
}
