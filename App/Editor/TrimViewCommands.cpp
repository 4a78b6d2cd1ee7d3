// Playback and the edit commands of the editor's root view. The preview playback, the edit
// commands with their undo steps, and the menus and panels are built on these entry points;
// until they are, the entry points keep the views consistent and change no edit.

#include "Editor/TrimView.h"

#include "Editor/EditorLabel.h"
#include "Editor/RoundButton.h"
#include "Editor/TimeRuler.h"
#include "Editor/TrimStrip.h"
#include "Editor/ZoomTrackView.h"
#include "Platform/Media/PreviewPlayer.h"

#include <algorithm>

namespace zevrin {

double TrimView::now() const
{
    return player_ ? player_->currentTime() : 0;
}

void TrimView::pausePreview()
{
    if (player_)
        player_->pause();
    playButton_->playing = false;
    playButton_->update();
    updateStill(std::nullopt);
}

void TrimView::togglePlay()
{
    if (!player_)
        return;
    if (player_->isPlaying()) {
        pausePreview();
        return;
    }
    player_->play();
    playButton_->playing = true;
    playButton_->update();
}

void TrimView::seek(double t)
{
    if (player_)
        player_->seek(t);
    tick(t);
}

void TrimView::tick(double t)
{
    static_cast<EditorLabel*>(timeLabel_)->setText(EditorInspector::clock(t));
    ruler_->setPlayhead(t);
    strip_->setPlayhead(t);
    for (ZoomTrackView* row : {zoomView_, blurView_, captionView_})
        row->setPlayhead(t);
}

void TrimView::scrub(double t)
{
    pausePreview();
    const double clamped = std::min(std::max(t, 0.0), state_.range.duration);
    tick(clamped);
    updateStill(clamped);
    scrubLast_ = clamped;
    if (player_)
        player_->seek(clamped, {0.1, 0.1});
}

void TrimView::scrubEnd()
{
    if (!scrubLast_)
        return;
    const double t = *scrubLast_;
    scrubLast_.reset();
    if (player_)
        player_->seek(t);
}

void TrimView::updateStill(std::optional<double>) {}

void TrimView::updatePreview(bool)
{
    if (player_)
        player_->redraw();
}

void TrimView::showBoxes() {}

void TrimView::redrawPaused()
{
    if (player_ && !player_->isPlaying())
        player_->redraw();
}

void TrimView::updateTracks()
{
    relayout();
}

void TrimView::remember()
{
    undo_.push_back(state_);
    redo_.clear();
}

void TrimView::dropEmptyUndo()
{
    if (!undo_.empty() && undo_.back() == state_)
        undo_.pop_back();
}

void TrimView::toggleCrop() {}
void TrimView::endCrop()
{
    cropping_ = false;
}
void TrimView::addZoom(double) {}
void TrimView::addBlur(double) {}
void TrimView::addCaption(double) {}
void TrimView::splitClip(double) {}
void TrimView::deleteSelected() {}
void TrimView::deleteBlur() {}
void TrimView::joinClip() {}
void TrimView::autoZoom() {}
void TrimView::setScale(double) {}
void TrimView::moveHandle(std::optional<double>, std::optional<double>, bool) {}
void TrimView::showExport() {}
void TrimView::showStyle() {}
void TrimView::showCamera() {}
void TrimView::showMusic() {}
void TrimView::showSpeedMenu() {}
void TrimView::showCaptionMenu(bool) {}

} // namespace zevrin
