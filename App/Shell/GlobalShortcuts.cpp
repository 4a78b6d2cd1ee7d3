#include "Shell/GlobalShortcuts.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/Hotkeys.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Log.h"

#include <QStringList>

namespace zevrin {

const std::vector<GlobalShortcuts::Row>& GlobalShortcuts::rows()
{
    static const std::vector<Row> table = {{1, 'd'}, {2, 'c'}, {3, 's'}, {4, 'h'}, {5, 't'},
                                           {6, 'z'}, {7, 'l'}, {8, 'o'}, {9, 'r'}};
    return table;
}

GlobalShortcuts::GlobalShortcuts(OverlayManager& overlay, QObject* parent)
    : QObject(parent), overlay_(overlay)
{
}

GlobalShortcuts::~GlobalShortcuts()
{
    if (registered_)
        HotkeyCenter::shared().unregisterAll();
}

void GlobalShortcuts::registerHotkeys()
{
    registered_ = true;
    QStringList failed;
    for (const Row& row : rows()) {
        const std::uint32_t id = row.id;
        const char letter = row.letter;
        const bool ok = HotkeyCenter::shared().registerControlOption(
            static_cast<std::uint32_t>(letter), id, [this, id, letter] {
                Log::debug(std::string("hotkey Ctrl+Alt+") + char(letter - 'a' + 'A'));
                run(id);
            });
        if (!ok)
            failed << QStringLiteral("Ctrl+Alt+") + QChar(letter).toUpper();
    }
    if (failed.isEmpty())
        return;
    Log::error("shortcuts taken by another app: " +
               failed.join(QStringLiteral(", ")).toStdString());
    const QString detail =
        L10n::text(QStringLiteral("%@ won't work in Zevrin. Quit the other app or change its "
                                  "shortcuts, then restart Zevrin."))
            .replace(QStringLiteral("%@"), failed.join(QStringLiteral("  ")));
    Clock::system().after(2, this, [detail] {
        Toast::shared().show(L10n::text(QStringLiteral("These shortcuts are used by another app")),
                             detail, QStringLiteral("keyboard"), 8);
    });
}

void GlobalShortcuts::run(std::uint32_t id)
{
    switch (id) {
    case 1:
        overlay_.setDrawMode(!overlay_.drawMode());
        break;
    case 2:
        overlay_.clear();
        break;
    case 3:
        overlay_.takeScreenshot();
        break;
    case 4:
        overlay_.setInkHidden(!overlay_.inkHidden());
        break;
    case 6:
        overlay_.undo();
        break;
    case 7:
        if (overlay_.drawMode() && overlay_.tool() == Tool::laser)
            overlay_.setDrawMode(false);
        else
            overlay_.setTool(Tool::laser);
        break;
    case 8:
        overlay_.startTextGrab();
        break;
    default:
        // The toolbar (5) and the recorder (9) are not part of this build yet.
        Log::debug("hotkey " + std::to_string(id) + ": nothing to show yet");
        break;
    }
}

} // namespace zevrin
