// How a recording ends: stopped and saved with its side files, thrown away, ended by a failure
// or by the system, and the clean-up that every ending goes through before the state is idle.

#include "Recorder/RecorderController.h"

#include "Core/Recording/RecordingMath.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Settings/UserDefaults.h"
#include "Recorder/RecorderSettingKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <variant>

namespace zevrin {

namespace {

// Converts through the file system's own encoding; QFile::decodeName is the way back for paths
// that the engine returns.
std::filesystem::path fsPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Error is a variant, and get_if gives null for its other alternatives, so those count as not
// recovered. A true result also guarantees that std::get<Failure> on the same error cannot throw.
bool isRecovered(const RecordingEngine::Error& error)
{
    const auto* failure = std::get_if<RecordingEngine::Failure>(&error);
    return failure != nullptr && failure->kind() == RecordingEngine::Failure::Case::recovered;
}

} // namespace

// What the save of one recording carries from the stop to its end.
struct RecorderController::Saving
{
    RecordingTarget target;
    // When set, it replaces the saved card or the dialog at the end: whoever asked for the stop
    // takes over from there.
    std::function<void()> then;
    // Shown above the saved card, so only when there is no `then`.
    std::optional<QString> notice;
    QString clean;
    QString cam;
    // The failure that forced the stop; empty when the recording was ended on purpose. notSaved()
    // prefers it to the error of the stop itself.
    std::optional<Error> cause;
};

// Moves to finishing, lets the engine write the files, then goes on in saved() or notSaved(),
// which both end in cleanUp(). The call returns before the state is idle again, unless the engine
// completes at once.
void RecorderController::stop(std::function<void()> then, std::optional<QString> notice,
                              RecordingEngine::Mix mix, std::optional<Error> cause)
{
    // Nothing to stop, but `then` must still run: a quit may be waiting for it.
    if (state_ != State::recording || !engine_ || !target_) {
        if (then)
            then();
        return;
    }
    // Set before the engine is asked, so a second stop() or a discard() in the meantime meets its
    // state check and does not touch the engine again.
    setState(State::finishing);
    // The bar stays, dimmed and deaf, until the clean-up closes it.
    views_->barBusy();

    const QString final = services_.recordingsFolder + QLatin1Char('/') +
                          QString::fromStdString(RecordingMath::fileName(
                              parts_.date(), RecordingMath::Calendar::local()));
    // Takes a copy of the target, since cleanUp() resets target_ before the saved card needs it to
    // find its screen.
    Saving saving{*target_,
                  std::move(then),
                  std::move(notice),
                  parts_.pointer->cleanURL(final),
                  parts_.pointer->camURL(final),
                  std::move(cause)};
    // The completion holds this reference, so the engine stays alive while cleanUp() empties
    // engine_ from inside that same completion.
    const std::shared_ptr<RecordingEngine> engine = engine_;
    // Named before the call: the completion takes `saving` over.
    const std::filesystem::path clean = fsPath(saving.clean);
    const std::filesystem::path cam = fsPath(saving.cam);
    engine->stop(fsPath(final), clean, cam, mix,
                 [self = QPointer(this), engine, saving = std::move(saving)](
                     std::variant<std::filesystem::path, Error> result) mutable {
                     // The controller went away during the save: nothing is left to clean up or
                     // show, but the waiting caller is still told.
                     if (!self) {
                         if (saving.then)
                             saving.then();
                     } else if (const auto* file = std::get_if<std::filesystem::path>(&result)) {
                         self->saved(saving, *file);
                     } else {
                         self->notSaved(saving, std::get<Error>(result));
                     }
                     retireLater(std::move(engine));
                 });
}

// Writes the side files before cleanUp(), which resets pointerRan_; in the other order every side
// copy would be taken for an untracked one and removed.
void RecorderController::saved(const Saving& saving, const std::filesystem::path& file)
{
    const QString movie = QFile::decodeName(file.c_str());
    parts_.events->save(movie);
    // The side copies count only with their tracks, and the tracks are this recording's only
    // when the pointer recorder sampled it.
    if (!(pointerRan_ && parts_.pointer->save(movie)))
        QFile::remove(saving.clean);
    // The webcam movie may not exist, and then no camera track is written either. One that exists
    // is removed if its track could not be saved.
    if (QFile::exists(saving.cam) && !(pointerRan_ && parts_.pointer->saveCamera(movie)))
        QFile::remove(saving.cam);

    cleanUp(false, [self = QPointer(this), saving, movie] {
        Log::debug("recorder: saved " + QFileInfo(movie).fileName().toStdString());
        if (saving.then) {
            saving.then();
            return;
        }
        if (!self)
            return;
        // Without a screen for the target there is neither card nor notice; the movie is already
        // on disk.
        QScreen* screen = self->targetScreen(saving.target);
        if (screen == nullptr)
            return;
        self->views_->savedShow(movie, screen);
        if (saving.notice)
            self->showNotice(*saving.notice, movie, screen);
    });
}

// Splits failures in two. A recovered one leaves a movie under another name, so the clean-up keeps
// it and a dialog tells of it; any other discards the recording and shows the error.
void RecorderController::notSaved(const Saving& saving, const Error& error)
{
    if (isRecovered(error)) {
        // The copies carry the final name, which the movie did not get.
        QFile::remove(saving.clean);
        QFile::remove(saving.cam);
        QString text = RecordingEngine::describe(error);
        if (saving.cause) {
            // The movie stopped being written: the user learns why, and what is left and where.
            const std::filesystem::path& kept = std::get<RecordingEngine::Failure>(error).kept();
            // The three-argument arg() fills all the places in one pass, so a file name that
            // itself contains “%3” is not expanded again.
            text =
                L10n::text(QStringLiteral("The recording stopped because it could not be "
                                          "written (%1). What was recorded until then is "
                                          "kept as “%2” in %3."))
                    .arg(RecordingEngine::describe(*saving.cause),
                         QFile::decodeName(kept.filename().c_str()),
                         QDir::toNativeSeparators(QFile::decodeName(kept.parent_path().c_str())));
        }
        cleanUp(false, [self = QPointer(this), then = saving.then, text] {
            if (then)
                then();
            else if (self)
                self->dialog(text, L10n::text(QStringLiteral("Recording kept")),
                             QStringLiteral("exclamationmark.triangle"));
        });
        return;
    }
    // Nothing playable was left: the failure that ended the recording is the one to tell.
    cleanUp(true,
            [self = QPointer(this), then = saving.then, error = saving.cause.value_or(error)] {
                if (then)
                    then();
                else if (self)
                    self->show(error);
            });
}

// Raises the toast by the height of the card for the movie `above` plus a gap: with a card 80 high
// the offset is 80 + noticeGap, and the two do not overlap.
void RecorderController::showNotice(const QString& text, const QString& above, QScreen* on)
{
    const double cardHeight = views_->savedHeight(above);
    parts_.toast(Notice{L10n::text(QStringLiteral("Recording stopped")),
                        text,
                        QStringLiteral("stop.circle"),
                        noticeSeconds,
                        on,
                        cardHeight + noticeGap,
                        {}});
}

void RecorderController::discard()
{
    if (state_ != State::recording)
        return;
    // Leaves the recording state first, so a stop() that arrives while the engine discards does
    // nothing.
    setState(State::finishing);
    cleanUp(true, [self = QPointer(this)] {
        if (!self)
            return;
        if (QScreen* screen = self->screenUnderPointer())
            self->parts_.toast(Notice{L10n::text(QStringLiteral("Recording discarded")),
                                      std::nullopt,
                                      QStringLiteral("trash"),
                                      shortToastSeconds,
                                      screen,
                                      0,
                                      {}});
    });
}

// Does not check the state: the caller decides that nothing is worth keeping. The error is shown
// after the clean-up, when the state is idle.
void RecorderController::failed(const Error& error)
{
    setState(State::finishing);
    cleanUp(true, [self = QPointer(this), error] {
        if (self)
            self->show(error);
    });
}

// Goes through the ordinary stop with the error as its cause. If more write errors follow, they
// are logged, but stop() ignores them because the state is already finishing.
void RecorderController::writerFailed(const Error& error)
{
    Log::error("recorder: the movie can no longer be written, keeping what was recorded: " +
               RecordingEngine::describe(error).toStdString());
    // No sound mix: it would need room for a second copy, and the disk may be what failed.
    stop({}, std::nullopt, RecordingEngine::Mix::apart, error);
}

void RecorderController::show(const Error& error)
{
    const QString description = RecordingEngine::describe(error);
    Log::error("recorder: " + description.toStdString());
    dialog(description, L10n::text(QStringLiteral("Recording failed")),
           QStringLiteral("exclamationmark.triangle"));
}

// During the countdown there is nothing to save, so it counts as a failure. While recording, the
// movie is saved and the reason shown as a notice. In the other states the event is ignored.
void RecorderController::stoppedByMac(const Error& error)
{
    if (state_ == State::counting) {
        failed(error);
    } else if (state_ == State::recording) {
        Log::debug("recorder: stopped by the system, saving what was recorded");
        stop({}, stoppedByMacNotice(RecordingEngine::describe(error)),
             RecordingEngine::Mix::together);
    }
}

QString RecorderController::stoppedByMacNotice(const QString& description)
{
    // Ends the reason as a sentence before joining the texts: “Display removed” becomes “Display
    // removed. What was recorded is saved.”, while a reason that already ends in a stop, the
    // ideographic one included, is left alone.
    QString reason = description.trimmed();
    static const QString stops = QStringLiteral(".!?\u3002");
    if (!reason.isEmpty() && !stops.contains(reason.back()))
        reason += QLatin1Char('.');
    return L10n::text(QStringLiteral("%@ What was recorded is saved."))
        .replace(QStringLiteral("%@"), reason);
}

// Shared end of every path, also called when nothing was recorded, so each step has to cope with
// parts that never started. `discard` also drops the collected events and what the engine wrote.
// `then` runs last, with the state already idle.
void RecorderController::cleanUp(bool discard, std::function<void()> then)
{
    watchEscape(false);
    if (tick_)
        services_.clock.cancel(*tick_);
    // A handle left here would be cancelled again by the next clean-up.
    tick_.reset();
    parts_.events->stop();
    if (discard)
        parts_.events->clear();
    parts_.pointer->stop();
    parts_.pointer->setBubble({});
    pointerRan_ = false;
    parts_.webcam->stopFeeding();
    views_->countdownCancel();
    views_->barClose();
    parts_.webcam->close();
    parts_.prompter->close();
    // Moved to a local so the members are already empty while an asynchronous discard is still
    // under way.
    std::shared_ptr<RecordingEngine> engine = std::move(engine_);
    engine_.reset();
    target_.reset();

    // The presenter settings and the idle state come before `then`, which may therefore start
    // something new. It runs even if the controller has gone.
    auto finish = [self = QPointer(this), then = std::move(then)] {
        if (self) {
            self->restorePresenter();
            self->setState(State::idle);
        }
        if (then)
            then();
    };
    // The state stays finishing until the engine reports the discard done; the closure keeps the
    // engine alive until then. Without an engine, or when the movie is kept, the end follows at
    // once.
    if (discard && engine) {
        engine->discard([engine, finish = std::move(finish)]() mutable {
            finish();
            retireLater(std::move(engine));
        });
    } else {
        finish();
    }
}

void RecorderController::restorePresenter()
{
    if (!presenterBefore_)
        return;
    UserDefaults& settings = services_.settings;
    // Writes and applies only when a setting really differs from the one remembered.
    if (settings.get(RecorderSettingKeys::showClicks) != presenterBefore_->clicks ||
        settings.get(RecorderSettingKeys::showKeys) != presenterBefore_->keys) {
        settings.set(RecorderSettingKeys::showClicks, presenterBefore_->clicks);
        settings.set(RecorderSettingKeys::showKeys, presenterBefore_->keys);
        parts_.presenter->apply();
    }
    // Forgotten once restored, so a later clean-up does not overwrite what the user has chosen
    // since.
    presenterBefore_.reset();
}

// Calls `reply` once nothing is left to finish. A running recording is saved first, and since the
// reply is passed as `then`, no card or dialog appears.
void RecorderController::finishForQuit(std::function<void()> reply)
{
    switch (state_) {
    case State::recording:
        stop(std::move(reply), std::nullopt, RecordingEngine::Mix::together);
        return;
    // Another ending is under way with its own completion, so this one looks again later. Once the
    // state is idle, the next look takes the idle branch, whose clean-up has no engine to wait for
    // and replies at once.
    case State::finishing:
        // No context: the reply must come even when the controller has gone by then.
        services_.clock.after(quitPollSeconds, nullptr,
                              [self = QPointer(this), reply = std::move(reply)] {
                                  if (self)
                                      self->finishForQuit(reply);
                                  else if (reply)
                                      reply();
                              });
        return;
    case State::counting:
        setState(State::finishing);
        [[fallthrough]];
    case State::idle:
    case State::choosing:
        views_->countdownCancel();
        cleanUp(true, std::move(reply));
        return;
    }
}

void RecorderController::showSaved(const QString& path)
{
    if (QScreen* screen = screenUnderPointer())
        views_->savedShow(path, screen);
}

void RecorderController::dialog(const QString& text, const QString& heading, const QString& symbol)
{
    BrandDialog::Question question;
    question.text = text;
    question.heading = heading;
    question.buttons = BrandDialog::Buttons::ok;
    question.symbol = symbol;
    parts_.dialog(question);
}

} // namespace zevrin
