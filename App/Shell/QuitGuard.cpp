/*
 * Decides whether a quit may happen now, must wait or is called off, looking first at saves still
 * running and then at a recording. `requestQuit` acts on the answer of `shouldTerminate` only when
 * it is to end now; for a later end, the closures given to the question and to the recorder call
 * the `terminate` hook themselves. Two flags keep a repeated request from starting a second
 * question or a second wait.
 */
#include "Shell/QuitGuard.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/DialogCard.h"
#include "Platform/Runtime/Log.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace zevrin {

QuitGuard::QuitGuard(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

void QuitGuard::askInDialog(std::function<void(bool quit)> answer)
{
    BrandDialog::ask(
        {L10n::text(QStringLiteral("Quit and stop saving? The part saved so far is deleted.")),
         L10n::text(QStringLiteral("A video is still saving")), BrandDialog::Buttons::yesNo,
         L10n::text(QStringLiteral("Quit")), L10n::text(QStringLiteral("Keep saving")),
         QStringLiteral("film")},
        std::move(answer));
}

QuitGuard::Answer QuitGuard::shouldTerminate()
{
    if (finishingForQuit_ || asking_)
        return Answer::terminateLater;

    std::vector<std::function<void()>> saving;
    if (hooks_.savingEditors)
        saving = hooks_.savingEditors();
    if (saving.empty())
        return afterSaves();

    if (hooks_.drawModeOff)
        hooks_.drawModeOff();
    // An answer given at once is this request's answer; a later one acts by itself.
    struct Pending
    {
        bool waiting = true;
        std::optional<Answer> immediate;
    };
    // Shared because the answer closure may run after this call has returned. Answered true at
    // once with no recording, it leaves `terminateNow` for the return below; answered true later,
    // it calls `terminate` itself, so the caller and the closure never both end the process.
    auto pending = std::make_shared<Pending>();
    QPointer<QuitGuard> self(this);
    asking_ = true;
    auto answer = [self, pending, saving](bool quit) {
        if (!self)
            return;
        self->asking_ = false;
        Answer result = Answer::terminateCancel;
        if (quit) {
            // Cancels the editors that were saving when the question was asked; the list is not
            // fetched again.
            for (const std::function<void()>& cancel : saving)
                cancel();
            result = self->afterSaves();
        }
        if (pending->waiting)
            pending->immediate = result;
        else if (result == Answer::terminateNow && self->hooks_.terminate)
            self->hooks_.terminate();
    };
    if (hooks_.askQuitWhileSaving)
        hooks_.askQuitWhileSaving(answer);
    else
        askInDialog(answer);
    pending->waiting = false;
    return pending->immediate.value_or(Answer::terminateLater);
}

QuitGuard::Answer QuitGuard::afterSaves()
{
    if (hooks_.recordingInProgress && hooks_.recordingInProgress() &&
        hooks_.finishRecorderForQuit) {
        // Set before the hook is called, in case it calls back at once: the callback clears the
        // flag.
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
