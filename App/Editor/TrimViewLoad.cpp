// Loading a recording into the editor's root view, and its end: the close question, the
// teardown and the quit path.

#include "Editor/TrimView.h"

#include "Editor/EditorPreferences.h"

#include "Core/Edit/ZoomPlan.h"
#include "Editor/EditorTools.h"
#include "Editor/MusicPreview.h"
#include "Editor/RoundButton.h"
#include "Editor/TrimStrip.h"
#include "Editor/VideoBox.h"
#include "Export/CamFrames.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Settings/UserDefaults.h"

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

void TrimView::load()
{
    RecordingLoader::Request request;
    request.recording = recording_;
    request.clean = pointerClean_;
    request.camMovie = camFile_;
    // The slow reading runs on a thread of its own; its answer comes back through the event
    // loop and is dropped when the view has gone by then.
    loader_ = std::make_unique<StoppableThread>(
        "trim-load",
        [this, request](StoppableThread::Control& control) {
            RecordingLoader::Loaded loaded = RecordingLoader::load(request);
            if (control.stopRequested())
                return;
            Dispatch::main(this, [this, loaded = std::move(loaded)]() mutable {
                applyLoaded(std::move(loaded));
            });
        },
        [](const std::string& message) { Log::error("trim: loading failed: " + message); }, this);
}

void TrimView::applyLoaded(RecordingLoader::Loaded loaded)
{
    if (stopped_)
        return;
    // 1. The clean copy joined with the sound, or the recording with what it shows.
    if (pointerClean_) {
        if (!loaded.cleanUsed) {
            env_.logError(loaded.fallback.toStdString());
            pointerTrack_.reset();
            pointerClean_.reset();
            camTrack_.reset();
            camFile_.reset();
        }
        asset_ = loaded.composition;
        camMovie_ = loaded.cam;
        tools_->leftOut = camMovie_ ? std::set<EditorTools::Tool>{}
                                    : std::set<EditorTools::Tool>{EditorTools::Tool::camera};
        tools_->update();
        player_ = std::make_unique<PreviewPlayer>(asset_, env_.sinks, *env_.clock);
        updateGeometry();
    }
    // 2. The speech scan for the music's lowering.
    scanSpeech();
    // 3. The sound check.
    QPointer<TrimView> self(this);
    env_.soundCheck->works(this, [self](bool ok) {
        if (self && !self->stopped_)
            self->afterSoundCheck(ok);
    });
}

void TrimView::afterSoundCheck(bool ok)
{
    // 4. Without a sound output the preview plays silent; the saved video keeps its sound.
    if (!ok && player_) {
        const auto& tracks = player_->composition().tracks();
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].kind == TrackKind::audio)
                player_->setTrackEnabled(i, false);
        silent_ = true;
        env_.toast(EditorInspector::text("Playing without sound"),
                   EditorInspector::text(
                       "The computer's sound isn't answering right now. The saved video keeps "
                       "its sound."),
                   QStringLiteral("speaker.slash"), 6);
    }
    // 5. Length.
    double length = asset_.duration();
    if (!std::isfinite(length))
        length = 0;
    // 6. Frame rate and picture size of the first video track.
    if (const MediaTrack* track = asset_.firstVideo()) {
        if (track->nominalFrameRate > 0)
            fps_ = track->nominalFrameRate;
        const Size size = track->naturalSize;
        if (size.width > 0 && size.height > 0) {
            video_->aspect = size.width / size.height;
            video_->update();
            videoSize_ = QSizeF(size.width, size.height);
        }
    }
    makeStartingEdit(length);
    // 8. The caption languages plug in here.
    // 9. Film strip.
    strip_->range = state_.range;
    strip_->update();
    strip_->loadThumbnails(asset_);
    // 10-11. Preview and clock.
    startPreview();
    // 12. Too short.
    if (state_.range.duration < tooShortSeconds)
        env_.toast(EditorInspector::text("This video is too short to edit"), std::nullopt,
                   QStringLiteral("scissors"), 4);
}

void TrimView::makeStartingEdit(double length)
{
    const std::optional<double> scale = env_.settings->find(EditorPreferences::Keys::zoomScale);
    defaultScale_ =
        scale && std::isfinite(*scale) ? *scale : EditorPreferences::Keys::zoomScale.fallback;
    state_.range = TrimRange(length);
    rangeChanged();
    std::vector<ZoomSegment> zooms;
    if (env_.settings->get(EditorPreferences::Keys::autoZoom))
        zooms = ZoomPlan::autoSegments(events_, length, defaultScale_);
    state_.zoom = PieceTrack<ZoomSegment>(length, zooms);
    zoomChanged();
    state_.blur = PieceTrack<BlurSegment>(length);
    blurChanged();
    state_.captions = PieceTrack<Caption>(length);
    captionsChanged();
    state_.clips = ClipList(length);
    clipsChanged();
    undo_.clear();
    redo_.clear();
    loadedState_ = state_;
    relayout();
}

void TrimView::startPreview()
{
    blurStore_.setEvents(events_);
    updatePreview(false);
    if (player_) {
        QPointer<TrimView> self(this);
        player_->onFrame = [self](const QImage& picture, double) {
            if (self)
                self->video_->setPicture(picture);
        };
        timeObserver_ = player_->addPeriodicTimeObserver(1.0 / 60, this, [self](double t) {
            if (self)
                self->observe(t);
        });
        player_->seek(0);
    }
    tick(0);
}

// --- Closing
// --------------------------------------------------------------------------------------

void TrimView::askToClose(std::function<void(bool)> answer)
{
    if (!saving()) {
        if (!loadedState_ || state_ == *loadedState_) {
            answer(true);
            return;
        }
        pausePreview();
        env_.ask(closeQuestion("Your changes to this video aren't saved yet. Close without "
                               "saving them? The original stays as it is.",
                               "Discard your edits?", "Discard", "Keep editing"),
                 std::move(answer));
        return;
    }
    const BrandDialog::Question question = closeQuestion(
        "The video is still being saved. Stop and close? The original stays as it is.",
        "Stop saving?", "Stop and close", "Keep saving");
    QPointer<TrimView> self(this);
    env_.ask(question, [self, answer = std::move(answer)](bool stop) {
        if (stop && self)
            self->cancelExport();
        answer(stop && self);
    });
}

void TrimView::stop()
{
    stopped_ = true;
    // 1. The crop panel plugs in here. 2-3.
    pausePreview();
    // 4. The music preview. 5.
    musicController_.stop();
    if (player_ && timeObserver_) {
        player_->removeTimeObserver(timeObserver_);
        timeObserver_ = 0;
    }
    // 6. A running caption job ends silently.
    stopCaptions();
    // 7-8.
    if (saving())
        cancelExport();
    // 9-10. The webcam drawer and reader: the preview's store lets go of the drawer, and the
    // reader closes now rather than when the last drawer that shares it goes.
    camStore_.set(nullptr);
    if (camFrames_)
        camFrames_->close();
    camMovie_.reset();
    // 11. The player lets go of the movie.
    player_.reset();
    if (loader_)
        loader_->stop();
}

} // namespace zevrin
