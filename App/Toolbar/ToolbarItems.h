#pragma once
// The toolbar's items: every drawing tool, toggle and command the user can keep on the toolbar
// ("pinned") or leave in the "More tools" drawer. The table's order is the drawer's order; the
// pinned list (ids in toolbar order) is stored under "toolbarItems".
//
// An item's kind says in which block of the toolbar a pinned item sits, not what it does: the
// board, fade and sticky toggles sit with the tools, and "copytext" with the actions although
// it names the text-grab tool. Item ids and tool names are separate vocabularies
// ("strokeeraser" selects Tool::strokeEraser).

#include "Core/Ink/Tool.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zevrin {

class UserDefaults;

struct ToolbarItemSpec
{
    enum class Kind { tool, action };

    QString id;
    Kind kind = Kind::tool;
    QString symbol;
    // Shown as the hover tip and the accessibility label, in the current language.
    QString help;
    std::optional<Tool> tool;

    bool operator==(const ToolbarItemSpec&) const = default;
};

namespace ToolbarItems {

// All 25 items in table order, the help texts translated now: built anew on every call so
// that they follow the language.
std::vector<ToolbarItemSpec> all();
// The row with that id, if any.
std::optional<ToolbarItemSpec> find(const QString& id);
// The 14 items pinned when nothing is stored.
QStringList defaultPinned();

// The stored pinned list, without ids that name no item (those stay stored until the next
// change rewrites the list); the default list when the key is missing or holds anything but a
// list of texts. An empty stored list stays empty.
QStringList readPinned(const UserDefaults& store);
void writePinned(const QStringList& pinned, UserDefaults& store);

} // namespace ToolbarItems

} // namespace zevrin
