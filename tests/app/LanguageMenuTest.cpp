/*
 * Builds the language menu under a faked French desktop and compares its titles and check marks
 * with the expected rows. The first item follows the desktop, then come a separator and one item
 * per language under its own name. Triggering an item goes through to the stored setting, the
 * resolved language and the change notification, so each test holds a guard that clears that
 * shared state.
 */
#include "Foundation/Localization/LanguageMenu.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/SettingKeys.h"

#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

using namespace zevrin;

namespace {

// Clears the setting on entry too, so a value left by another test cannot override the desktop's
// French.
struct FrenchDesktop
{
    FrenchDesktop()
    {
        UserDefaults::standard().remove(SettingKeys::language);
        L10n::resetForTesting([] { return QStringList{"fr-FR"}; });
    }
    ~FrenchDesktop()
    {
        UserDefaults::standard().remove(SettingKeys::language);
        L10n::resetForTesting();
    }
};

struct Item
{
    QString title;
    bool checked;
    bool operator==(const Item&) const = default;
};

// Flattens the menu into comparable rows, with dashes standing for a separator.
std::vector<Item> items(QMenu& menu)
{
    std::vector<Item> out;
    for (QAction* action : menu.actions())
        out.push_back(
            {action->isSeparator() ? QStringLiteral("---") : action->text(), action->isChecked()});
    return out;
}

// An empty `checked` matches no language name, so only the first row can carry the mark.
std::vector<Item> expected(const QString& first, bool firstChecked, const QString& checked)
{
    std::vector<Item> out{{first, firstChecked}, {"---", false}};
    for (Language language : allLanguages)
        out.push_back({ownName(language), ownName(language) == checked});
    return out;
}

} // namespace

TEST(LanguageMenu, FollowingTheDesktopChecksSameAsSystem)
{
    FrenchDesktop desktop;
    std::unique_ptr<QMenu> menu(LanguageMenu::make());
    EXPECT_EQ(items(*menu), expected(QString::fromUtf8("Langue du système (Français)"), true, {}));
}

TEST(LanguageMenu, AChosenLanguageCarriesTheCheckMark)
{
    FrenchDesktop desktop;
    L10n::setChoice(Language::de);
    std::unique_ptr<QMenu> menu(LanguageMenu::build());
    // The words follow the chosen German, while the brackets still name the desktop's language.
    EXPECT_EQ(items(*menu), expected(QString::fromUtf8("Wie System (Français)"), false, "Deutsch"));
}

TEST(LanguageMenu, AStoredValueThatIsNoCodeFollowsTheDesktop)
{
    for (const char* stored : {"xx", "DE"}) {
        // Made anew in each round, so its destructor removes the stored value before the next one
        // is tried.
        FrenchDesktop desktop;
        UserDefaults::standard().set(SettingKeys::language, std::string(stored));
        std::unique_ptr<QMenu> menu(LanguageMenu::make());
        EXPECT_EQ(items(*menu),
                  expected(QString::fromUtf8("Langue du système (Français)"), true, {}))
            << stored;
    }
}

TEST(LanguageMenu, PickingAnItemStoresTheChoiceAndPosts)
{
    FrenchDesktop desktop;
    int posts = 0;
    QObject context;
    NotificationCenter::defaultCenter().observe(L10n::languageChangedNotification, &context,
                                                [&](const Notification&) { ++posts; });
    std::unique_ptr<QMenu> menu(LanguageMenu::make());
    const auto actions = menu->actions();

    // Index 7 is the sixth language, as the first item and the separator take 0 and 1.
    actions[7]->trigger(); // Italiano
    EXPECT_EQ(UserDefaults::standard().find(SettingKeys::language), "it");
    EXPECT_EQ(L10n::resolved(), Language::it);
    EXPECT_EQ(posts, 1);

    actions[0]->trigger(); // Same as system
    EXPECT_EQ(UserDefaults::standard().find(SettingKeys::language), std::nullopt);
    EXPECT_EQ(L10n::resolved(), Language::fr);
    EXPECT_EQ(posts, 2);
}
