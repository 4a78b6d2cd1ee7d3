// The keyboard-shortcuts window: the list shows the keys the app really binds, its cards fall
// in two columns by whole rows, the window fits the screen, Esc, Return and Close only hide it,
// and a language change reaches it through forgetWindow() once it is hidden.

#include "Shell/ShortcutsWindow.h"

#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Overlay/CanvasKeyMap.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/RecordedWindows.h"
#include "Shell/GlobalShortcuts.h"

#include "ControlTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;
using zevrin::testing::Look;

namespace {

using Controller = ShortcutsWindowController;

std::vector<ShortcutCard*> cardsOf(QWidget* list)
{
    const QList<ShortcutCard*> found =
        list->findChildren<ShortcutCard*>(Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

class ShortcutsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L10n::resetForTesting([] { return QStringList{"en"}; });
    }
    void TearDown() override { L10n::resetForTesting(); }

    QTemporaryDir dir;
    ManualClock clock;
    UserDefaults store{dir.filePath("settings.json"), clock};
};

} // namespace

TEST_F(ShortcutsWindow, ListsTheKeysTheAppBinds)
{
    const auto groups = Controller::groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].title, "Anywhere on your computer");
    EXPECT_EQ(groups[1].title, "Tools (while drawing)");
    EXPECT_EQ(groups[2].title, "While drawing");
    ASSERT_EQ(groups[0].rows.size(), 10u);
    ASSERT_EQ(groups[1].rows.size(), 16u);
    ASSERT_EQ(groups[2].rows.size(), 10u);

    // The nine registered Ctrl+Alt chords, in registration order, then the held chord.
    const auto& registered = GlobalShortcuts::rows();
    ASSERT_EQ(registered.size(), 9u);
    QStringList listed;
    for (std::size_t i = 0; i < 9; ++i) {
        const ShortcutRow& row = groups[0].rows[i];
        ASSERT_EQ(row.keys.size(), 3);
        EXPECT_EQ(row.keys.mid(0, 2), (QStringList{"Ctrl", "Alt"}));
        EXPECT_FALSE(row.hold);
        listed << row.keys[2].toLower();
    }
    QStringList bound;
    for (const auto& row : registered)
        bound << QString(QChar(row.letter));
    listed.sort();
    bound.sort();
    EXPECT_EQ(listed, bound);
    EXPECT_EQ(groups[0].rows[9].keys, (QStringList{"Ctrl", "Alt"}));
    EXPECT_TRUE(groups[0].rows[9].hold);

    // Every tool key picks the tool the canvas binds to it; B and G are the boards.
    for (const ShortcutRow& row : groups[1].rows) {
        ASSERT_EQ(row.keys.size(), 1);
        const QChar c = row.keys[0].at(0).toLower();
        if (c == u'b' || c == u'g')
            EXPECT_FALSE(CanvasKeyMap::toolForCharacter(c)) << row.text.toStdString();
        else
            EXPECT_TRUE(CanvasKeyMap::toolForCharacter(c)) << row.text.toStdString();
    }

    // Draw-mode keys with Linux names; the right-click cap is translated.
    EXPECT_EQ(groups[2].rows[4].keys, (QStringList{"Ctrl", "Z"}));
    EXPECT_EQ(groups[2].rows[5].keys, (QStringList{"Ctrl", "Shift", "Z"}));
    EXPECT_EQ(groups[2].rows[7].keys, (QStringList{"Delete"}));
    EXPECT_EQ(groups[2].rows[9].keys, (QStringList{"Esc"}));
    L10n::resetForTesting([] { return QStringList{"de"}; });
    EXPECT_EQ(Controller::groups()[2].rows[8].keys, (QStringList{"Rechtsklick"}));
}

TEST_F(ShortcutsWindow, CardsFillTwoColumnsByWholeRows)
{
    // 10 rows take five row pitches, not four and a half.
    EXPECT_EQ(Controller::listHeight(Controller::groups()), 1044);
    EXPECT_EQ(Controller::listHeight({{"odd", {{{"A"}, "a"}}}}), 30 + 50 + 18);
    EXPECT_EQ(Controller::listHeight({{"none", {}}}), 30 + 18);

    // The window: C + 142 high when that fits in 85% of the screen, else 85% and the list
    // scrolls; no screen counts as 1280 by 800.
    EXPECT_DOUBLE_EQ(Controller::windowHeight(1044, QRect(0, 0, 2560, 1400)), 1186);
    EXPECT_DOUBLE_EQ(Controller::windowHeight(1044, QRect(0, 0, 1920, 1050)), 0.85 * 1050);
    EXPECT_DOUBLE_EQ(Controller::windowHeight(1044, QRect()), 680);

    Controller controller{store};
    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->width(), 760);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const double height = std::floor(Controller::windowHeight(1044, screen->availableGeometry()));
    EXPECT_EQ(window->height(), int(height));
    EXPECT_EQ(controller.scrollArea()->geometry(), QRect(0, 140, 760, int(height) - 140));
    EXPECT_EQ(controller.list()->size(), QSize(760, 1044));
    EXPECT_EQ(controller.closeButton()->geometry().right() + 1, 760 - 36);

    const std::vector<ShortcutCard*> cards = cardsOf(controller.list());
    ASSERT_EQ(cards.size(), 36u);
    // First group under its title at 0, second at 298, third at 746.
    const struct
    {
        std::size_t card;
        QRect frame;
    } expected[] = {
        {0, {36, 30, 339, 42}},   {1, {385, 30, 339, 42}},   {8, {36, 230, 339, 42}},
        {9, {385, 230, 339, 42}}, {10, {36, 328, 339, 42}},  {25, {385, 678, 339, 42}},
        {26, {36, 776, 339, 42}}, {35, {385, 976, 339, 42}},
    };
    for (const auto& e : expected)
        EXPECT_EQ(cards[e.card]->geometry(), e.frame) << "card " << e.card;

    // "Hold" stands before the caps of the held chord, which start at 50 instead of 14; the
    // texts line up at 150.
    EXPECT_TRUE(cards[9]->hold());
    EXPECT_EQ(cards[9]->caps()->x(), 50);
    EXPECT_EQ(cards[0]->caps()->x(), 14);
    EXPECT_EQ(cards[0]->caps()->keys(), (QStringList{"Ctrl", "Alt", "D"}));
    for (ShortcutCard* card : cards)
        EXPECT_DOUBLE_EQ(card->textFrame().x(), 150) << card->text().toStdString();
}

TEST_F(ShortcutsWindow, EscReturnAndCloseOnlyHideIt)
{
    Controller controller{store};
    controller.show();
    QWidget* window = controller.window();
    ASSERT_TRUE(window->isVisible());

    QTest::keyClick(window, Qt::Key_A);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());

    // The same window comes back.
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());

    controller.show();
    // A key typed while the list has the focus still reaches the window.
    controller.scrollArea()->setFocus();
    QTest::keyClick(controller.scrollArea(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());

    controller.show();
    controller.closeButton()->press();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(controller.window(), window);
}

TEST_F(ShortcutsWindow, ALanguageChangeReachesItOnceHidden)
{
    Controller controller{store};
    controller.forgetWindow(); // nothing to forget yet
    controller.show();
    QWidget* window = controller.window();
    EXPECT_EQ(window->windowTitle(), "Keyboard shortcuts");

    // On screen it stays, in the old language.
    L10n::resetForTesting([] { return QStringList{"de"}; });
    controller.forgetWindow();
    EXPECT_EQ(controller.window(), window);
    controller.show();
    EXPECT_EQ(window->windowTitle(), "Keyboard shortcuts");

    // Hidden and forgotten, the next show builds it in German.
    window->hide();
    controller.forgetWindow();
    EXPECT_EQ(controller.window(), nullptr);
    controller.show();
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(controller.window()->windowTitle(), "Tastenkürzel");
}

TEST_F(ShortcutsWindow, Pictures)
{
    Controller controller{store};
    controller.show();
    QWidget* window = controller.window();
    const QDir folder(QCoreApplication::applicationDirPath());
    for (Look look : {Look::light, Look::dark}) {
        const bool dark = look == Look::dark;
        const QImage image = zevrin::testing::render(*window, look);
        // Paper behind everything, the list included; soft cards.
        EXPECT_TRUE(zevrin::testing::near(image.pixelColor(5, 5),
                                          zevrin::testing::resolved(Brand::paper, look)));
        EXPECT_TRUE(zevrin::testing::near(image.pixelColor(10, 140 + 25),
                                          zevrin::testing::resolved(Brand::paper, look)));
        const QImage list = zevrin::testing::render(*controller.list(), look);
        // The list follows the window again in the next picture.
        BrandPaint::setAppearance(controller.list(), std::nullopt);
        EXPECT_TRUE(zevrin::testing::near(list.pixelColor(36 + 200, 30 + 2),
                                          zevrin::testing::resolved(Brand::soft, look)));
        EXPECT_TRUE(image.save(
            folder.filePath(dark ? "ShortcutsWindow-dark.png" : "ShortcutsWindow-light.png")));
        EXPECT_TRUE(list.save(
            folder.filePath(dark ? "ShortcutsList-dark.png" : "ShortcutsList-light.png")));
    }
}

TEST_F(ShortcutsWindow, EachShowTakesTheCaptureSettingAgain)
{
    Controller controller{store};
    store.setBool("hideToolbarInRecordings", false);
    controller.show();
    EXPECT_EQ(RecordedWindows::sharingType(controller.window()), SharingType::readOnly);
    controller.window()->hide();
    store.setBool("hideToolbarInRecordings", true);
    controller.show();
    EXPECT_EQ(RecordedWindows::sharingType(controller.window()), SharingType::none);
}
