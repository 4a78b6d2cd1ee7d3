#include "Editor/EditorSession.h"

#include "Editor/EditorTools.h"
#include "Editor/MusicPreview.h"
#include "Editor/TrimStrip.h"
#include "Editor/TrimView.h"
#include "Editor/VideoBox.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/StoppableThread.h"

#include <QFile>

#include <cmath>

namespace zevrin {

namespace {

constexpr double tooShortSeconds = 1;

// The editor's close questions: yes closes, no keeps the window.
BrandDialog::Question closeQuestion(const char* text, const char* heading, const char* yes,
                                    const char* no)
{
    BrandDialog::Question question;
    question.text = EditorInspector::text(text);
    question.heading = EditorInspector::text(heading);
    question.buttons = BrandDialog::Buttons::yesNo;
    question.yes = EditorInspector::text(yes);
    question.no = EditorInspector::text(no);
    question.symbol = QStringLiteral("scissors");
    return question;
}

} // namespace

EditorSession::EditorSession(TrimView& view, EditorChrome& ui) : view_(view), ui_(ui) {}

EditorSession::~EditorSession() = default;

void EditorSession::load()
{
    RecordingLoader::Request request;
    request.recording = view_.recording_;
    request.clean = view_.rec_.pointerClean;
    request.camMovie = view_.rec_.camFile;
    // The slow reading runs on a thread of its own; its answer comes back through the event
    // loop and is dropped when the view has gone by then.
    QObject* context = &view_;
    loader_ = std::make_unique<StoppableThread>(
        "trim-load",
        [this, context, request](StoppableThread::Control& control) {
            RecordingLoader::Loaded loaded = RecordingLoader::load(request);
            if (control.stopRequested())
                return;
            Dispatch::main(context, [this, loaded = std::move(loaded)]() mutable {
                applyLoaded(std::move(loaded));
            });
        },
        [](const std::string& message) { Log::error("trim: loading failed: " + message); },
        context);
}

void EditorSession::join()
{
    loader_.reset();
}

void EditorSession::applyLoaded(RecordingLoader::Loaded loaded)
{
    TrimView& view = view_;
    if (view.stopped_)
        return;
    // The clean copy joined with the sound, or the recording with what it shows.
    if (view.rec_.pointerClean) {
        if (!loaded.cleanUsed) {
            view.env_.logError(loaded.fallback.toStdString());
            view.rec_.pointerTrack.reset();
            view.rec_.pointerClean.reset();
            view.rec_.camTrack.reset();
            view.rec_.camFile.reset();
        }
        view.asset_ = loaded.composition;
        view.rec_.camMovie = loaded.cam;
        ui_.tools_->leftOut = view.rec_.camMovie
                                  ? std::set<EditorTools::Tool>{}
                                  : std::set<EditorTools::Tool>{EditorTools::Tool::camera};
        ui_.tools_->update();
        view.player_ =
            std::make_unique<PreviewPlayer>(view.asset_, view.env_.sinks, *view.env_.clock);
        view.updateGeometry();
    }
    // The speech scan for the music's lowering.
    view.musicController_.scanSpeech(view.file_);
    QPointer<TrimView> self(&view);
    view.env_.soundCheck->works(&view, [self, this](bool ok) {
        if (self && !self->stopped_)
            afterSoundCheck(ok);
    });
}

void EditorSession::afterSoundCheck(bool ok)
{
    TrimView& view = view_;
    // Without a sound output the preview plays silent; the saved video keeps its sound.
    if (!ok && view.player_) {
        const auto& tracks = view.player_->composition().tracks();
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].kind == TrackKind::audio)
                view.player_->setTrackEnabled(i, false);
        view.rec_.silent = true;
        view.env_.toast(
            EditorInspector::text("Playing without sound"),
            EditorInspector::text("The computer's sound isn't answering right now. The saved video "
                                  "keeps its sound."),
            QStringLiteral("speaker.slash"), 6);
    }
    double length = view.asset_.duration();
    if (!std::isfinite(length))
        length = 0;
    // Frame rate and picture size of the first video track.
    if (const MediaTrack* track = view.asset_.firstVideo()) {
        if (track->nominalFrameRate > 0)
            view.rec_.fps = track->nominalFrameRate;
        const Size size = track->naturalSize;
        if (size.width > 0 && size.height > 0) {
            ui_.video_->aspect = size.width / size.height;
            ui_.video_->update();
            view.rec_.videoSize = QSizeF(size.width, size.height);
        }
    }
    view.makeStartingEdit(length);
    ui_.strip_->range = view.state_.range;
    ui_.strip_->update();
    ui_.strip_->loadThumbnails(view.asset_);
    view.preview_.start();
    if (view.state_.range.duration < tooShortSeconds)
        view.env_.toast(EditorInspector::text("This video is too short to edit"), std::nullopt,
                        QStringLiteral("scissors"), 4);
}

void EditorSession::askToClose(std::function<void(bool)> answer)
{
    TrimView& view = view_;
    if (!view.saving()) {
        if (!view.doc_.edited()) {
            answer(true);
            return;
        }
        view.preview_.pause();
        view.env_.ask(closeQuestion("Your changes to this video aren't saved yet. Close without "
                                    "saving them? The original stays as it is.",
                                    "Discard your edits?", "Discard", "Keep editing"),
                      std::move(answer));
        return;
    }
    const BrandDialog::Question question = closeQuestion(
        "The video is still being saved. Stop and close? The original stays as it is.",
        "Stop saving?", "Stop and close", "Keep saving");
    QPointer<TrimView> self(&view);
    view.env_.ask(question, [self, answer = std::move(answer)](bool stop) {
        if (stop && self)
            self->saveController_.cancel();
        answer(stop && self);
    });
}

void EditorSession::stop()
{
    TrimView& view = view_;
    view.stopped_ = true;
    view.preview_.pause();
    view.musicController_.stop();
    view.preview_.stopReports();
    // A running caption job ends silently.
    view.captionController_.stop();
    if (view.saving())
        view.saveController_.cancel();
    // The webcam drawer and reader: the preview's store lets go of the drawer, and the reader
    // closes now rather than when the last drawer that shares it goes.
    view.preview_.dropCamera();
    view.camera_.close();
    view.rec_.camMovie.reset();
    // The player lets go of the movie.
    view.player_.reset();
    if (loader_)
        loader_->stop();
}

} // namespace zevrin
