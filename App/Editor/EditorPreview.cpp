/*
 * Keeps the picture, the playheads and the music in step with the edit and the current time.
 * `update` writes the edit into the stores the compositor reads and puts the compositor on the
 * player or takes it off. `tick` moves what shows the time; playback reaches it through `observe`,
 * while seeking and scrubbing call it directly. `updateStill` fetches a raw frame for the blur
 * boxes while a blur is selected and playback rests. The transport and the compositor are made on
 * first use, and the edit, the selection and the player belong to the view, so they are read anew
 * on each call.
 */
#include "Editor/EditorPreview.h"

#include "Core/Edit/TimeMap.h"
#include "Editor/BlurBoxesView.h"
#include "Editor/EditorLabel.h"
#include "Editor/PreviewCompositor.h"
#include "Editor/PreviewTransport.h"
#include "Editor/RoundButton.h"
#include "Editor/TimeRuler.h"
#include "Editor/TrimStrip.h"
#include "Editor/TrimView.h"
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

// Two times closer than this share one still.
constexpr double sameStill = 0.001;
constexpr int stillSide = 1920;
// Keeps rounding from making a window that shows the whole timeline look like a zoomed one.
constexpr double followSlack = 1e-9;

} // namespace

EditorPreview::EditorPreview(TrimView& view, EditorChrome& ui) : view_(view), ui_(ui) {}

EditorPreview::~EditorPreview() = default;

PreviewTransport& EditorPreview::transport()
{
    if (!transport_) {
        PreviewTransport::Hooks hooks;
        hooks.pause = [this] { pause(); };
        hooks.seek = [this](double t) { seek(t); };
        // Looked up on each call, so the transport holds no player of its own and gets null when
        // there is none.
        hooks.player = [this]() -> PlaybackControl* { return view_.player_.get(); };
        // Playback shows the live picture, so the still goes. Clearing the wanted time as well
        // makes a grab that is still under way drop its result.
        hooks.started = [this] {
            ui_.playButton_->playing = true;
            ui_.playButton_->update();
            ui_.boxes_->still.reset();
            ui_.boxes_->update();
            stillWanted_.reset();
        };
        // The environment hands the clock out read-only; scheduling a check leaves its time
        // alone.
        transport_ = std::make_unique<PreviewTransport>(const_cast<Clock&>(*view_.env_.clock),
                                                        &view_, std::move(hooks));
    }
    return *transport_;
}

bool EditorPreview::composites() const
{
    return view_.player_ && view_.player_->hasCompositor();
}

double EditorPreview::now() const
{
    return view_.player_ ? view_.player_->currentTime() : 0;
}

void EditorPreview::start()
{
    view_.blurStore_.setEvents(view_.rec_.events);
    update();
    if (PreviewPlayer* player = view_.player_.get()) {
        QPointer<TrimView> self(&view_);
        player->onFrame = [self, this](const QImage& picture, double) {
            if (self)
                ui_.video_->setPicture(picture);
        };
        // The handle is kept so that `stopReports` can remove the observer; these reports pass
        // through `observe`, which can hold them back.
        timeObserver_ = player->addPeriodicTimeObserver(1.0 / 60, &view_, [self, this](double t) {
            if (self)
                observe(t);
        });
        player->seek(0);
    }
    // Needed without a player too, when `update` returns before its own tick.
    tick(0);
}

void EditorPreview::stopReports()
{
    // A zero handle means no observer is registered, so a second call does nothing.
    if (view_.player_ && timeObserver_) {
        view_.player_->removeTimeObserver(timeObserver_);
        timeObserver_ = 0;
    }
}

void EditorPreview::dropCamera()
{
    // The compositor keeps its reference to the store and finds no camera there until an `update`
    // sets one again.
    camStore_.set(nullptr);
}

void EditorPreview::pause()
{
    if (view_.player_)
        view_.player_->pause();
    view_.musicController_.follow(std::nullopt);
    ui_.playButton_->playing = false;
    ui_.playButton_->update();
    // Comes after the player has paused, because a still is wanted only while it is not playing.
    updateStill(std::nullopt);
}

void EditorPreview::togglePlay()
{
    transport().togglePlay(view_.state_.range, view_.state_.clips);
}

void EditorPreview::seek(double t)
{
    // The transport answers the time it really went to, and the playhead and the still use that
    // rather than the time asked for.
    const double landed = transport().seek(t, view_.state_.range.duration);
    tick(landed);
    updateStill(landed);
}

void EditorPreview::observe(double t)
{
    if (transport().observes())
        tick(t);
}

void EditorPreview::tick(double t)
{
    const EditState& edit = view_.state_;
    PreviewTransport& transport = this->transport();
    // When the transport refuses the step, nothing below moves: no playhead, label, zoom or music.
    if (!transport.step(t, edit.range, edit.clips))
        return;
    const bool playing = transport.rate() != 0;
    ui_.strip_->setPlayhead(t);
    const TimeWindow& window = view_.timeWindow_;
    // A zoomed window follows the playhead only during playback. The copy matters: `setTimeWindow`
    // compares its argument with the view's window, so following in place would leave no
    // difference to show.
    if (playing && window.length < window.duration - followSlack) {
        TimeWindow followed = window;
        followed.follow(t);
        view_.placement_.setTimeWindow(followed);
    }
    ui_.ruler_->setPlayhead(t);
    for (ZoomTrackView* row : {ui_.zoomView_, ui_.blurView_, ui_.captionView_})
        row->setPlayhead(t);
    view_.camera_.showCaptionAt(t);
    // Without a display link the zoom follows this step.
    const std::optional<ZoomPlan>& plan = view_.plan_;
    // An empty zoom is passed on purpose when the box must not zoom, which clears one set by an
    // earlier step.
    ui_.video_->setZoom(zooms() && plan ? std::optional(plan->at(t)) : std::nullopt);
    const QString time = QString::fromStdString(TrimRange::clock(t) + "  /  " +
                                                TrimRange::clock(edit.range.duration));
    auto* label = static_cast<EditorLabel*>(ui_.timeLabel_);
    // This runs up to sixty times a second, while the text changes less often.
    if (label->text() != time)
        label->setText(time);
    if (playing && !view_.rec_.silent) {
        const TimeMap map(edit.range.start, edit.range.end, edit.clips.segments());
        // The music runs on the time of the edited video, not of the recording. Where the map has
        // no answer, the time since the range's start serves, at least 0: with a start of 5, 12
        // gives 7 and 3 gives 0.
        view_.musicController_.follow(map.output(t).value_or(std::max(0.0, t - edit.range.start)));
    } else {
        view_.musicController_.follow(std::nullopt);
    }
    // The compositor works at the size the picture covers now.
    const QSize shown =
        (ui_.video_->pictureRect().size() * ui_.video_->devicePixelRatioF()).toSize();
    // In device pixels: a picture of 800 by 450 at a ratio of 2 counts as 1600 by 900. The
    // compositor hears of it only when it changes.
    if (compositor_ && shown != shownPixels_) {
        shownPixels_ = shown;
        compositor_->setShownSize(shown);
    }
}

void EditorPreview::scrub(double t)
{
    // The duration must not be negative, as `std::clamp` needs ordered bounds.
    const double clamped = std::clamp(t, 0.0, view_.state_.range.duration);
    pause();
    tick(clamped);
    // `pause` may just have asked for a still at the player's old time; this request replaces it
    // with the scrubbed one.
    updateStill(clamped);
    view_.scrubLast_ = clamped;
    transport().scrubSeek(clamped, false);
}

void EditorPreview::scrubEnd()
{
    if (!view_.scrubLast_)
        return;
    // Taken and cleared in one step, so a second end without a scrub between them does nothing.
    // The flag marks this seek as the gesture's last.
    const double t = *std::exchange(view_.scrubLast_, std::nullopt);
    transport().scrubSeek(t, true);
}

// Whether the video box itself enlarges the picture. An active look, a webcam movie, a crop, a
// selected blur or cropping in progress each rule it out, and `tick` then gives the box no zoom.
bool EditorPreview::zooms() const
{
    const EditState& edit = view_.state_;
    return !edit.zoom.empty() && !view_.selection_.blur && !view_.lookActive() &&
           !view_.rec_.camMovie && edit.crop.isWhole() && !view_.cropping();
}

// While a blur is selected or the crop is being set, the picture is shown whole, so `editedPixels`
// ignores the crop.
bool EditorPreview::shownAsEdited() const
{
    return !view_.selection_.blur && !view_.cropping();
}

QSize EditorPreview::editedPixels() const
{
    const QSizeF video = view_.rec_.videoSize;
    const int width = int(std::lround(video.width()));
    const int height = int(std::lround(video.height()));
    const CropRect& crop = view_.state_.crop;
    // A cropped size needs a real crop, a picture shown as edited and at least 2 pixels each way.
    // A cropped 1920 by 1080 recording therefore answers 1920 by 1080 while a blur is selected.
    if (!crop.isWhole() && shownAsEdited() && width >= 2 && height >= 2) {
        const CropRect::Pixels pixels = crop.pixels(width, height);
        return {pixels.w, pixels.h};
    }
    return {width, height};
}

// A fresh frame needs nothing beyond the re-render every update asks for: the compositor reads
// the stores anew for each frame it renders.
void EditorPreview::update()
{
    const EditState& edit = view_.state_;
    // Decided once from the whole state, so that the stores, the camera and the compositor's
    // presence agree with each other.
    const PreviewParts parts = PreviewParts::of({
        .lookActive = view_.lookActive(),
        .blurSelected = view_.selection_.blur.has_value(),
        .cropping = view_.cropping(),
        .zoomSpans = !edit.zoom.empty(),
        .blurSpans = !edit.blur.empty(),
        .pointerTrack = view_.rec_.pointerTrack.has_value(),
        .camFrames = view_.rec_.camMovie.has_value(),
        .camTrack = view_.rec_.camTrack.has_value(),
        .cropWhole = edit.crop.isWhole(),
    });
    // This is the one writer of what the compositor reads: the zoom plan only where the box
    // cannot show the zoom, the crop only while the picture is shown cropped.
    BlurStore& store = view_.blurStore_;
    store.setValue(edit.blur.segments());
    store.setLook(parts.look ? std::optional(edit.look) : std::nullopt);
    store.setPlan(parts.plan ? view_.plan_ : std::nullopt);
    store.setEvents(view_.rec_.events);
    store.setCrop(parts.crop ? std::optional(edit.crop) : std::nullopt);
    PreviewPlayer* player = view_.player_.get();
    // The stores are filled by now even without a player; everything below needs one.
    if (!player)
        return;
    std::shared_ptr<PointerArt>& pointerArt = view_.pointerArt_;
    // Made ahead of the compositor, which receives it at construction. The same object is kept, so
    // the size and smoothing are set again on each update.
    if (view_.rec_.pointerTrack && !pointerArt)
        pointerArt = std::make_shared<PointerArt>(*view_.rec_.pointerTrack);
    if (pointerArt) {
        pointerArt->setSizeValue(edit.look.pointerSize);
        pointerArt->setSmoothValue(edit.look.smoothPointer);
    }
    camStore_.set(parts.camera ? view_.camera_.previewDraw() : nullptr);
    if (!compositor_) {
        // Made once; the stores it reads live as long as the view, and the player it runs on
        // goes first.
        compositor_ = std::make_shared<PreviewCompositor>(store, camStore_, pointerArt);
        // An invalid size equals no real one, so the next completed tick sends the new compositor
        // the shown size.
        shownPixels_ = QSize();
    }
    const QSize edited = editedPixels();
    compositor_->setEditedSize(edited);
    // An empty size would divide by zero. 1920 by 1080 gives about 1.778, and the box repaints
    // only when the ratio really changed.
    if (edited.width() > 0 && edited.height() > 0) {
        const double aspect = double(edited.width()) / edited.height();
        if (std::abs(ui_.video_->aspect - aspect) > 1e-9) {
            ui_.video_->aspect = aspect;
            ui_.video_->update();
        }
    }
    // Installed or removed only when the need changes. The callback shares ownership, so the
    // compositor lives as long as the player holds the callback.
    if (parts.compose && !player->hasCompositor()) {
        std::shared_ptr<const PreviewCompositor> compositor = compositor_;
        player->setCompositor(
            [compositor](const QImage& frame, double t) { return compositor->compose(frame, t); });
    } else if (!parts.compose && player->hasCompositor()) {
        player->setCompositor({});
    }
    redrawPaused();
    // The zoom, the window and the label depend on the edit as well as the time, so they are
    // refreshed at the unchanged time.
    tick(now());
}

void EditorPreview::redrawPaused()
{
    transport().redrawPaused();
}

void EditorPreview::updateStill(std::optional<double> at)
{
    PreviewPlayer* player = view_.player_.get();
    BlurBoxesView* boxes = ui_.boxes_;
    const bool wanted = view_.selection_.blur && player && !player->isPlaying() && view_.loaded();
    if (!wanted) {
        // Also tells a grab under way that its result is no longer wanted.
        stillWanted_.reset();
        if (boxes->still) {
            boxes->still.reset();
            boxes->update();
            // The live picture with its blur returns.
            if (player && !player->isPlaying() && !view_.state_.blur.empty())
                redrawPaused();
        }
        return;
    }
    const double t = at.value_or(now());
    // Refreshed before the early return below, because the spans and boxes can change while the
    // time, and so the still, stays the same.
    boxes->hiddenNow.clear();
    for (const BlurSegment& span : view_.state_.blur.active(t))
        boxes->hiddenNow.emplace_back(span.style, span.boxes);
    boxes->update();
    const auto near = [t](double other) { return std::abs(other - t) < sameStill; };
    // Skips the grab when this frame is already shown or on its way: with a still at 3.0, 3.0004
    // reuses it and 3.002 asks for another.
    if ((boxes->still && near(boxes->still->time)) || (stillWanted_ && near(*stillWanted_)))
        return;
    stillWanted_ = t;
    // One grabber serves all stills, so cancelling reaches the requests made before this one.
    if (!stillGen_) {
        FrameGrabber::Options options;
        options.maximumSize = QSize(stillSide, stillSide);
        stillGen_ = std::make_shared<FrameGrabber>(view_.asset_, options);
    }
    stillGen_->cancelAll();
    // The view owns this object: while it lives, so does `this`.
    QPointer<TrimView> self(&view_);
    stillGen_->generate({t}, &view_, [self, this, t](const FrameGrabber::Image& grabbed) {
        if (!self || grabbed.image.isNull())
            return;
        // Late stills are dropped: the time moved, the selection went or playback started.
        const PreviewPlayer* current = view_.player_.get();
        if (!stillWanted_ || std::abs(*stillWanted_ - t) >= sameStill || !view_.selection_.blur ||
            (current && current->isPlaying()))
            return;
        BlurBoxesView::Still still;
        still.time = t;
        still.raw = grabbed.image;
        // Each style's cover is made over the full frame and stored beside the raw picture. A
        // style whose cover comes back null gets no entry.
        const std::vector<QRect> whole{grabbed.image.rect()};
        for (const BlurSegment::Style style : BlurSegment::allStyles) {
            QImage cover = TrimFrames::cover(grabbed.image, style, whole);
            if (!cover.isNull())
                still.covers[style] = std::move(cover);
        }
        ui_.boxes_->still = std::move(still);
        ui_.boxes_->update();
    });
}

void EditorPreview::showBoxes()
{
    const std::optional<size_t> blur = view_.selection_.blur;
    const PieceTrack<BlurSegment>& spans = view_.state_.blur;
    BlurBoxesView* boxes = ui_.boxes_;
    // The selected index is checked against the track, so one past its end hides the boxes instead
    // of reading outside it.
    if (blur && *blur < spans.size()) {
        boxes->boxes = spans.segments()[*blur].boxes;
        boxes->aspect = ui_.video_->aspect;
        boxes->unsetCursor();
        boxes->show();
    } else {
        boxes->hide();
    }
    const std::optional<size_t> box = view_.selection_.box;
    boxes->selected = box ? std::optional<int>(int(*box)) : std::optional<int>();
    boxes->update();
    updateStill(std::nullopt);
    // Selecting or leaving a blur changes what `zooms` answers, and the box learns of it only
    // through a tick.
    if (view_.player_)
        tick(now());
}

} // namespace zevrin
