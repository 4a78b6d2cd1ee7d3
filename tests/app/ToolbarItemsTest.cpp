/*
 * Checks the table of toolbar items and the list of pinned ids kept in the settings. An item is
 * looked up by id, and its help text comes in the language chosen at the time of the lookup, so a
 * test that switches the language has to put the choice back. The pinned list goes through a
 * settings store on a temporary file: a value of the wrong shape gives way to the defaults, while
 * a well-formed list is filtered by the known ids.
 */
#include "Toolbar/ToolbarItems.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Settings/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

QStringList ids(const std::vector<ToolbarItemSpec>& specs)
{
    QStringList out;
    for (const auto& s : specs)
        out << s.id;
    return out;
}

// Members are built in this order and destroyed in reverse, so the folder exists for as long as
// the store whose path lies in it.
class ToolbarItemsStore : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    UserDefaults store{folder.filePath("settings.json"), Clock::system()};
};

} // namespace

TEST(ToolbarItems, TableOrderKindsAndTools)
{
    const auto all = ToolbarItems::all();
    ASSERT_EQ(all.size(), 25u);
    EXPECT_EQ(ids(all),
              QStringList({"pen",        "highlighter", "eraser",    "strokeeraser", "select",
                           "line",       "arrow",       "rectangle", "ellipse",      "text",
                           "laser",      "spotlight",   "magnifier", "board",        "step",
                           "fade",       "sticky",      "undo",      "redo",         "clear",
                           "screenshot", "record",      "hide",      "phone",        "copytext"}));
    // The kind places an item, it does not say what it does.
    const auto board = *ToolbarItems::find("board");
    EXPECT_EQ(board.kind, ToolbarItemSpec::Kind::tool);
    EXPECT_FALSE(board.tool);
    const auto copy = *ToolbarItems::find("copytext");
    EXPECT_EQ(copy.kind, ToolbarItemSpec::Kind::action);
    EXPECT_EQ(copy.tool, Tool::textGrab);
    EXPECT_EQ(ToolbarItems::find("strokeeraser")->tool, Tool::strokeEraser);
    // Ids are matched by exact case: the enumerator has a capital E, the id has none.
    EXPECT_FALSE(ToolbarItems::find("strokeEraser"));
    // Hover tips show the Linux key names.
    EXPECT_EQ(ToolbarItems::find("laser")->help, "Laser pointer (K, Ctrl+Alt+L)");
    for (const auto& spec : all)
        EXPECT_FALSE(spec.help.contains(QChar(u'⌘')) || spec.help.contains(QChar(u'⌥')))
            << spec.id.toStdString();
}

TEST(ToolbarItems, DefaultPinned)
{
    // The default order is not the table's: "sticky" comes last here but stands before "undo" in
    // the table.
    EXPECT_EQ(ToolbarItems::defaultPinned(),
              QStringList({"pen", "highlighter", "eraser", "arrow", "rectangle", "ellipse", "text",
                           "laser", "undo", "redo", "clear", "screenshot", "record", "sticky"}));
}

TEST_F(ToolbarItemsStore, ReadingTheStoredList)
{
    // Missing: the defaults.
    EXPECT_EQ(ToolbarItems::readPinned(store), ToolbarItems::defaultPinned());
    // Another type, or a list holding anything but texts: the defaults.
    store.setString("toolbarItems", "pen");
    EXPECT_EQ(ToolbarItems::readPinned(store), ToolbarItems::defaultPinned());
    store.setArray("toolbarItems", nlohmann::json::array({"pen", 3}));
    // One number spoils the whole list; "pen" is not rescued from it. An unknown text such as
    // "wand" below costs just its own entry.
    EXPECT_EQ(ToolbarItems::readPinned(store), ToolbarItems::defaultPinned());
    // Empty stays empty.
    store.setArray("toolbarItems", nlohmann::json::array());
    EXPECT_EQ(ToolbarItems::readPinned(store), QStringList());
    // Unknown ids are dropped, order kept, and the stored value is left as it was.
    store.setArray("toolbarItems", nlohmann::json::array({"laser", "wand", "pen"}));
    EXPECT_EQ(ToolbarItems::readPinned(store), QStringList({"laser", "pen"}));
    EXPECT_EQ(store.array("toolbarItems")->size(), 3u);

    ToolbarItems::writePinned({"undo", "pen"}, store);
    EXPECT_EQ(*store.array("toolbarItems"), nlohmann::json::array({"undo", "pen"}));
}

TEST(ToolbarItems, HelpFollowsTheLanguage)
{
    L10n::setChoice(Language::de);
    const QString german = ToolbarItems::find("laser")->help;
    L10n::setChoice(Language::en);
    // Fails if the German lookup falls back to the English text, which the comparison after it
    // would not notice.
    EXPECT_NE(german, ToolbarItems::find("laser")->help);
    EXPECT_EQ(german, L10n::text("Laser pointer (K, Ctrl+Alt+L)", Language::de));
    // The choice outlives the test, so leaving it at English would carry over into later ones.
    L10n::setChoice(std::nullopt);
}
