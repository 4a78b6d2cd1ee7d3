/*
 * A fixed table ties letters to ids, and each id travels from the hot-key callback through
 * `pressed` to `run`, which turns it into an overlay call or a hook. Hold-to-draw is wired
 * separately but meets the chords in two places: the overlay's draw mode with its temporary flag,
 * and the detector in the hooks, which chords cancel. Shortcuts that fail to register are
 * collected first, so the user gets one message naming them together.
 */
#include "Shell/GlobalShortcuts.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Foundation/Preferences.h"
#include "Input/Hotkeys.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Log.h"

#include <QPointer>
#include <QStringList>

namespace zevrin {

const std::vector<GlobalShortcuts::Row>& GlobalShortcuts::rows()
{
    // The ids are the case labels in `run`, so the two must change together. Letters must be
    // lowercase ASCII, because the log line capitalises by arithmetic.
    static const std::vector<Row> table = {{1, 'd'}, {2, 'c'}, {3, 's'}, {4, 'h'}, {5, 't'},
                                           {6, 'z'}, {7, 'l'}, {8, 'o'}, {9, 'r'}};
    return table;
}

GlobalShortcuts::GlobalShortcuts(OverlayManager& overlay, QObject* parent)
    : GlobalShortcuts(overlay, Hooks{}, parent)
{
}

GlobalShortcuts::GlobalShortcuts(OverlayManager& overlay, Hooks hooks, QObject* parent)
    : QObject(parent), overlay_(overlay), hooks_(std::move(hooks))
{
}

GlobalShortcuts::~GlobalShortcuts()
{
    if (registered_)
        HotkeyCenter::shared().unregisterAll();
}

void GlobalShortcuts::registerHotkeys()
{
    // Set before the loop and kept even when some rows fail: the callbacks capture `this`, so the
    // destructor must unregister those that succeeded.
    registered_ = true;
    QStringList failed;
    for (const Row& row : rows()) {
        const std::uint32_t id = row.id;
        const char letter = row.letter;
        const bool ok = HotkeyCenter::shared().registerControlOption(
            static_cast<std::uint32_t>(letter), id, [this, id, letter] {
                Log::debug(std::string("hotkey Ctrl+Alt+") + char(letter - 'a' + 'A'));
                pressed(id);
            });
        if (!ok)
            failed << QStringLiteral("Ctrl+Alt+") + QChar(letter).toUpper();
    }
    if (failed.isEmpty())
        return;
    Log::error("shortcuts taken by another app: " +
               failed.join(QStringLiteral(", ")).toStdString());
    // The placeholder is filled after translation, so the lookup key stays the same whichever
    // shortcuts failed.
    const QString detail =
        L10n::text(QStringLiteral("%@ won't work in Zevrin. Quit the other app or change its "
                                  "shortcuts, then restart Zevrin."))
            .replace(QStringLiteral("%@"), failed.join(QStringLiteral("  ")));
    const AppServices services = overlay_.services();
    services.clock.after(2, this, [&toast = services.toast, detail] {
        toast.show(L10n::text(QStringLiteral("These shortcuts are used by another app")), detail,
                   QStringLiteral("keyboard"), 8);
    });
}

void GlobalShortcuts::wireHoldToDraw(ModifierHold& hold, OverlayManager& overlay)
{
    // The detector hands all three over to the main thread.
    QPointer<OverlayManager> o(&overlay);
    hold.canBegin = [o] {
        return o && Preferences::holdToDraw(o->services().settings) && !o->drawMode();
    };
    // Draw mode is tested again here: marking a mode that is already on as temporary would let the
    // release of the keys end it.
    hold.onBegin = [o] {
        if (!o || o->drawMode())
            return;
        o->setDrawMode(true);
        o->setTemporary(true);
    };
    hold.onEnd = [o] {
        if (o && o->temporary())
            o->setDrawMode(false);
    };
}

void GlobalShortcuts::pressed(std::uint32_t id)
{
    // The Ctrl+Alt held for this chord must not start hold-to-draw afterwards.
    if (hooks_.hold != nullptr)
        hooks_.hold->cancel(ModifierHold::Cancel::waiting);
    run(id);
}

void GlobalShortcuts::run(std::uint32_t id)
{
    switch (id) {
    case 1:
        // For example, Ctrl+Alt held starts temporary drawing, and D then clears the flag; a
        // second D takes the other branch and turns drawing off. `pressed` has cancelled only a
        // waiting hold, so a running one needs the wider cancel here.
        if (overlay_.temporary() && overlay_.drawMode()) {
            // Drawing because Ctrl+Alt is held: keep it on after the keys are let go.
            if (hooks_.hold != nullptr)
                hooks_.hold->cancel(ModifierHold::Cancel::alsoRunning);
            overlay_.setTemporary(false);
        } else {
            overlay_.setDrawMode(!overlay_.drawMode());
        }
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
    // Ends draw mode only when the laser is the tool in use. With another tool, or with draw mode
    // off, it selects the laser.
    case 7:
        if (overlay_.drawMode() && overlay_.tool() == Tool::laser)
            overlay_.setDrawMode(false);
        else
            overlay_.setTool(Tool::laser);
        break;
    case 5:
        if (hooks_.toggleToolbar)
            hooks_.toggleToolbar();
        break;
    case 8:
        overlay_.startTextGrab();
        break;
    case 9:
        if (hooks_.toggleRecorder)
            hooks_.toggleRecorder();
        break;
    default:
        break;
    }
}

} // namespace zevrin
