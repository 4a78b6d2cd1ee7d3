/*
 * Checks the drawer of extra tools first as a bare DrawerView and then as a panel opened from a
 * toolbar. The view tests set items, a note or a link title and compare the resulting frames,
 * mostly relative to one another because text widths and heights vary with the font. The
 * controller test moves, reopens and hides the toolbar and checks that the drawer's panel goes
 * along. The buttons belong to the tests, while the view is only their Qt parent for as long as
 * they are listed.
 */
#include "Foundation/Localization/L10n.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/DrawerView.h"
#include "Toolbar/LanguageButton.h"
#include "Toolbar/LinkButton.h"
#include "Toolbar/ToolButton.h"
#include "Toolbar/ToolbarPanel.h"

#include "ControlTestSupport.h"
#include "ToolbarFixture.h"

#include <memory>
#include <vector>

namespace z = zevrin;

namespace {

class MoreToolsDrawer : public z::test::ToolbarFixture
{
protected:
    std::vector<std::unique_ptr<z::ToolButton>> buttons(int n)
    {
        std::vector<std::unique_ptr<z::ToolButton>> out;
        for (int i = 0; i < n; ++i)
            out.push_back(std::make_unique<z::ToolButton>("pen", std::nullopt, "Pen", [] {}));
        return out;
    }
    // Hands out plain pointers without giving up ownership, so they are valid only while the
    // vector passed in lives.
    static std::vector<z::ToolButton*> raw(const std::vector<std::unique_ptr<z::ToolButton>>& v)
    {
        std::vector<z::ToolButton*> out;
        for (const auto& b : v)
            out.push_back(b.get());
        return out;
    }
};

} // namespace

TEST_F(MoreToolsDrawer, GridRowsAndEmptyText)
{
    z::DrawerView drawerView;
    // Declared after the view and so destroyed before it. A QWidget deletes its children, so a
    // button still inside the view must be gone before the view is.
    auto nine = buttons(9);
    drawerView.setItems(raw(nine));
    const double top = drawerView.hintFrame().bottom() + 10;
    // Buttons of 36 with gaps of 4 give a pitch of 40: the fourth starts at 16 + 3 * 40 = 136, and
    // the fifth wraps to the next row.
    EXPECT_EQ(nine[0]->geometry(), QRect(16, int(top), 36, 36));
    EXPECT_EQ(nine[3]->geometry().topLeft(), QPoint(136, int(top)));
    EXPECT_EQ(nine[4]->geometry().topLeft(), QPoint(16, int(top + 40)));
    EXPECT_EQ(nine[8]->geometry().topLeft(), QPoint(16, int(top + 80)));
    EXPECT_FALSE(drawerView.emptyFrame());
    // Nine buttons in rows of four fill three rows, 3 * 40 = 120.
    EXPECT_DOUBLE_EQ(drawerView.lineY(), top + 120 + 2 + 6);
    EXPECT_EQ(drawerView.width(), 188);

    // Buttons of the old list that are not in the new one leave the drawerView.
    drawerView.setItems({nine[0].get()});
    EXPECT_EQ(nine[0]->parentWidget(), &drawerView);
    EXPECT_EQ(nine[1]->parentWidget(), nullptr);
    for (auto& b : nine)
        b->setParent(nullptr);

    drawerView.setItems({});
    // The frame exists only while there are no items, so it is asserted before it is read.
    ASSERT_TRUE(drawerView.emptyFrame());
    EXPECT_DOUBLE_EQ(drawerView.emptyFrame()->top(), top + 8);
}

TEST_F(MoreToolsDrawer, FooterAndNote)
{
    z::DrawerView drawerView;
    drawerView.setItems({});
    const double before = drawerView.height();
    drawerView.setNote(QString("✓ Nice!"));
    drawerView.layout();
    ASSERT_TRUE(drawerView.noteFrame());
    EXPECT_GT(drawerView.height(), before);
    const QRect link = drawerView.resetLink()->geometry();
    const QRect language = drawerView.languageButton()->geometry();
    const int c = drawerView.resetLink()->sizeHint().width();
    const int d = drawerView.languageButton()->sizeHint().width();
    EXPECT_EQ(language.height(), 22);
    // The font decides which arrangement applies, so both are accepted. 156 is the drawer's 188
    // less 16 on each side, and 10 is the least gap between button and link.
    if (d + c + 10 <= 156) {
        // One row: the link right-aligned at 172.
        EXPECT_EQ(link.right() + 1, 172);
        EXPECT_EQ(language.left(), 10);
    } else {
        // The second row starts 28 lower: the button's height of 22 and 6 between the rows.
        EXPECT_EQ(link.top(), language.top() + 28);
        EXPECT_EQ(link.left(), 16);
    }
    // A long title moves the link to a row of its own.
    drawerView.resetLink()->setTitle(
        "Reset the whole toolbar to how it was when Zevrin first started");
    // This title is too wide for one row, so the two-row arrangement gets checked whatever branch
    // was taken above.
    drawerView.layout();
    EXPECT_EQ(drawerView.resetLink()->geometry().top(),
              drawerView.languageButton()->geometry().top() + 28);
    EXPECT_EQ(drawerView.height(), drawerView.resetLink()->geometry().top() +
                                       drawerView.resetLink()->geometry().height() + 12);
}

TEST_F(MoreToolsDrawer, LanguageButtonNamesTheLanguage)
{
    z::L10n::setChoice(z::Language::fr);
    z::LanguageButton button;
    EXPECT_EQ(button.name(), "Français");
    EXPECT_EQ(button.accessibleName(), z::L10n::text("Language") + ": Français");
    // The choice is shared by the whole process, so it is cleared for the tests that run after
    // this one.
    z::L10n::setChoice(std::nullopt);
}

TEST_F(MoreToolsDrawer, OpensBesideTheToolbarAndFollowsIt)
{
    makeController();
    z::ToolbarView& bar = controller->view();
    controller->panel()->move(500, 10);
    // Lets the move be processed before the drawer takes its place from the toolbar's position.
    QCoreApplication::processEvents();
    bar.openDrawer();
    z::DrawerController& drawer = bar.drawer();
    ASSERT_TRUE(drawer.isShowing());
    QRect box = drawer.panel()->geometry();
    EXPECT_EQ(box.size(), drawer.view().size());
    // Left of a column, top edges aligned (clamped 4 points inside the screen).
    EXPECT_EQ(box.right() + 1, 500 - 8);
    EXPECT_EQ(box.top(), std::max(10, 4));
    // The drawer is not reopened here; it has to follow the move by itself.
    controller->panel()->move(450, 20);
    QCoreApplication::processEvents();
    box = drawer.panel()->geometry();
    EXPECT_EQ(box.right() + 1, 450 - 8);

    // The note appears only while open, and opening again clears it.
    drawer.showPinnedNote();
    EXPECT_TRUE(drawer.view().note());
    EXPECT_EQ(drawer.panel()->size(), drawer.view().size());
    bar.openDrawer();
    EXPECT_FALSE(drawer.view().note());
    drawer.hide();
    // With the drawer hidden the call must leave no note behind.
    drawer.showPinnedNote();
    EXPECT_FALSE(drawer.view().note());

    // Hiding the toolbar hides the drawer; showing it again shows only the toolbar.
    bar.openDrawer();
    controller->setVisible(false);
    EXPECT_FALSE(drawer.isShowing());
    controller->setVisible(true);
    EXPECT_FALSE(drawer.isShowing());
    EXPECT_TRUE(controller->isVisible());
}

TEST_F(MoreToolsDrawer, Looks)
{
    z::DrawerView drawerView;
    drawerView.setItems({});
    for (auto look : {z::testing::Look::light, z::testing::Look::dark}) {
        QImage image = z::testing::render(drawerView, look);
        // x = 94 is the middle of the drawer's width of 188. Near the top it must show the paper
        // colour, and at lineY() the dividing line.
        EXPECT_TRUE(z::testing::near(z::testing::pixel(image, 94, 8),
                                     z::testing::resolved(z::Brand::paper, look)));
        EXPECT_TRUE(z::testing::near(z::testing::pixel(image, 94, drawerView.lineY()),
                                     z::testing::resolved(z::Brand::line, look)));
    }
}
