#pragma once
// The language menu of the status menu, the Settings window and the toolbar's drawer: "Same as
// system (…)", a separator, then every language by its own name. The item of the stored choice
// carries the check mark; picking an item sets `L10n::setChoice`. The menu shows the setting at
// the moment it was built and does not follow later changes.

#include "Foundation/Localization/Language.h"

#include <QObject>

#include <optional>

class QMenu;
class QWidget;

namespace zevrin {

class LanguageMenu
{
public:
    // A new menu owned by the caller (or by `parent`).
    static QMenu* make(QWidget* parent = nullptr);
    // The same menu as `make`.
    static QMenu* build(QWidget* parent = nullptr) { return make(parent); }

    // The target of one item: the language it chooses, nullopt for "Same as system". Owned by
    // its item, so it lives exactly as long as the item.
    class Pick : public QObject
    {
    public:
        Pick(std::optional<Language> language, QObject* parent);
        std::optional<Language> language() const { return language_; }
        void choose() const;

    private:
        std::optional<Language> language_;
    };
};

} // namespace zevrin
