/*
 * Builds a menu of checkable items, each paired with a `Pick` that remembers its language.
 * Triggering an item runs its pick, which hands the language to `L10n::setChoice`.
 */
#include "Foundation/Localization/LanguageMenu.h"

#include "Foundation/Localization/L10n.h"

#include <QAction>
#include <QMenu>

namespace zevrin {

LanguageMenu::Pick::Pick(std::optional<Language> language, QObject* parent)
    : QObject(parent), language_(language)
{
}

void LanguageMenu::Pick::choose() const
{
    L10n::setChoice(language_);
}

namespace {

QAction* addItem(QMenu* menu, const QString& title, std::optional<Language> language, bool checked)
{
    auto* action = menu->addAction(title);
    action->setCheckable(true);
    // Setting the check mark emits `toggled`, not `triggered`, so building the menu never stores a
    // choice.
    action->setChecked(checked);
    auto* pick = new LanguageMenu::Pick(language, action);
    action->setData(QVariant::fromValue(static_cast<QObject*>(pick)));
    QObject::connect(action, &QAction::triggered, pick, [pick] { pick->choose(); });
    return action;
}

} // namespace

QMenu* LanguageMenu::make(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const std::optional<Language> stored = L10n::choice();
    addItem(menu,
            L10n::text(QStringLiteral("Same as system")) + QStringLiteral(" (") +
                ownName(L10n::desktopLanguage()) + QLatin1Char(')'),
            std::nullopt, !stored.has_value());
    menu->addSeparator();
    // A missing choice equals no language, so these items stay unchecked exactly when "Same as
    // system" is checked.
    for (Language language : allLanguages)
        addItem(menu, ownName(language), language, stored == language);
    return menu;
}

} // namespace zevrin
