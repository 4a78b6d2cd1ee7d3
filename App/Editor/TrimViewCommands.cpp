// Playback and the edit commands of the editor's root view. Every command records its undo
// step before it changes the edit, in one of four ways: a plain step; a step that may fail (taken
// back, with a beep, when the split or the new span does not fit); a step that may change nothing
// (dropped again when it did not); and a gesture, recorded when it begins and dropped when it
// ends where it began.

#include "Editor/TrimView.h"

#include "Editor/EditorPreferences.h"

#include "Core/Edit/ZoomPlan.h"
#include "Editor/BlurBoxesView.h"
#include "Editor/CropOverlay.h"
#include "Editor/CropPanel.h"
#include "Editor/EditorLabel.h"
#include "Editor/RoundButton.h"
#include "Editor/TimeRuler.h"
#include "Editor/TrimStrip.h"
#include "Editor/VideoBox.h"
#include "Editor/ZoomTrackView.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Settings/UserDefaults.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <set>

namespace zevrin {

void TrimView::updateTracks()
{
    const EditorLayout::Rows rows = trackShown();
    const std::vector<bool> shown(rows.begin(), rows.end());
    if (shown != lastTracks_) {
        lastTracks_ = shown;
        relayout();
    }
    std::set<EditorTools::Tool> active;
    if (shownPopover(Popover::style) || lookActive())
        active.insert(EditorTools::Tool::style);
    if (shownPopover(Popover::camera) || camEdited())
        active.insert(EditorTools::Tool::camera);
    if (shownPopover(Popover::music) || musicActive())
        active.insert(EditorTools::Tool::music);
    if (cropping_ || !state_.crop.isWhole())
        active.insert(EditorTools::Tool::crop);
    if (active != tools_->active) {
        tools_->active = std::move(active);
        tools_->update();
    }
}

// --- Clips ---------------------------------------------------------------------------------------

void TrimView::deleteSelected()
{
    if (selection_.clip) {
        const size_t i = *selection_.clip;
        if (i >= state_.clips.count() || state_.clips.speeds()[i] == 0) {
            beep();
            return;
        }
        remember();
        state_.clips.setSpeed(i, 0);
        clipsChanged();
    } else if (selection_.caption) {
        remember();
        state_.captions.remove(*selection_.caption);
        captionsChanged();
        setCaptionSelected(std::nullopt);
    } else if (selection_.blur) {
        const size_t i = *selection_.blur;
        if (selection_.box && i < state_.blur.size() && state_.blur[i].boxes.size() > 1) {
            const size_t box = *selection_.box;
            remember();
            state_.blur.update(i, [box](BlurSegment& s) {
                if (box < s.boxes.size())
                    s.boxes.erase(s.boxes.begin() + std::ptrdiff_t(box));
            });
            blurChanged();
            selection_.box.reset();
            boxes_->selected.reset();
            boxes_->update();
            updateInspector();
        } else {
            deleteBlur();
        }
    } else if (selection_.zoom) {
        remember();
        state_.zoom.remove(*selection_.zoom);
        zoomChanged();
        setSelected(std::nullopt);
    } else {
        beep();
    }
}

void TrimView::deleteBlur()
{
    if (!selection_.blur) {
        beep();
        return;
    }
    remember();
    state_.blur.remove(*selection_.blur);
    blurChanged();
    setBlurSelected(std::nullopt);
}

void TrimView::joinClip()
{
    const size_t count = state_.clips.count();
    if (!selection_.clip || count < 2)
        return;
    remember();
    size_t j = std::min(*selection_.clip, count - 1);
    // The last clip joins the one before it; every other clip the one after it.
    if (j >= count - 1)
        j -= 1;
    state_.clips.join(j);
    clipsChanged();
    setClipSelected(state_.clips.count() < 2 ? std::nullopt : std::optional<size_t>(j));
}

void TrimView::splitClip(double t)
{
    remember();
    const bool split = state_.clips.split(t);
    clipsChanged();
    if (split) {
        setClipSelected(state_.clips.clip(t));
    } else {
        undo_.pop_back();
        beep();
    }
}

// --- Spans ---------------------------------------------------------------------------------------

void TrimView::finishAdd(std::optional<size_t> added,
                         void (TrimView::*select)(std::optional<size_t>))
{
    if (added) {
        (this->*select)(added);
    } else {
        undo_.pop_back();
        beep();
    }
}

void TrimView::addZoom(double t)
{
    remember();
    const std::optional<size_t> added = state_.zoom.add(t, defaultScale_);
    zoomChanged();
    finishAdd(added, &TrimView::setSelected);
}

void TrimView::addBlur(double t)
{
    remember();
    const std::optional<size_t> added = state_.blur.add(t, [](double start, double end) {
        return BlurSegment{start, end, {BlurBox::standard}, BlurSegment::Style::blur};
    });
    blurChanged();
    finishAdd(added, &TrimView::setBlurSelected);
}

void TrimView::addCaption(double t)
{
    remember();
    const std::optional<size_t> added = state_.captions.add(t, [](double start, double end) {
        return Caption{start, end, {}};
    });
    captionsChanged();
    finishAdd(added, &TrimView::setCaptionSelected);
    if (added)
        captionField_->setFocus(Qt::OtherFocusReason);
}

void TrimView::setScale(double scale)
{
    if (exporting())
        return;
    remember();
    if (!selection_.zoom) {
        defaultScale_ = scale;
        env_.settings->set(EditorPreferences::Keys::zoomScale, scale);
        state_.zoom.setScaleAll(scale);
        zoomChanged();
        updateInspector();
    } else {
        state_.zoom.setScale(*selection_.zoom, scale);
        zoomChanged();
    }
    dropEmptyUndo();
}

void TrimView::autoZoom()
{
    if (!hasClicks()) {
        beep();
        return;
    }
    remember();
    const double duration = state_.range.duration;
    state_.zoom =
        PieceTrack<ZoomSegment>(duration, ZoomPlan::autoSegments(events_, duration, defaultScale_));
    zoomChanged();
    setSelected(std::nullopt);
    env_.settings->set(EditorPreferences::Keys::autoZoom, true);
    dropEmptyUndo();
}

// --- Trim handles --------------------------------------------------------------------------------

void TrimView::moveHandle(std::optional<double> start, std::optional<double> end, bool done)
{
    pausePreview();
    const auto toFrame = [this](double t) { return fps_ > 0 ? std::round(t * fps_) / fps_ : t; };
    if (start)
        state_.range.setStart(toFrame(*start));
    else if (end)
        state_.range.setEnd(toFrame(*end));
    rangeChanged();
    double p = start ? state_.range.start : state_.range.end;
    pausePreview();
    p = std::clamp(p, 0.0, std::max(state_.range.duration, 0.0));
    tick(p);
    updateStill(p);
    scrubLast_ = p;
    preview().scrubSeek(p, done);
    if (done) {
        scrubLast_.reset();
        dropEmptyUndo();
    }
}

// --- Crop mode -----------------------------------------------------------------------------------

void TrimView::beginCrop()
{
    if (exporting() || cropping_ || videoSize_.width() <= 0)
        return;
    pausePreview();
    setSelected(std::nullopt);
    setBlurSelected(std::nullopt);
    setCaptionSelected(std::nullopt);
    setClipSelected(std::nullopt);
    for (Popover p : {Popover::style, Popover::camera, Popover::music})
        closePopover(p);
    cropping_ = true;
    const int w = int(videoSize_.width());
    const int h = int(videoSize_.height());
    cropView_->aspect = videoSize_.height() > 0 ? videoSize_.width() / videoSize_.height() : 1;
    cropView_->pixels = QSize(w, h);
    cropView_->crop = state_.crop;
    cropView_->ratio = ratio(state_.crop.shape);
    cropView_->show();
    cropView_->raise();
    auto* panel = new CropPanel(state_.crop, QSize(w, h));
    QPointer<TrimView> self(this);
    panel->onShape = [self](CropRect::Shape shape) {
        if (self)
            self->setCropShape(shape);
    };
    panel->onReset = [self] {
        if (!self)
            return;
        self->remember();
        if (!(self->state_.crop == CropRect::whole)) {
            self->state_.crop = CropRect::whole;
            self->cropChanged();
        }
        self->dropEmptyUndo();
    };
    panel->onDone = [self] {
        if (self)
            self->endCrop();
    };
    showPopover(Popover::crop, panel, EditorTools::Tool::crop, false);
    updatePreview(true);
    updateTracks();
}

void TrimView::setCropShape(CropRect::Shape shape)
{
    remember();
    const CropRect old = state_.crop;
    if (shape == CropRect::Shape::free) {
        state_.crop.shape = shape;
    } else if (const std::optional<double> r = ratio(shape)) {
        state_.crop = state_.crop.shaped(*r, int(videoSize_.width()), int(videoSize_.height()));
        state_.crop.shape = shape;
    }
    if (!(old == state_.crop))
        cropChanged();
    dropEmptyUndo();
}

void TrimView::endCrop()
{
    if (!cropping_)
        return;
    cropping_ = false;
    cropView_->hide();
    closePopover(Popover::crop);
    popovers_.erase(Popover::crop);
    updatePreview(true);
    updateTracks();
    setFocus(Qt::OtherFocusReason);
}

void TrimView::toggleCrop()
{
    if (cropping_)
        endCrop();
    else
        beginCrop();
}

} // namespace zevrin
