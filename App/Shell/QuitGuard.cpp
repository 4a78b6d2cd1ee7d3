#include "Shell/QuitGuard.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/DialogCard.h"
#include "Platform/Runtime/Log.h"

#include <QPointer>

namespace zevrin {

QuitGuard::QuitGuard(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

bool QuitGuard::askInDialog()
{
    return BrandDialog::run(
        L10n::text(QStringLiteral("Quit and stop saving? The part saved so far is deleted.")),
        L10n::text(QStringLiteral("A video is still saving")), BrandDialog::Buttons::yesNo,
        L10n::text(QStringLiteral("Quit")), L10n::text(QStringLiteral("Keep saving")),
        QStringLiteral("film"));
}

QuitGuard::Answer QuitGuard::shouldTerminate()
{
    if (finishingForQuit_)
        return Answer::terminateLater;

    std::vector<std::function<void()>> saving;
    if (hooks_.savingEditors)
        saving = hooks_.savingEditors();
    if (!saving.empty()) {
        if (hooks_.drawModeOff)
            hooks_.drawModeOff();
        const bool quit = hooks_.askQuitWhileSaving ? hooks_.askQuitWhileSaving() : askInDialog();
        if (!quit)
            return Answer::terminateCancel;
        for (const std::function<void()>& cancel : saving)
            cancel();
    }

    if (hooks_.recordingInProgress && hooks_.recordingInProgress() &&
        hooks_.finishRecorderForQuit) {
        finishingForQuit_ = true;
        Log::debug("app: quit waits for the recording to be saved");
        QPointer<QuitGuard> self(this);
        auto terminate = hooks_.terminate;
        hooks_.finishRecorderForQuit([self, terminate] {
            if (self)
                self->finishingForQuit_ = false;
            // The pending quit goes ahead even when the guard is gone.
            if (terminate)
                terminate();
        });
        return Answer::terminateLater;
    }
    return Answer::terminateNow;
}

void QuitGuard::requestQuit()
{
    if (shouldTerminate() == Answer::terminateNow && hooks_.terminate)
        hooks_.terminate();
}

} // namespace zevrin
