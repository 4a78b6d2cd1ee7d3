/*
 * Turns a recording's speech into captions as a chain of steps on one CaptionJob: `make()` asks
 * the engine whether a model is needed, the user agrees to the download or not, `step(true)`
 * downloads and `step(false)` listens. Each step's end comes back on the main thread and either
 * starts the next step or goes to `ended()`, which drops the job and clears the busy state. `job_`
 * marks a job as running, also between steps, and its cancel flag carries over from one step to
 * the next. Callbacks hold the controller through a QPointer and give up when it is gone.
 */
#include "Editor/CaptionController.h"

#include "Editor/CaptionJob.h"
#include "Editor/EditorInspector.h"
#include "Editor/EditorPreferences.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/Speech/Transcriber.h"

#include <QPointer>

namespace zevrin {

namespace {

constexpr double madeSeconds = 4;
constexpr double failedSeconds = 6;

// The user's words for why a job failed.
QString failureText(std::exception_ptr error)
{
    // An exception_ptr can't be looked into, so it is thrown again and sorted by the catch
    // clauses, the most specific first. `error` must not be null here or in `isCancellation()`;
    // `ended()` tests that before calling either.
    try {
        std::rethrow_exception(error);
    } catch (const Transcriber::Error& e) {
        // A failure without a case leaves the switch and gets the general text at the end.
        switch (e.failure()) {
        case Transcriber::Failure::language:
            return L10n::filled("Captions in %@ are not available on this computer.", e.language());
        case Transcriber::Failure::noSound:
            return L10n::text("This video has no sound to make captions from.");
        case Transcriber::Failure::denied:
            return L10n::text(
                "Zevrin needs the Speech Recognition permission. Turn on Zevrin in System "
                "Settings › Privacy & Security › Speech Recognition, then try again.");
        case Transcriber::Failure::noWords:
            return L10n::text("No speech was found in this video.");
        }
    } catch (const std::exception& e) {
        // Other standard exceptions show their own message as it is, without going through L10n.
        return QString::fromStdString(e.what());
    } catch (...) {
    }
    return L10n::text("Try again.");
}

// A cancelled step may end by throwing MediaCancelled; this lets `ended()` keep quiet about it
// even when the job's own flag is not set.
bool isCancellation(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MediaCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

CaptionController::CaptionController(Environment environment, Hooks hooks, QObject* parent)
    : QObject(parent), env_(std::move(environment)), hooks_(std::move(hooks))
{
}

// Defined here because the header only declares CaptionJob, and the unique_ptr needs the whole
// type to delete it.
CaptionController::~CaptionController() = default;

void CaptionController::wire()
{
    // The list is appended to, so a second call would offer each language twice.
    if (env_.transcriber)
        for (const Transcriber::Language& l : env_.transcriber->languages())
            languages_.push_back({l.id, l.name});
}

void CaptionController::make(const QString& file, const QString& language)
{
    // `job_` is also set while the download question is open, so a request made then is dropped
    // too.
    if (job_ || !env_.transcriber)
        return;
    // Stored before anything can go wrong, so the choice is kept even when the job fails or the
    // download is declined.
    env_.settings->set(EditorPreferences::Keys::captionLanguage, language.toStdString());
    file_ = file;
    setBusy(true, L10n::text("Listening to your recording…"));
    job_ = std::make_unique<CaptionJob>(this);
    // The work runs on the job's thread, so it gets its own share of the engine and never touches
    // the controller.
    const std::shared_ptr<Transcriber> engine = env_.transcriber;
    // Written on the job's thread and read in the end callback. That callback is posted only after
    // the work has returned, so the flag needs no lock.
    auto needs = std::make_shared<bool>(false);
    QPointer<CaptionController> self(this);
    job_->run([engine, language,
               needs](const std::atomic<bool>&) { *needs = engine->needsDownload(language); },
              [self, needs, language](std::exception_ptr error) {
                  if (!self)
                      return;
                  // The flag is tested besides the error because a step can finish normally after
                  // `stop()`. Only a clean end that needs a model goes on to the question.
                  if (error || self->job_->cancelled() || !*needs) {
                      if (error || self->job_->cancelled())
                          self->ended(error);
                      else
                          self->step(false, language);
                      return;
                  }
                  BrandDialog::Question question;
                  question.heading = L10n::text("Download the speech model?");
                  question.text = L10n::filled(
                      "To make captions in %@, the system first downloads the built-in speech "
                      "engine's model for it (once). It stays on this computer, and the speech in "
                      "your videos never leaves it.",
                      Transcriber::displayName(language));
                  question.buttons = BrandDialog::Buttons::yesNo;
                  question.yes = L10n::text("Download");
                  question.no = L10n::text("Not now");
                  question.symbol = QStringLiteral("captions.bubble");
                  self->env_.ask(question, [self, language](bool download) {
                      if (!self || !self->job_)
                          return;
                      // No step runs while the question is open, so `stop()` has only set the
                      // flag; the job ends here, whichever answer was given.
                      if (self->job_->cancelled()) {
                          self->ended(nullptr);
                          return;
                      }
                      if (!download) {
                          // No failure: nothing changes and nothing is said.
                          self->job_.reset();
                          self->setBusy(false, QString());
                          return;
                      }
                      self->step(true, language);
                  });
              });
}

void CaptionController::step(bool download, const QString& language)
{
    const std::shared_ptr<Transcriber> engine = env_.transcriber;
    QPointer<CaptionController> self(this);
    // Progress values are queued to the main thread, so one may arrive after `job_` was dropped;
    // it is then ignored.
    const auto show = [self](double value) {
        if (self && self->job_)
            self->hooks_.progress(value);
    };
    if (download) {
        setBusy(true, L10n::text("Downloading the speech model…"));
        // The same job runs the next step, so a `stop()` during the download is still seen by the
        // listening that would follow.
        job_->run(
            [engine, language, progress = job_->progress(show)](const std::atomic<bool>& cancel) {
                engine->download(language, progress, cancel);
            },
            [self, language](std::exception_ptr error) {
                if (!self)
                    return;
                if (error || self->job_->cancelled())
                    self->ended(error);
                else
                    self->step(false, language);
            });
        return;
    }
    setBusy(true, L10n::text("Listening to your recording…"));
    // Handed from the job's thread to the end callback in the same way as `needs` in `make()`:
    // filled first, read only after the work has returned.
    auto heard = std::make_shared<std::vector<CaptionWord>>();
    job_->run(
        [engine, file = file_, language, heard,
         progress = job_->progress(show)](const std::atomic<bool>& cancel) {
            *heard = engine->words(file, language, progress, cancel);
        },
        [self, heard](std::exception_ptr error) {
            if (!self)
                return;
            if (error || self->job_->cancelled())
                self->ended(error);
            else
                self->heard(std::move(*heard));
        });
}

void CaptionController::heard(std::vector<CaptionWord> words)
{
    // The count in the toast is the hook's answer, not the number of groups passed to it.
    const std::size_t made = hooks_.heard(Captions::group(words));
    env_.toast(EditorInspector::fill(L10n::text("%d captions made"), {QString::number(made)}),
               L10n::text("Click one to fix its words."), QStringLiteral("captions.bubble"),
               madeSeconds);
    ended(nullptr);
}

void CaptionController::ended(std::exception_ptr error)
{
    // Read before the reset below, because the flag lives in the job.
    const bool cancelled = job_ && job_->cancelled();
    if (error && !cancelled && !isCancellation(error))
        env_.toast(L10n::text("Couldn't make captions"), failureText(error),
                   QStringLiteral("exclamationmark.triangle"), failedSeconds);
    // The job goes before the hook hears of it, so `running()` is already false when the editor
    // stops looking busy.
    job_.reset();
    setBusy(false, QString());
}

void CaptionController::stop()
{
    // Only asks for the end: `job_` stays, and with it the busy state, until the current step's
    // end or the user's answer arrives.
    if (job_)
        job_->cancel();
}

void CaptionController::setBusy(bool busy, const QString& text)
{
    busy_ = busy;
    // This hook may be left empty; `progress` and `heard` are called without a test and must be
    // set.
    if (hooks_.busy)
        hooks_.busy(busy, text);
}

} // namespace zevrin
