// The editor's live preview: playing the edit on a player that plays the plain recording (the
// transport corrects it at every step), moving every view with the playhead, scrubbing, the
// zoom shown by transforming the picture, what the compositor is fed, and the paused still
// with its covers that the blur-box editor draws on.

#include "Editor/TrimView.h"

#include "Core/Edit/TimeMap.h"
#include "Editor/BlurBoxesView.h"
#include "Editor/EditorLabel.h"
#include "Editor/PreviewCompositor.h"
#include "Editor/RoundButton.h"
#include "Editor/TimeRuler.h"
#include "Editor/TrimStrip.h"
#include "Editor/VideoBox.h"
#include "Editor/ZoomTrackView.h"
#include "Export/PointerArt.h"
#include "Export/TrimFrames.h"
#include "Platform/Media/FrameGrabber.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Runtime/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zevrin {

namespace {

// Keeps everything the editor shows in step with the player's time and with the edit. The player's
// observer, seeks, scrubs and edits all lead to tick, which asks the transport whether the step
// counts and then moves the strip, ruler, rows, caption, zoom and music. updatePreview writes the
// stores the compositor reads, puts the compositor on the player or takes it off, and then
// redraws. While the preview is paused with a blur selected, updateStill supplies a grabbed frame
// for the box editor in place of the live picture.
constexpr double sameStill = 0.001;
constexpr int stillSide = 1920;
// Allows for rounding, so a time window as long as the video is not taken for a zoomed-in one.
constexpr double followSlack = 1e-9;

} // namespace

// Made on first use. Its hooks hold `this`, so the transport must not outlive the view.
PreviewTransport& TrimView::preview()
{
    if (!transport_) {
        PreviewTransport::Hooks hooks;
        hooks.pause = [this] { pausePreview(); };
        hooks.seek = [this](double t) { seek(t); };
        // Fetched at each call, because the transport can exist before the player is made and
        // after stop() has let it go.
        hooks.player = [this]() -> PlaybackControl* { return player_.get(); };
        hooks.started = [this] {
            playButton_->playing = true;
            playButton_->update();
            // Playback shows the live picture, so the still goes. Clearing the wanted time as well
            // makes a grab that is still running drop its result.
            boxes_->still.reset();
            boxes_->update();
            stillWanted_.reset();
        };
        // The environment hands the clock out read-only; scheduling a check leaves its time
        // alone.
        transport_ = std::make_unique<PreviewTransport>(const_cast<Clock&>(*env_.clock), this,
                                                        std::move(hooks));
    }
    return *transport_;
}

bool TrimView::previewComposites() const
{
    return player_ && player_->hasCompositor();
}

double TrimView::now() const
{
    // Before a player exists the time is 0.
    return player_ ? player_->currentTime() : 0;
}

void TrimView::pausePreview()
{
    // The player pauses first, because updateStill further down grabs nothing while it plays.
    if (player_)
        player_->pause();
    syncMusicPreview(std::nullopt);
    playButton_->playing = false;
    playButton_->update();
    updateStill(std::nullopt);
}

void TrimView::togglePlay()
{
    preview().togglePlay(state_.range, state_.clips);
}

void TrimView::watchClock(double t0)
{
    preview().watchClock(t0);
}

void TrimView::seek(double t)
{
    // The transport returns the time it settled on, and the views and the still use that rather
    // than the time asked for.
    const double landed = preview().seek(t, state_.range.duration);
    tick(landed);
    updateStill(landed);
}

void TrimView::observe(double t)
{
    // The player's periodic times pass only while the transport accepts them.
    if (preview().observes())
        tick(t);
}

void TrimView::tick(double t)
{
    PreviewTransport& transport = preview();
    // When the transport turns the step down, none of the views move.
    if (!transport.step(t, state_.range, state_.clips))
        return;
    const bool playing = transport.rate() != 0;
    strip_->setPlayhead(t);
    // The window follows the playhead only during playback and only when it shows less than the
    // whole video, so a paused view stays where the user put it.
    if (playing && timeWindow_.length < timeWindow_.duration - followSlack) {
        TimeWindow followed = timeWindow_;
        followed.follow(t);
        if (!(followed == timeWindow_)) {
            timeWindow_ = followed;
            timeWindowChanged();
        }
    }
    ruler_->setPlayhead(t);
    for (ZoomTrackView* row : {zoomView_, blurView_, captionView_})
        row->setPlayhead(t);
    showCaptionAt(t);
    // Without a display link the zoom follows this step.
    video_->setZoom(previewZooms() && plan_ ? std::optional(plan_->at(t)) : std::nullopt);
    const QString time = QString::fromStdString(TrimRange::clock(t) + "  /  " +
                                                TrimRange::clock(state_.range.duration));
    auto* label = static_cast<EditorLabel*>(timeLabel_);
    // The observer runs up to 60 times a second, and the label is touched only when its text
    // differs.
    if (label->text() != time)
        label->setText(time);
    if (playing && !silent_) {
        const TimeMap map(state_.range.start, state_.range.end, state_.clips.segments());
        // Music runs on the time of the finished video, with cuts and speeds counted. Where the
        // map has no answer, the distance from the range's start serves: with a start of 4, time
        // 10 gives 6 and time 3 gives 0.
        syncMusicPreview(map.output(t).value_or(std::max(0.0, t - state_.range.start)));
    } else {
        syncMusicPreview(std::nullopt);
    }
    // The compositor works at the size the picture covers now.
    const QSize shown = (video_->pictureRect().size() * video_->devicePixelRatioF()).toSize();
    // The size is in device pixels: a picture 800 wide at a ratio of 2 counts as 1600. It is sent
    // on only when it changes.
    if (compositor_ && shown != shownPixels_) {
        shownPixels_ = shown;
        compositor_->setShownSize(shown);
    }
}

void TrimView::scrub(double t)
{
    const double clamped = std::clamp(t, 0.0, state_.range.duration);
    // Pausing comes first, as it also refreshes the still for the player's old time; the calls
    // after it then move everything to the scrubbed time.
    pausePreview();
    tick(clamped);
    updateStill(clamped);
    scrubLast_ = clamped;
    preview().scrubSeek(clamped, false);
}

void TrimView::scrubEnd()
{
    if (!scrubLast_)
        return;
    // Taking the time out clears it, so a second end without a scrub between does nothing.
    const double t = *std::exchange(scrubLast_, std::nullopt);
    preview().scrubSeek(t, true);
}

bool TrimView::previewZooms() const
{
    // Transforming the picture is enough only when nothing else alters it. A selected blur, an
    // active look, a webcam movie, a crop or open cropping each rule it out.
    return !state_.zoom.empty() && !selection_.blur && !lookActive() && !camMovie_ &&
           state_.crop.isWhole() && !cropping_;
}

bool TrimView::shownAsEdited() const
{
    return !selection_.blur && !cropping_;
}

QSize TrimView::editedPixels() const
{
    const int width = int(std::lround(videoSize_.width()));
    const int height = int(std::lround(videoSize_.height()));
    // The crop counts only while the picture is shown cropped and both sides have at least 2
    // pixels; otherwise the full size is returned, which may be empty before loading.
    if (!state_.crop.isWhole() && shownAsEdited() && width >= 2 && height >= 2) {
        const CropRect::Pixels pixels = state_.crop.pixels(width, height);
        return {pixels.w, pixels.h};
    }
    return {width, height};
}

// A fresh frame needs nothing beyond the re-render every update asks for: the compositor reads
// the stores anew for each frame it renders.
void TrimView::updatePreview(bool)
{
    const PreviewParts parts = PreviewParts::of({
        .lookActive = lookActive(),
        .blurSelected = selection_.blur.has_value(),
        .cropping = cropping_,
        .zoomSpans = !state_.zoom.empty(),
        .blurSpans = !state_.blur.empty(),
        .pointerTrack = pointerTrack_.has_value(),
        .camFrames = camMovie_.has_value(),
        .camTrack = camTrack_.has_value(),
        .cropWhole = state_.crop.isWhole(),
    });
    // This is the one writer of what the compositor reads: the zoom plan only where the box
    // cannot show the zoom, the crop only while the picture is shown cropped.
    blurStore_.setValue(state_.blur.segments());
    blurStore_.setLook(parts.look ? std::optional(state_.look) : std::nullopt);
    blurStore_.setPlan(parts.plan ? plan_ : std::nullopt);
    blurStore_.setEvents(events_);
    blurStore_.setCrop(parts.crop ? std::optional(state_.crop) : std::nullopt);
    if (!player_)
        return;
    // Must come before the compositor is made, which receives the art once. Later changes of size
    // and smoothing reach it through the same shared object.
    if (pointerTrack_ && !pointerArt_)
        pointerArt_ = std::make_shared<PointerArt>(*pointerTrack_);
    if (pointerArt_) {
        pointerArt_->setSizeValue(state_.look.pointerSize);
        pointerArt_->setSmoothValue(state_.look.smoothPointer);
    }
    camStore_.set(parts.camera ? previewCamDraw() : nullptr);
    if (!compositor_) {
        // Made once; the stores it reads live as long as the view, and the player it runs on
        // goes first.
        compositor_ = std::make_shared<PreviewCompositor>(blurStore_, camStore_, pointerArt_);
        // An empty size matches no shown picture, so the next tick tells the new compositor its
        // size.
        shownPixels_ = QSize();
    }
    const QSize edited = editedPixels();
    compositor_->setEditedSize(edited);
    if (edited.width() > 0 && edited.height() > 0) {
        // The box takes the edited shape: a 1920 by 1080 video cropped to 1080 by 1080 goes from
        // about 1.78 to 1.
        const double aspect = double(edited.width()) / edited.height();
        if (std::abs(video_->aspect - aspect) > 1e-9) {
            video_->aspect = aspect;
            video_->update();
        }
    }
    if (parts.compose && !player_->hasCompositor()) {
        // The player's callback holds its own share, so the compositor lives as long as the
        // callback does.
        std::shared_ptr<const PreviewCompositor> compositor = compositor_;
        player_->setCompositor(
            [compositor](const QImage& frame, double t) { return compositor->compose(frame, t); });
    } else if (!parts.compose && player_->hasCompositor()) {
        player_->setCompositor({});
    }
    redrawPaused();
    // Runs last, so the zoom, caption and shown size are worked out from the new state even when
    // the time has not moved.
    tick(now());
}

void TrimView::redrawPaused()
{
    preview().redrawPaused();
}

void TrimView::updateStill(std::optional<double> at)
{
    const bool wanted = selection_.blur && player_ && !player_->isPlaying() && loaded();
    if (!wanted) {
        stillWanted_.reset();
        if (boxes_->still) {
            boxes_->still.reset();
            boxes_->update();
            // The live picture with its blur returns.
            if (player_ && !player_->isPlaying() && !state_.blur.empty())
                redrawPaused();
        }
        return;
    }
    const double t = at.value_or(now());
    // Rebuilt on each call, even when the still is kept, since the spans active at this time or
    // their boxes may have changed.
    boxes_->hiddenNow.clear();
    for (const BlurSegment& span : state_.blur.active(t))
        boxes_->hiddenNow.emplace_back(span.style, span.boxes);
    boxes_->update();
    const auto near = [t](double other) { return std::abs(other - t) < sameStill; };
    // Times under a thousandth of a second apart share a still: 2.0005 reuses the one for 2.0,
    // while 2.002 asks for another. A grab already under way counts too.
    if ((boxes_->still && near(boxes_->still->time)) || (stillWanted_ && near(*stillWanted_)))
        return;
    stillWanted_ = t;
    if (!stillGen_) {
        FrameGrabber::Options options;
        options.maximumSize = QSize(stillSide, stillSide);
        stillGen_ = std::make_shared<FrameGrabber>(asset_, options);
    }
    // Only the latest time matters, so earlier grabs are called off. One that still arrives is
    // caught by the checks in the callback.
    stillGen_->cancelAll();
    QPointer<TrimView> self(this);
    stillGen_->generate({t}, this, [self, t](const FrameGrabber::Image& grabbed) {
        if (!self || grabbed.image.isNull())
            return;
        // Late stills are dropped: the time moved, the selection went or playback started.
        if (!self->stillWanted_ || std::abs(*self->stillWanted_ - t) >= sameStill ||
            !self->selection_.blur || (self->player_ && self->player_->isPlaying()))
            return;
        BlurBoxesView::Still still;
        still.time = t;
        still.raw = grabbed.image;
        const std::vector<QRect> whole{grabbed.image.rect()};
        // Each style's cover is made for the whole picture, so boxes can be moved or restyled
        // without computing it again.
        for (const BlurSegment::Style style : BlurSegment::allStyles) {
            QImage cover = TrimFrames::cover(grabbed.image, style, whole);
            if (!cover.isNull())
                still.covers[style] = std::move(cover);
        }
        self->boxes_->still = std::move(still);
        self->boxes_->update();
    });
}

void TrimView::showBoxes()
{
    const std::optional<size_t> blur = selection_.blur;
    // The index is checked against the current spans, and the boxes hide when it no longer names
    // one.
    if (blur && *blur < state_.blur.size()) {
        boxes_->boxes = state_.blur.segments()[*blur].boxes;
        boxes_->aspect = video_->aspect;
        boxes_->unsetCursor();
        boxes_->show();
    } else {
        boxes_->hide();
    }
    boxes_->selected =
        selection_.box ? std::optional<int>(int(*selection_.box)) : std::optional<int>();
    boxes_->update();
    updateStill(std::nullopt);
    // The selection decides whether the picture may be zoomed, so a tick at the same time applies
    // that anew.
    if (player_)
        tick(now());
}

} // namespace zevrin
