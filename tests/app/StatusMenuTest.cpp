/*
 * Builds the tray menu against a managed settings file and compares its entries, the state its
 * items take on opening, its language after a rebuild, and its icon. The fixture writes the
 * settings file and owns the store made from it; the menus under test hold no commands except
 * where a test supplies its own. Every menu is filled by buildMenu() before a test reads menu(),
 * and opening is imitated by emitting aboutToShow, so no popup is needed.
 */
#include "Shell/StatusMenu.h"

#include "Foundation/Localization/L10n.h"
#include "Platform/Settings/ManagedStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using zevrin::ManagedStore;
using zevrin::StatusMenu;

namespace {

class StatusMenuTest : public ::testing::Test
{
protected:
    // A managed file the test user may stand in for root with.
    ManagedStore& managed(const char* contents)
    {
        const QString path = dir.filePath("managed.json");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the mode is set and the store is made.
        std::ofstream(path.toStdString(), std::ios::trunc) << contents;
        ::chmod(QFile::encodeName(path).constData(), 0644);
        store = std::make_unique<ManagedStore>(path, ::getuid());
        return *store;
    }

    // "-" for a separator, the title with its key hint in brackets otherwise.
    static std::vector<std::string> entries(const QMenu& menu)
    {
        std::vector<std::string> out;
        for (const QAction* action : menu.actions()) {
            if (action->isSeparator()) {
                out.push_back("-");
                continue;
            }
            std::string text = action->text().toStdString();
            // toString() without a format gives the portable key names, so the expected strings do
            // not depend on the language in use.
            if (!action->shortcut().isEmpty())
                text += " [" + action->shortcut().toString().toStdString() + "]";
            // An action that opens a submenu is marked with " >", so the language entry reads
            // "Language >".
            if (action->menu() != nullptr)
                text += " >";
            out.push_back(text);
        }
        return out;
    }

    // Declared before the store, so the store is destroyed first and the directory with its file
    // is removed after it.
    QTemporaryDir dir;
    std::unique_ptr<ManagedStore> store;
};

} // namespace

TEST_F(StatusMenuTest, TwentyTwoEntriesInOrderWithThisDesktopsKeyNames)
{
    StatusMenu menu({}, managed("{}"));
    menu.buildMenu();
    // 17 titled items and 5 separators make the 22 entries.
    const std::vector<std::string> expected = {
        "Drawing mode [Ctrl+Alt+D]",
        "Show toolbar [Ctrl+Alt+T]",
        "Hide ink [Ctrl+Alt+H]",
        "-",
        "Undo [Ctrl+Alt+Z]",
        "Clear drawings [Ctrl+Alt+C]",
        "-",
        "Take screenshot [Ctrl+Alt+S]",
        "Copy text from screen [Ctrl+Alt+O]",
        "Laser pointer [Ctrl+Alt+L]",
        "-",
        "Save drawing…",
        "Open drawing…",
        "Use your phone as a pen…",
        "Recordings…",
        "Open screenshots folder",
        "-",
        "Settings… [Ctrl+,]",
        "Check for updates…",
        "Language >",
        "-",
        "Quit Zevrin [Ctrl+Q]",
    };
    EXPECT_EQ(entries(*menu.menu()), expected);

    // Only "Settings…" is bold; every item starts enabled.
    for (const QAction* action : menu.menu()->actions()) {
        // Separators are covered too: their text is empty, so they are expected not to be bold.
        EXPECT_EQ(action->font().bold(), action->text() == QStringLiteral("Settings…"))
            << action->text().toStdString();
        EXPECT_TRUE(action->isEnabled());
    }
}

TEST_F(StatusMenuTest, ThePhonePenItemIsLeftOutOnlyWhileForcedOff)
{
    struct Case
    {
        const char* managed;
        std::size_t count;
    };
    // Only the value true takes the item out, and no separator goes with it: 22 - 1 = 21. A value
    // of false counts the same as no entry.
    for (const Case& c : {Case{R"({"DisablePhonePen": true})", 21},
                          Case{R"({"DisablePhonePen": false})", 22}, Case{"{}", 22}}) {
        // managed() replaces the fixture's store on each round. The menu of the round before is
        // already gone by then, as it is local to the loop body.
        StatusMenu menu({}, managed(c.managed));
        menu.buildMenu();
        SCOPED_TRACE(c.managed);
        EXPECT_EQ(static_cast<std::size_t>(menu.menu()->actions().size()), c.count);
        const bool hasPen = std::ranges::any_of(menu.menu()->actions(), [](const QAction* a) {
            return a->text() == QStringLiteral("Use your phone as a pen…");
        });
        EXPECT_EQ(hasPen, c.count == 22);
    }
}

TEST_F(StatusMenuTest, OpeningTheMenuRefreshesTheFourTrackedItems)
{
    // The commands capture these by reference, so changing a local changes what the menu reads at
    // its next opening. `hidden` starts opposite to the other three, so a hide item wired to one
    // of their queries would fail.
    bool drawMode = false, hidden = true, toolbar = false, canUndo = false;
    int toggled = 0, quits = 0;
    StatusMenu::Commands commands;
    commands.drawMode = [&] { return drawMode; };
    commands.inkHidden = [&] { return hidden; };
    commands.toolbarVisible = [&] { return toolbar; };
    commands.canUndo = [&] { return canUndo; };
    commands.toggleDraw = [&] { ++toggled; };
    commands.quit = [&] { ++quits; };
    StatusMenu menu(commands, managed("{}"));
    menu.buildMenu();

    emit menu.menu()->aboutToShow();
    EXPECT_FALSE(menu.drawItem()->isChecked());
    EXPECT_TRUE(menu.hideItem()->isChecked());
    EXPECT_FALSE(menu.toolbarItem()->isChecked());
    EXPECT_FALSE(menu.undoItem()->isEnabled());

    drawMode = true;
    hidden = false;
    toolbar = true;
    canUndo = true;
    emit menu.menu()->aboutToShow();
    EXPECT_TRUE(menu.drawItem()->isChecked());
    EXPECT_FALSE(menu.hideItem()->isChecked());
    EXPECT_TRUE(menu.toolbarItem()->isChecked());
    EXPECT_TRUE(menu.undoItem()->isEnabled());

    menu.drawItem()->trigger();
    // The last action is the quit entry, as the order test above lays down.
    menu.menu()->actions().back()->trigger();
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(StatusMenuTest, ARebuildAfterALanguageChangeIsInTheNewLanguage)
{
    StatusMenu menu({}, managed("{}"));
    menu.buildMenu();
    QPointer<QMenu> old = menu.menu();
    zevrin::L10n::setChoice(zevrin::Language::de);
    menu.buildMenu();
    EXPECT_EQ(menu.menu()->actions().front()->text(),
              zevrin::L10n::text(QStringLiteral("Drawing mode")));
    // The comparison above would also hold if both sides had stayed English; this one proves that
    // the text really changed.
    EXPECT_NE(menu.menu()->actions().front()->text(), QStringLiteral("Drawing mode"));
    // The choice is static state that outlives this test, and other tests compare English titles.
    // The checks above are EXPECTs, so this reset runs even when they fail.
    zevrin::L10n::setChoice(std::nullopt);
    zevrin::L10n::resetForTesting();
    // The old menu goes once the event that rebuilt it is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No event loop runs here, so the deferred deletion has to be sent by hand before the guarded
    // pointer can turn null.
    EXPECT_TRUE(old.isNull());
}

TEST(StatusMenu, TheIconShowsOnLightAndDarkPanels)
{
    const QImage image = StatusMenu::icon().pixmap(22, 22).toImage();
    ASSERT_FALSE(image.isNull());
    // Some pixels are dark (the outline, seen on a light panel) and some are bright (the
    // colours, seen on a dark one).
    int dark = 0, bright = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Mostly transparent pixels take their look from the panel behind, so they count
            // neither as outline nor as colour.
            if (c.alpha() < 160)
                continue;
            // Lightness runs from 0 to 255. A middle tone such as 100 adds to neither count, as it
            // would prove nothing for either panel.
            if (c.lightness() < 70)
                ++dark;
            if (c.lightness() > 150)
                ++bright;
        }
    }
    EXPECT_GT(dark, 5);
    EXPECT_GT(bright, 5);
}

TEST_F(StatusMenuTest, TheIconWaitsForATrayThatIsNotThereYet)
{
    // No tray host here: the icon is made and shown all the same, for a tray that starts later,
    // and the answer says that the toolbar must stay the way in meanwhile.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    StatusMenu menu({}, managed("{}"));
    menu.buildMenu();
    EXPECT_FALSE(menu.showIcon());
    ASSERT_NE(menu.trayIcon(), nullptr);
    // This tells that the icon was asked to show, not that a panel displays it: no tray is
    // available here.
    EXPECT_TRUE(menu.trayIcon()->isVisible());
    EXPECT_EQ(menu.trayIcon()->contextMenu(), menu.menu());
}
