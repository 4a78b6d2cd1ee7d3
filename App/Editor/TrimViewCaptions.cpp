// Making captions from the speech of the open recording: the caption job with its steps (the
// model check, the download question, the listening), its busy look and its end.
//
// The job replaces the caption track in one undo step and only when it succeeds; a failure
// shows why in a toast and leaves the captions as they were; a cancelled job ends silently,
// whatever its last step answered. The job's steps run on `CaptionJob`'s thread; everything
// here runs on the main thread.

#include "Editor/TrimView.h"

#include "Editor/EditorPreferences.h"

#include "Editor/CaptionJob.h"
#include "Editor/EditorInspector.h"
#include "Editor/ProgressRow.h"
#include "Editor/ZoomTrackView.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/Speech/Transcriber.h"

namespace zevrin {

namespace {

constexpr double madeSeconds = 4;
constexpr double failedSeconds = 6;

QString withName(const char* key, const QString& name)
{
    return L10n::text(QString::fromUtf8(key)).replace(QStringLiteral("%@"), name);
}

// The user's words for why a job failed.
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Transcriber::Error& e) {
        switch (e.failure()) {
        case Transcriber::Failure::language:
            return withName("Captions in %@ are not available on this computer.", e.language());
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
        return QString::fromStdString(e.what());
    } catch (...) {
    }
    return L10n::text("Try again.");
}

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

void TrimView::wireCaptions()
{
    QPointer<TrimView> self(this);
    onMakeCaptions = [self](const QString& language) {
        if (self)
            self->makeCaptions(language);
    };
    onStopCaptions = [self] {
        if (self)
            self->stopCaptions();
    };
    // Finding the installed models is a look at a few files.
    if (env_.transcriber)
        for (const Transcriber::Language& l : env_.transcriber->languages())
            captionLanguages.push_back({l.id, l.name});
}

void TrimView::makeCaptions(const QString& language)
{
    if (captionJob_ || file_.isEmpty() || export_ || !env_.transcriber)
        return;
    env_.settings->set(EditorPreferences::Keys::captionLanguage, language.toStdString());
    captionBusy(true, L10n::text("Listening to your recording…"));
    captionJob_ = std::make_unique<CaptionJob>(this);
    const std::shared_ptr<Transcriber> engine = env_.transcriber;
    auto needs = std::make_shared<bool>(false);
    QPointer<TrimView> self(this);
    captionJob_->run(
        [engine, language, needs](const std::atomic<bool>&) {
            *needs = engine->needsDownload(language);
        },
        [self, needs, language](std::exception_ptr error) {
            if (!self)
                return;
            if (error || self->captionJob_->cancelled() || !*needs) {
                if (error || self->captionJob_->cancelled())
                    self->captionJobEnded(error);
                else
                    self->captionStep(false, language);
                return;
            }
            BrandDialog::Question question;
            question.heading = L10n::text("Download the speech model?");
            question.text = withName(
                "To make captions in %@, the system first downloads the built-in speech "
                "engine's model for it (once). It stays on this computer, and the speech in "
                "your videos never leaves it.",
                Transcriber::displayName(language));
            question.buttons = BrandDialog::Buttons::yesNo;
            question.yes = L10n::text("Download");
            question.no = L10n::text("Not now");
            question.symbol = QStringLiteral("captions.bubble");
            self->env_.ask(question, [self, language](bool download) {
                if (!self || !self->captionJob_)
                    return;
                if (self->captionJob_->cancelled()) {
                    self->captionJobEnded(nullptr);
                    return;
                }
                if (!download) {
                    // No failure: nothing changes and nothing is said.
                    self->captionJob_.reset();
                    self->listening_ = false;
                    self->captionBusy(false, QString());
                    return;
                }
                self->captionStep(true, language);
            });
        });
}

void TrimView::captionStep(bool download, const QString& language)
{
    const std::shared_ptr<Transcriber> engine = env_.transcriber;
    QPointer<TrimView> self(this);
    const auto show = [self](double value) {
        if (!self || !self->captionJob_)
            return;
        self->progressRow()->value = value;
        self->progressRow()->update();
    };
    if (download) {
        captionBusy(true, L10n::text("Downloading the speech model…"));
        captionJob_->run(
            [engine, language, progress = captionJob_->progress(show)](
                const std::atomic<bool>& cancel) { engine->download(language, progress, cancel); },
            [self, language](std::exception_ptr error) {
                if (!self)
                    return;
                if (error || self->captionJob_->cancelled())
                    self->captionJobEnded(error);
                else
                    self->captionStep(false, language);
            });
        return;
    }
    captionBusy(true, L10n::text("Listening to your recording…"));
    auto heard = std::make_shared<std::vector<CaptionWord>>();
    captionJob_->run(
        [engine, file = file_, language, heard,
         progress = captionJob_->progress(show)](const std::atomic<bool>& cancel) {
            *heard = engine->words(file, language, progress, cancel);
        },
        [self, heard](std::exception_ptr error) {
            if (!self)
                return;
            if (error || self->captionJob_->cancelled())
                self->captionJobEnded(error);
            else
                self->captionsHeard(std::move(*heard));
        });
}

void TrimView::captionsHeard(std::vector<CaptionWord> words)
{
    doc_.setCaptions(Captions::group(words));
    env_.toast(EditorInspector::fill(L10n::text("%d captions made"),
                                     {QString::number(state_.captions.size())}),
               L10n::text("Click one to fix its words."), QStringLiteral("captions.bubble"),
               madeSeconds);
    captionJobEnded(nullptr);
}

void TrimView::captionJobEnded(std::exception_ptr error)
{
    const bool cancelled = captionJob_ && captionJob_->cancelled();
    if (error && !cancelled && !isCancellation(error))
        env_.toast(L10n::text("Couldn't make captions"), failureText(error),
                   QStringLiteral("exclamationmark.triangle"), failedSeconds);
    captionJob_.reset();
    captionBusy(false, QString());
}

void TrimView::stopCaptions()
{
    if (captionJob_)
        captionJob_->cancel();
}

void TrimView::captionBusy(bool busy, const QString& text)
{
    listening_ = busy;
    ProgressRow* row = progressRow();
    row->label = busy ? text : QString();
    row->setVisible(busy);
    row->value = 0;
    row->update();
    captionView_->emptyHint =
        busy ? text
             : EditorInspector::text("Double-click here to make captions from your voice (C)");
    captionView_->update();
    refreshSaveButton();
    updateTracks();
}

} // namespace zevrin
