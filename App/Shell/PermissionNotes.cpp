/*
 * Supplies the wording and the dialog for permission explanations. `install` registers a callback
 * that looks up the texts for a kind, translates them, asks the user and passes the answer back
 * through `done`.
 */
#include "Shell/PermissionNotes.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/DialogCard.h"

namespace zevrin::PermissionNotes {

// These strings are lookup keys, left untranslated here. Accessibility leaves the switch for the
// final return, which also serves as the fallback.
Texts texts(PermissionNote::Kind kind)
{
    switch (kind) {
    case PermissionNote::Kind::screenRecording:
        return {QStringLiteral("Allow Screen Recording for sticky ink"),
                QStringLiteral(
                    "Sticky ink looks at the windows you draw on, so your drawings can scroll and "
                    "move with them. For that, Zevrin needs the Screen Recording permission. "
                    "Nothing is recorded or saved. macOS asks next: turn Zevrin on in System "
                    "Settings › Privacy & Security › Screen & System Audio Recording."),
                QStringLiteral("pin")};
    case PermissionNote::Kind::accessibility:
        break;
    }
    return {QStringLiteral("Allow Accessibility for Zevrin"),
            QStringLiteral("To grab a drawing with a right-click while you use the mouse, and to "
                           "close the board with Esc from any app, Zevrin needs the "
                           "Accessibility permission. macOS asks next: turn Zevrin on in System "
                           "Settings › Privacy & Security › Accessibility."),
            QStringLiteral("hand.point.up.left")};
}

void install(const AppServices& services)
{
    PermissionNote::setServices(services.settings, services.clock);
    PermissionNote::setExplain([](PermissionNote::Kind kind, std::function<void(bool)> done) {
        // Translated at each request, not at installation, so the dialog uses the language current
        // then.
        const Texts t = texts(kind);
        // The dialog takes the body before the heading, the reverse of `Texts`; both are strings,
        // so a swap would still compile. The answer is inverted on its way back: proceeding calls
        // `done(false)`, declining `done(true)`.
        BrandDialog::ask({L10n::text(t.text), L10n::text(t.heading), BrandDialog::Buttons::yesNo,
                          L10n::text(QStringLiteral("Continue")),
                          L10n::text(QStringLiteral("Not now")), t.symbol},
                         [done = std::move(done)](bool proceed) { done(!proceed); });
    });
}

} // namespace zevrin::PermissionNotes
