/*
 * Checks the toolbar's buttons together with the drawer that holds the unpinned ones. A click or
 * press goes to the overlay, to a callback or to the drawer, and the buttons then show the
 * overlay's state through selection, symbol, title and enabling. Pinning, unpinning and dragging
 * change one ordered list of ids, which is written to the settings and decides where each button
 * lives. The tests drive a real controller from the fixture, so the panel's size and place follow
 * along.
 */
#include "Foundation/Localization/L10n.h"
#include "Toolbar/ColorSwatch.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/DrawerView.h"
#include "Toolbar/LinkButton.h"
#include "Toolbar/SizeSlider.h"
#include "Toolbar/ToolButton.h"
#include "Toolbar/ToolbarPanel.h"

#include "ToolbarFixture.h"

namespace z = zevrin;
using z::Language;
using z::RGBA;
using z::Tool;
using z::ToolButton;
using zevrin::Brand::penPalette;
namespace L10n = z::L10n;
namespace ToolbarItems = z::ToolbarItems;

namespace {

// Shares its name with the class under test, which is why that class is written z::ToolbarView
// throughout and the namespace is not opened with a using directive.
class ToolbarView : public z::test::ToolbarFixture
{
protected:
    z::ToolbarView& bar() { return controller->view(); }
    // An item is asked for by id wherever it is shown; its parent widget tells which of the two
    // places holds it.
    bool onToolbar(const QString& id) { return bar().item(id)->parentWidget() == &bar(); }
    bool inDrawer(const QString& id)
    {
        return bar().item(id)->parentWidget() == &bar().drawer().view();
    }
};

} // namespace

TEST_F(ToolbarView, DefaultItemsAndSizes)
{
    makeController();
    EXPECT_EQ(bar().pinned(), ToolbarItems::defaultPinned());
    EXPECT_EQ(controller->panel()->size(), QSize(92, 606));
    EXPECT_EQ(bar().size(), QSize(92, 606));
    EXPECT_TRUE(onToolbar("pen"));
    EXPECT_FALSE(onToolbar("spotlight"));
    QStringList drawer;
    for (ToolButton* b : bar().unpinnedButtons())
        drawer << b->itemID;
    // The table's order with the 14 pinned ids taken out, which leaves 11 of 25.
    EXPECT_EQ(drawer, QStringList({"strokeeraser", "select", "line", "spotlight", "magnifier",
                                   "board", "step", "fade", "hide", "phone", "copytext"}));
    // Tools before actions whatever the list's order: "undo" is the first action.
    EXPECT_EQ(bar().item("undo")->geometry(), QRect(8, 403, 36, 36));
    // "sticky" ends the default list but counts as the ninth tool. The tools therefore take five
    // rows, which puts the first action at 403.
    EXPECT_EQ(bar().item("pen")->geometry(), QRect(8, 75, 36, 36));
}

TEST_F(ToolbarView, CollapseAndRotateKeepTheTopLeftCorner)
{
    makeController();
    QWidget* panel = controller->panel();
    panel->move(100, 50);
    bar().setCollapsed(true);
    EXPECT_EQ(panel->geometry(), QRect(100, 50, 92, 109));
    EXPECT_FALSE(onToolbar("pen"));
    EXPECT_TRUE(bar().swatches()[0]->isHidden());
    // The chevron points the way the toolbar will grow or shrink: down for a folded column, left
    // for an open row, right for a folded row.
    EXPECT_EQ(bar().collapseButton()->symbol(), "chevron.down");
    EXPECT_EQ(settings().boolean("toolbarCollapsed"), true);
    bar().setCollapsed(false);
    EXPECT_EQ(panel->geometry(), QRect(100, 50, 92, 606));
    EXPECT_TRUE(onToolbar("pen"));

    int layoutChanges = 0;
    // Keeps the callback that is already installed so that the counting one can pass the call on;
    // replacing it outright would cut off what it does after a rotation.
    auto snap = bar().onLayoutChange;
    bar().onLayoutChange = [&] {
        ++layoutChanges;
        snap();
    };
    bar().setHorizontal(true);
    EXPECT_EQ(panel->size(), QSize(718, 92));
    EXPECT_EQ(bar().collapseButton()->symbol(), "chevron.left");
    EXPECT_EQ(layoutChanges, 1);
    bar().setCollapsed(true);
    EXPECT_EQ(panel->size(), QSize(161, 92));
    EXPECT_EQ(bar().collapseButton()->symbol(), "chevron.right");
    // Still 1: folding changes the panel's size without a layout change being reported.
    EXPECT_EQ(layoutChanges, 1);
}

TEST_F(ToolbarView, RefreshFollowsTheOverlay)
{
    makeController();
    z::OverlayManager& o = *overlay;
    EXPECT_FALSE(bar().drawButton()->isSelected());
    EXPECT_EQ(bar().drawButton()->title(), "Draw");
    EXPECT_FALSE(bar().item("undo")->isEnabled());
    EXPECT_FALSE(bar().item("redo")->isEnabled());

    click(bar().item("arrow"));
    EXPECT_TRUE(o.drawMode());
    EXPECT_TRUE(bar().item("arrow")->isSelected());
    EXPECT_FALSE(bar().item("pen")->isSelected());
    // The title names the mode a click leads to, not the current one: "Draw" while draw mode is
    // off, "Mouse" while it is on.
    EXPECT_EQ(bar().drawButton()->title(), "Mouse");
    EXPECT_EQ(bar().drawButton()->symbol(), "cursorarrow");

    // Two empty steps are enough to fill the history, because the buttons depend on whether an
    // entry exists and not on what it does.
    o.record([] {}, [] {});
    EXPECT_TRUE(bar().item("undo")->isEnabled());
    click(bar().item("undo"));
    EXPECT_FALSE(bar().item("undo")->isEnabled());
    EXPECT_TRUE(bar().item("redo")->isEnabled());

    // A tool of the drawer shows on the "More tools" button; leaving draw mode clears it.
    o.setTool(Tool::spotlight);
    EXPECT_TRUE(bar().drawerButton()->isSelected());
    click(bar().drawButton());
    EXPECT_FALSE(o.drawMode());
    EXPECT_FALSE(bar().drawerButton()->isSelected());
    // Being the overlay's latest tool is not enough to look selected; draw mode has to be on as
    // well.
    EXPECT_FALSE(bar().item("spotlight")->isSelected());

    // Colours: a palette colour selects its swatch; any other colour the custom one.
    click(bar().swatches()[4]);
    EXPECT_EQ(o.penColor(), penPalette[4].color);
    EXPECT_TRUE(bar().swatches()[4]->isSelected());
    EXPECT_FALSE(bar().customSwatch()->isSelected());
    bar().colorPicked(RGBA(0.2, 0.3, 0.4, 0.5));
    // The picked alpha of 0.5 is replaced by 1, so pen colours stay opaque.
    EXPECT_EQ(o.penColor(), RGBA(0.2, 0.3, 0.4, 1));
    EXPECT_TRUE(bar().customSwatch()->isSelected());
    EXPECT_EQ(bar().customSwatch()->color(), RGBA(0.2, 0.3, 0.4, 1));
    // Matching is by value: a palette colour that arrives through the picker selects its own
    // swatch, not the custom one.
    bar().colorPicked(penPalette[0].color);
    EXPECT_TRUE(bar().swatches()[0]->isSelected());
    EXPECT_FALSE(bar().customSwatch()->isSelected());

    o.setSize(17);
    // The size was set on the overlay, not on the slider, so this shows that the toolbar follows
    // changes made elsewhere.
    EXPECT_EQ(bar().slider()->value(), 17);

    // The board cycles none, white, black; the filled symbol only for black.
    bar().item("board")->press();
    EXPECT_TRUE(bar().item("board")->isSelected());
    EXPECT_EQ(bar().item("board")->symbol(), "rectangle.inset.filled");
    bar().item("board")->press();
    EXPECT_EQ(bar().item("board")->symbol(), "rectangle.fill");
    bar().item("board")->press();
    EXPECT_FALSE(bar().item("board")->isSelected());

    bar().item("hide")->press();
    EXPECT_TRUE(o.inkHidden());
    EXPECT_EQ(bar().item("hide")->symbol(), "eye.slash");
    o.setFadeInk(true);
    EXPECT_TRUE(bar().item("fade")->isSelected());
}

TEST_F(ToolbarView, CallbacksOfItemsOwnedElsewhere)
{
    makeController();
    int records = 0;
    int settingsOpened = 0;
    bool recordingNow = false;
    bar().onRecord = [&] { ++records; };
    bar().onSettings = [&] { ++settingsOpened; };
    // Unlike the two callbacks above, this one is a question: the toolbar asks it for the state
    // and keeps the record button in line with the answer.
    bar().recording = [&] { return recordingNow; };
    // Unset callbacks do nothing.
    bar().item("phone")->press();
    EXPECT_FALSE(bar().item("phone")->isSelected());

    bar().openDrawer();
    ASSERT_TRUE(bar().drawer().isShowing());
    click(bar().item("record"));
    EXPECT_EQ(records, 1);
    // "record" closes the drawer even while pinned.
    EXPECT_FALSE(bar().drawer().isShowing());
    recordingNow = true;
    // Changing the flag tells the toolbar nothing; this notice makes it ask again.
    notifications.post(z::ToolbarView::recorderStateChanged, this);
    EXPECT_TRUE(bar().item("record")->isSelected());
    EXPECT_EQ(bar().item("record")->symbol(), "stop.circle");

    bar().openDrawer();
    click(bar().gearButton());
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(bar().drawer().isShowing());

    click(bar().exitButton());
    EXPECT_EQ(exits, 1);

    // Without a sticky-ink engine the sticky item changes nothing.
    bar().item("sticky")->press();
    EXPECT_FALSE(settings().object("stickyInk"));
    EXPECT_EQ(bar().item("sticky")->symbol(), "pin");
}

TEST_F(ToolbarView, DrawerItemsCloseTheDrawerBeforeActing)
{
    makeController();
    bar().openDrawer();
    EXPECT_TRUE(inDrawer("copytext"));
    // A pinned item leaves the drawer open.
    click(bar().item("pen"));
    // "pen" sits on the toolbar. Closing the drawer on a click is for the drawer's own items and
    // for a few buttons such as "record" and the gear.
    EXPECT_TRUE(bar().drawer().isShowing());
    click(bar().item("spotlight"));
    EXPECT_FALSE(bar().drawer().isShowing());
    EXPECT_EQ(overlay->tool(), Tool::spotlight);
    EXPECT_TRUE(bar().drawerButton()->isSelected());
}

TEST_F(ToolbarView, PinningResults)
{
    makeController();
    std::vector<QString> pinnedCalls;
    bar().onPinned = [&](const QString& id) { pinnedCalls.push_back(id); };
    bar().openDrawer();

    // "undo" before "pen": stored first, shown in the actions block.
    bar().pin("undo", QString("pen"));
    bar().pin("clear", QString("pen"));
    // The order so far is undo, clear, pen. Taking "undo" out and pinning it before "pen" again
    // gives clear, undo, pen.
    bar().unpin("undo");
    bar().pin("undo", QString("pen"));
    EXPECT_EQ(bar().pinned().mid(0, 3), QStringList({"clear", "undo", "pen"}));
    EXPECT_EQ(bar().item("pen")->geometry().topLeft(), QPoint(8, 75));
    EXPECT_EQ(bar().item("clear")->geometry().topLeft(), QPoint(8, 403));
    // One call from three pins: the first two moved items that were already pinned, and just the
    // last brought one in from the drawer.
    EXPECT_EQ(pinnedCalls, std::vector<QString>{"undo"});
    EXPECT_EQ(ToolbarItems::readPinned(settings()), bar().pinned());

    // A missing target appends.
    bar().pin("line", QString("nothing"));
    EXPECT_EQ(bar().pinned().back(), "line");
    EXPECT_TRUE(onToolbar("line"));

    bar().unpin("pen");
    EXPECT_TRUE(inDrawer("pen"));
    // The drawer keeps the table's order, so "pen" goes to its front and not behind the items that
    // were there before.
    EXPECT_EQ(bar().drawer().view().items().front()->itemID, "pen");
    const QSize drawerSize = bar().drawer().panel()->size();

    // Context menu entries: text only.
    bar().menuPin(QVariant(3));
    // The same entry works both ways: here "pen" is in the drawer and gets pinned, and the second
    // call below unpins it. The number 3 before it is ignored.
    bar().menuPin(QVariant(QString("pen")));
    EXPECT_EQ(bar().pinned().back(), "pen");
    EXPECT_EQ(pinnedCalls.back(), "pen");
    bar().menuPin(QVariant(QString("pen")));
    EXPECT_FALSE(bar().pinned().contains("pen"));

    // Every item can go, the last one too; the drawer then holds all 25.
    bar().setPinned({});
    EXPECT_EQ(bar().drawer().view().items().size(), 25u);
    EXPECT_GT(bar().drawer().panel()->height(), drawerSize.height());
    // Comes to 290. The empty tools block adds nothing after 75, and the single row of 36 holds
    // "More tools" and Settings, which cannot be unpinned.
    EXPECT_EQ(controller->panel()->size(), QSize(92, 75 + 13 + 66 + 6 + 47 + 36 + 13 + 34));

    // Reset while open gives the defaults back and shrinks the drawer.
    const std::size_t calls = pinnedCalls.size();
    bar().drawer().view().resetLink()->action();
    EXPECT_EQ(bar().pinned(), ToolbarItems::defaultPinned());
    EXPECT_EQ(bar().drawer().panel()->size(), bar().drawer().view().size());
    // Resetting pins items too but does not report them through onPinned.
    EXPECT_EQ(pinnedCalls.size(), calls);
}

TEST_F(ToolbarView, DragAndDrop)
{
    makeController();
    controller->panel()->move(600, 0);
    QCoreApplication::processEvents();
    QPoint pointer;
    // The drag code asks this for the pointer, so the test can place it without a real mouse. The
    // value has to be set before dragMoved.
    bar().pointerPosition = [&] { return pointer; };
    std::vector<QString> pinnedCalls;
    bar().onPinned = [&](const QString& id) { pinnedCalls.push_back(id); };

    auto drag = [&](const QString& id, QPoint to) {
        ToolButton* b = bar().item(id);
        // Starting a drag opens the drawer if it is closed, so that there is something to drop on
        // for unpinning.
        bar().dragBegan(b);
        EXPECT_TRUE(bar().drawer().isShowing());
        // A failed assertion here leaves the lambda, not the test; the checks after the call still
        // run.
        ASSERT_TRUE(bar().ghost());
        EXPECT_TRUE(b->isDimmed());
        pointer = to;
        bar().dragMoved(b);
        // The ghost is centred on the pointer: 18 is half of a button's 36.
        EXPECT_EQ(bar().ghost()->geometry().topLeft(), to - QPoint(18, 18));
        bar().dragEnded(b);
        EXPECT_FALSE(bar().ghost());
        EXPECT_FALSE(b->isDimmed());
    };
    // Worked out before the drag begins, as an argument of the call, so it is the target's place
    // before anything is rearranged.
    auto onButton = [&](const QString& id) { return bar().item(id)->mapToGlobal(QPoint(18, 18)); };

    // Drawer to toolbar, onto "pen": pinned before it, note shown, onPinned called.
    drag("spotlight", onButton("pen"));
    EXPECT_EQ(bar().pinned().front(), "spotlight");
    EXPECT_EQ(pinnedCalls, std::vector<QString>{"spotlight"});
    EXPECT_TRUE(bar().drawer().view().note().has_value());

    // Reordering on an empty part of the toolbar moves to the end; no note, no callback.
    bar().openDrawer();
    // Opening the drawer again clears the note left by the last drop.
    EXPECT_FALSE(bar().drawer().view().note());
    // 46 is the middle of the 92 wide column and 5 lies just above the handle, which starts at 6,
    // so the drop hits no button.
    drag("pen", controller->panel()->geometry().topLeft() + QPoint(46, 5));
    EXPECT_EQ(bar().pinned().back(), "pen");
    EXPECT_EQ(pinnedCalls.size(), 1u);
    EXPECT_FALSE(bar().drawer().view().note());

    // Dropped on itself: also to the end.
    drag("arrow", onButton("arrow"));
    EXPECT_EQ(bar().pinned().back(), "arrow");

    // Onto the drawer: unpinned. A drawer item dropped on the drawer stays.
    drag("arrow", bar().drawer().panel()->geometry().center());
    EXPECT_FALSE(bar().pinned().contains("arrow"));
    EXPECT_TRUE(inDrawer("arrow"));
    // A copy to compare with: both drops that follow must leave the list as it is, order included.
    const QStringList before = bar().pinned();
    drag("line", bar().drawer().panel()->geometry().center());
    EXPECT_EQ(bar().pinned(), before);

    // Anywhere else: nothing changes; the drawer stays open.
    drag("line", QPoint(5, 590));
    EXPECT_EQ(bar().pinned(), before);
    EXPECT_TRUE(bar().drawer().isShowing());
}

TEST_F(ToolbarView, RelabelAfterALanguageSwitch)
{
    makeController();
    L10n::setChoice(Language::de);
    bar().relabel();
    EXPECT_EQ(bar().item("pen")->hint(), L10n::text("Pen (P)", Language::de));
    // The number in brackets counts from 1, so swatch 0 shows (1); it is added after the
    // translated name.
    EXPECT_EQ(bar().swatches()[0]->hint(), L10n::text("Red", Language::de) + " (1)");
    EXPECT_EQ(bar().drawButton()->title(), L10n::text("Draw", Language::de));
    EXPECT_EQ(bar().gearButton()->hint(), L10n::text("Settings", Language::de));
    // Guards against a missing translation, where both sides of the first check would be the same
    // English text.
    EXPECT_NE(bar().item("pen")->hint(), "Pen (P)");
    L10n::setChoice(Language::en);
    bar().relabel();
    EXPECT_EQ(bar().item("pen")->hint(), "Pen (P)");
    EXPECT_EQ(bar().swatches()[0]->hint(), "Red (1)");
    L10n::setChoice(std::nullopt);
}

TEST_F(ToolbarView, StoredListsAndOrientation)
{
    settings().setArray("toolbarItems", nlohmann::json::array({"laser", "wand", "pen"}));
    settings().setBool("toolbarHorizontal", true);
    makeController();
    EXPECT_EQ(bar().pinned(), QStringList({"laser", "pen"}));
    EXPECT_TRUE(bar().horizontal());
    // In a row the second tool sits below the first, so both have the same x; the + 1 lets the
    // strict comparison accept that.
    EXPECT_LT(bar().item("laser")->x(), bar().item("pen")->x() + 1);
    EXPECT_EQ(bar().item("laser")->geometry(), QRect(127, 8, 36, 36));
    // The stray id stays stored until the next change.
    EXPECT_EQ(settings().array("toolbarItems")->size(), 3u);
    // Writes the list as it was filtered on reading, which is when "wand" disappears from the
    // settings along with "laser".
    bar().unpin("laser");
    EXPECT_EQ(*settings().array("toolbarItems"), nlohmann::json::array({"pen"}));
}
