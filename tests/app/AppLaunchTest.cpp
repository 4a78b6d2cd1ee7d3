#include "Shell/AppLaunch.h"

#include "Platform/Settings/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using zevrin::AppLaunch;
using zevrin::UserDefaults;

TEST(AppLaunch, ArgumentTable)
{
    struct Case
    {
        QStringList arguments;
        bool dock, noTour, testRun;
        QStringList files;
        QStringList edits = {};
    };
    const Case cases[] = {
        {{}, false, false, false, {}},
        {{"--dock"}, true, false, false, {}},
        // "--lang" alone neither marks a self-test run nor changes anything else.
        {{"--lang"}, false, false, false, {}},
        {{"--lang", "--dock"}, true, false, false, {}},
        // "--no-tour" begins with "--", so it marks a self-test run as well.
        {{"--no-tour"}, false, true, true, {}},
        {{"--self-test", "--dock"}, true, false, true, {}},
        {{"--dock", "--anything"}, true, false, true, {}},
        // Other arguments are files, made absolute against the working folder.
        {{"a.zevrin", "/abs/b.zevrin", "../c.txt"},
         false,
         false,
         false,
         {"/work/here/a.zevrin", "/abs/b.zevrin", "/work/c.txt"}},
        {{"-", "--dock", "x.zevrin"}, true, false, false, {"/work/here/-", "/work/here/x.zevrin"}},
        // "--edit" takes the next argument as a movie for the editor; it is no self-test flag.
        {{"--edit", "rec.mp4", "a.zevrin"},
         false,
         false,
         false,
         {"/work/here/a.zevrin"},
         {"/work/here/rec.mp4"}},
        {{"--edit", "--dock"}, true, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        const AppLaunch::Options o = AppLaunch::parse(c.arguments, "/work/here");
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(o.dock, c.dock);
        EXPECT_EQ(o.noTour, c.noTour);
        EXPECT_EQ(o.testRun, c.testRun);
        EXPECT_EQ(o.files, c.files);
        EXPECT_EQ(o.edits, c.edits);
    }
}

TEST(AppLaunch, ToolbarListMigrationTable)
{
    using nlohmann::json;
    struct Case
    {
        std::optional<json> stored; // none: the key is missing
        std::optional<json> expected;
    };
    const Case cases[] = {
        {json{"clear", "screenshot", "hide"},
         json{"clear", "screenshot", "record", "hide", "sticky"}},
        // Neither neighbour: both go to the end, record first.
        {json{"pen", "undo"}, json{"pen", "undo", "record", "sticky"}},
        // No "hide": sticky follows the first "screenshot" (after record was put there).
        {json{"screenshot", "pen", "screenshot"},
         json{"screenshot", "sticky", "record", "pen", "screenshot"}},
        // Both present: unchanged.
        {json{"sticky", "pen", "record"}, json{"sticky", "pen", "record"}},
        {json::array(), json{"record", "sticky"}},
        // Missing, or not a list of texts: left for the toolbar's default.
        {std::nullopt, std::nullopt},
        {json{"pen", 3}, json{"pen", 3}},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        UserDefaults store(folder.filePath("settings.json"), zevrin::Clock::system());
        store.clear();
        if (c.stored)
            store.setArray("toolbarItems", *c.stored);
        AppLaunch::migrateToolbarItems(store);
        SCOPED_TRACE(c.stored ? c.stored->dump() : "missing");
        EXPECT_EQ(store.array("toolbarItems"), c.expected);
        EXPECT_EQ(store.boolean("recordButtonAdded"), true);
        EXPECT_EQ(store.boolean("stickyButtonAdded"), true);

        // Once done, never again: a later list without the items stays as it is.
        store.setArray("toolbarItems", json{"pen"});
        AppLaunch::migrateToolbarItems(store);
        EXPECT_EQ(store.array("toolbarItems"), json{"pen"});
    }
}

TEST(AppLaunch, EachMigrationRunsOnItsOwnFlag)
{
    QTemporaryDir folder;
    UserDefaults store(folder.filePath("settings.json"), zevrin::Clock::system());
    store.setArray("toolbarItems", nlohmann::json{"screenshot", "hide"});
    store.setBool("recordButtonAdded", true);
    AppLaunch::migrateToolbarItems(store);
    EXPECT_EQ(store.array("toolbarItems"), (nlohmann::json{"screenshot", "hide", "sticky"}));
}
