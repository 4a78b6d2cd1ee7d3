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
