// The edit's undo and redo, putting a stored edit back, and the questions the rest of the editor
// asks about the current edit: worth saving, webcam edited, clicks recorded.

#include "Editor/TrimView.h"

#include "Core/Edit/TimeMap.h"
#include "Editor/BlurBoxesView.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>

namespace zevrin {

void TrimView::beep()
{
    // A hook replaces the system sound entirely.
    if (beepHook)
        beepHook();
    else
        QApplication::beep();
}

// Stores the edit as it is now, so it has to be called before the change it should undo. At
// undoLimit the oldest entry makes room for the new one. A new edit clears redo, whose states
// followed from an edit that has now been left.
void TrimView::remember()
{
    if (undo_.size() >= undoLimit)
        undo_.erase(undo_.begin());
    undo_.push_back(state_);
    redo_.clear();
}

// For a gesture that began with remember() but changed nothing: the stored state equals the
// current one, and undoing it would appear to do nothing.
void TrimView::dropEmptyUndo()
{
    if (!undo_.empty() && undo_.back() == state_)
        undo_.pop_back();
}

// Swaps the current edit with the newest one on the chosen stack. With A in undo_ and B on screen,
// undo puts B in redo_ and shows A; redo then does the reverse.
void TrimView::undoMove(bool redo)
{
    std::vector<EditState>& from = redo ? redo_ : undo_;
    std::vector<EditState>& to = redo ? undo_ : redo_;
    if (from.empty()) {
        beep();
        return;
    }
    EditState s = std::move(from.back());
    from.pop_back();
    to.push_back(state_);
    apply(s);
}

void TrimView::apply(const EditState& s)
{
    // With the flag still on, zoomChanged() would return early and leave the plan of the replaced
    // edit in place.
    zoomDragging_ = false;
    state_.range = s.range;
    rangeChanged();
    state_.zoom = s.zoom;
    zoomChanged();
    state_.blur = s.blur;
    blurChanged();
    state_.captions = s.captions;
    captionsChanged();
    state_.clips = s.clips;
    clipsChanged();
    // From here on a handler runs only if its part differs, which spares needless writes of the
    // look and camera look to the settings.
    if (!(state_.look == s.look)) {
        state_.look = s.look;
        lookChanged();
    }
    if (!(state_.camLook == s.camLook)) {
        state_.camLook = s.camLook;
        camChanged();
    }
    if (!(state_.music == s.music)) {
        const MusicLook old = state_.music;
        state_.music = s.music;
        musicChanged(old);
    }
    if (!(state_.crop == s.crop)) {
        state_.crop = s.crop;
        cropChanged();
    }
    // Selections that point past their lists go; a lone clip is never selected.
    const size_t clipCount = state_.clips.count();
    if (selection_.clip && (*selection_.clip >= clipCount || clipCount < 2))
        setClipSelected(std::nullopt);
    // Unlike captionsChanged(), this sets the text even while the field has focus, so an undo
    // during typing shows the restored words.
    if (selection_.caption) {
        if (*selection_.caption >= state_.captions.size())
            setCaptionSelected(std::nullopt);
        else
            captionField_->setText(
                QString::fromStdString(state_.captions[*selection_.caption].text));
    }
    if (selection_.zoom && *selection_.zoom >= state_.zoom.size())
        setSelected(std::nullopt);
    // A blur span can outlast the change while its selected box does not. Then only the box is
    // deselected, both in the selection and in the overlay's own copy.
    if (selection_.blur && *selection_.blur >= state_.blur.size()) {
        setBlurSelected(std::nullopt);
    } else if (selection_.blur && selection_.box &&
               *selection_.box >= state_.blur[*selection_.blur].boxes.size()) {
        selection_.box.reset();
        boxes_->selected.reset();
        boxes_->update();
        updateInspector();
    }
}

// Measured through the time map, so the clips count as well as the trim.
double TrimView::outputLength() const
{
    return TimeMap(state_.range.start, state_.range.end, state_.clips.segments()).duration();
}

std::optional<TrimView::SaveRefusal> TrimView::saveRefusal() const
{
    const TrimRange& range = state_.range;
    if (range.duration < 1)
        return SaveRefusal::tooShort;
    const double length = outputLength();
    if (length < 0.5)
        return SaveRefusal::tooShort;
    // Differences up to 0.0005 s at either end count as untrimmed. Any real edit is accepted here,
    // so the checks below judge only an unedited recording.
    if (range.start > 0.0005 || range.end < range.duration - 0.0005 || !state_.zoom.empty() ||
        !state_.blur.empty() || !state_.captions.empty() || state_.clips.isEdited() ||
        lookActive() || camEdited() || musicActive() || !state_.crop.isWhole())
        return std::nullopt;
    const QSize base = baseSize();
    if (!exportOptions().changes(base.width(), base.height()))
        return SaveRefusal::unchanged;
    // A little slack lets a recording that is 0.04 s over the limit through.
    if (exportOptions().gif && length > ExportOptions::gifMaxSeconds + 0.05)
        return SaveRefusal::gifTooLong;
    return std::nullopt;
}

// The webcam counts as edited when it is turned off, has a custom look, or is hidden in at least
// one clip.
bool TrimView::camEdited() const
{
    if (!camFile_)
        return false;
    const CameraLook& cam = state_.camLook;
    if (!cam.show || cam.custom)
        return true;
    const std::vector<bool>& hidden = state_.clips.camHidden();
    return std::find(hidden.begin(), hidden.end(), true) != hidden.end();
}

bool TrimView::hasClicks() const
{
    if (!events_)
        return false;
    return std::any_of(events_->events.begin(), events_->events.end(),
                       [](const RecEvents::Event& e) { return e.k != "M"; });
}

// The size the export options are measured against: the crop's pixels, or the whole video with
// fractions cut off, so 1919.7 gives 1919.
QSize TrimView::baseSize() const
{
    const int w = int(videoSize_.width());
    const int h = int(videoSize_.height());
    if (state_.crop.isWhole())
        return {w, h};
    const CropRect::Pixels pixels = state_.crop.pixels(w, h);
    return {pixels.w, pixels.h};
}

} // namespace zevrin
