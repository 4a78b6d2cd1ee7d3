#pragma once
// The row model of the Settings window. The window is driven by a table of sections, each with
// a list of rows; a row is one card with an icon, a title, optional key caps, a description and
// one control, and it carries its own behaviour as closures: a switch knows how to read and
// write its value, a button what to run, a chip row which chip is selected and what choosing
// one does. The window only lays rows out and calls these closures.
//
// Rows are built afresh every time a section is drawn, so every text, managed-key test and
// status is evaluated at that moment. Main thread only.

#include <QString>
#include <QStringList>

#include <functional>
#include <variant>
#include <vector>

namespace zevrin {

struct SettingsRow
{
    // A switch: `get` gives its state when the card is built, `set` takes the user's flip.
    struct Toggle
    {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };
    // A pill button; with `closeFirst` the Settings window hides before `run`.
    struct Button
    {
        QString title;
        bool primary = false;
        bool closeFirst = false;
        std::function<void()> run;
    };
    // A row of chips (labels already translated); `get` the selected index, `set` the choice.
    struct Chips
    {
        QStringList labels;
        std::function<int()> get;
        std::function<void(int)> set;
    };
    // No control: the card only informs.
    struct Note
    {
    };
    using Control = std::variant<Toggle, Button, Chips, Note>;

    QString icon;     // symbol name drawn in the card's badge
    QString title;    // translated
    QString desc;     // translated; may be empty
    QStringList keys; // key-cap labels, never translated
    Control control = Note{};
};

struct SettingsSection
{
    QString icon;     // symbol name drawn in the sidebar
    QString name;     // sidebar label and header, translated
    QString subtitle; // line under the header, translated
    std::function<std::vector<SettingsRow>()> rows;
};

} // namespace zevrin
