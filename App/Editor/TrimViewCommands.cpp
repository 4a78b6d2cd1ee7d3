// Playback and the edit commands of the editor's root view. The commands change the edit
// through the document, which records their undo steps; the view beeps when one is refused and
// shows what it selected.

#include "Editor/TrimView.h"

#include "Editor/BlurBoxesView.h"
#include "Editor/CropOverlay.h"
#include "Editor/CropPanel.h"
#include "Editor/EditorPreferences.h"
#include "Editor/PreviewTransport.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Settings/UserDefaults.h"

#include <QApplication>
#include <QLineEdit>

#include <set>

namespace zevrin {

// Hands the edit commands to the document and beeps when it turns one down. Undo, redo and `apply`
// end a zoom drag first and afterwards put the selected caption's words back into the field. Crop
// mode lives in `cropping_`: `beginCrop` clears the selections and opens the overlay and its
// panel, and `endCrop` takes both away while the crop itself stays in the edit. `updateTracks`
// compares the rows and lit tools with those last shown, so layout and repaint run only on a
// difference.
void TrimView::updateTracks()
{
    const EditorLayout::Rows rows = placement_.rows();
    const std::vector<bool> shown(rows.begin(), rows.end());
    // The first blur, for example, turns {true, false, false} into {true, true, false} and lays
    // the view out again; a second blur changes nothing here.
    if (shown != lastTracks_) {
        lastTracks_ = shown;
        placement_.relayout();
    }
    std::set<EditorTools::Tool> active;
    // A tool is lit while its popover is open or while the edit makes use of it, so the crop tool
    // stays lit after crop mode as long as the crop is not the whole picture.
    if (popovers_.shown(Popover::style) || lookActive())
        active.insert(EditorTools::Tool::style);
    if (popovers_.shown(Popover::camera) || doc_.camEdited(rec_.facts()))
        active.insert(EditorTools::Tool::camera);
    if (popovers_.shown(Popover::music) || musicActive())
        active.insert(EditorTools::Tool::music);
    if (cropping_ || !state_.crop.isWhole())
        active.insert(EditorTools::Tool::crop);
    if (active != tools_->active) {
        tools_->active = std::move(active);
        tools_->update();
    }
}

// --- Undo ----------------------------------------------------------------------------------------

void TrimView::beep()
{
    if (beepHook)
        beepHook();
    else
        QApplication::beep();
}

void TrimView::undoMove(bool redo)
{
    // The stack for the asked direction is looked at first, so a refused undo leaves a zoom drag
    // as it was.
    if ((redo ? doc_.redoStack() : doc_.undoStack()).empty()) {
        beep();
        return;
    }
    zoomDragging_ = false;
    doc_.undoMove(redo);
    showCaptionText();
}

void TrimView::apply(const EditState& s)
{
    zoomDragging_ = false;
    doc_.apply(s);
    showCaptionText();
}

void TrimView::showCaptionText()
{
    // The index is checked because a restored edit can hold fewer captions: with three captions,
    // index 3 is already out of range.
    if (selection_.caption && *selection_.caption < state_.captions.size())
        captionField_->setText(QString::fromStdString(state_.captions[*selection_.caption].text));
}

// --- Clips and spans -----------------------------------------------------------------------------

void TrimView::deleteSelected()
{
    if (!doc_.deleteSelected())
        beep();
}

void TrimView::deleteBlur()
{
    if (!doc_.deleteBlur())
        beep();
}

void TrimView::splitClip(double t)
{
    if (!doc_.splitClip(t))
        beep();
}

void TrimView::addZoom(double t)
{
    if (!doc_.addZoom(t, defaultScale_))
        beep();
}

void TrimView::addBlur(double t)
{
    if (!doc_.addBlur(t))
        beep();
}

void TrimView::addCaption(double t)
{
    // The field gets the focus at once, so the next letters become the caption's words instead of
    // the editor's keys.
    if (doc_.addCaption(t))
        captionField_->setFocus(Qt::OtherFocusReason);
    else
        beep();
}

void TrimView::setScale(double scale)
{
    if (exporting())
        return;
    // With a zoom selected the scale is that zoom's own matter; the default for new zooms and the
    // stored setting stay as they are.
    if (selection_.zoom) {
        doc_.setScale(scale);
        return;
    }
    defaultScale_ = scale;
    env_.settings->set(EditorPreferences::Keys::zoomScale, scale);
    doc_.setScale(scale);
    updateInspector();
}

void TrimView::autoZoom()
{
    if (!doc_.autoZoom(rec_.facts(), defaultScale_)) {
        beep();
        return;
    }
    // The setting is stored only after zooms were really made, not after a refusal.
    env_.settings->set(EditorPreferences::Keys::autoZoom, true);
}

// --- Trim handles --------------------------------------------------------------------------------

void TrimView::moveHandle(std::optional<double> start, std::optional<double> end, bool done)
{
    preview_.pause();
    const double p = doc_.moveHandle(start, end, rec_.fps);
    preview_.pause();
    preview_.tick(p);
    preview_.updateStill(p);
    scrubLast_ = p;
    preview_.transport().scrubSeek(p, done);
    // The end of the gesture clears the last scrub time and drops the undo step if the handle did
    // not change the edit.
    if (done) {
        scrubLast_.reset();
        doc_.dropEmptyUndo();
    }
}

// --- Questions about the edit --------------------------------------------------------------------

std::optional<TrimView::SaveRefusal> TrimView::saveRefusal() const
{
    return doc_.saveRefusal(rec_.facts(), saveController_.options(), musicActive());
}

QSize TrimView::baseSize() const
{
    return doc_.baseSize(rec_.facts().video);
}

// --- Crop mode -----------------------------------------------------------------------------------

void TrimView::beginCrop()
{
    // Without a known video width there is nothing to measure a crop against; this case and the
    // other two return without a beep.
    if (exporting() || cropping_ || rec_.videoSize.width() <= 0)
        return;
    preview_.pause();
    doc_.selectZoom(std::nullopt);
    doc_.selectBlur(std::nullopt);
    doc_.selectCaption(std::nullopt);
    doc_.selectClip(std::nullopt);
    for (Popover p : {Popover::style, Popover::camera, Popover::music})
        popovers_.close(p);
    // Set before the preview and the tracks are refreshed below, because the bubble's place and
    // the lit tools depend on it.
    cropping_ = true;
    const int w = int(rec_.videoSize.width());
    const int h = int(rec_.videoSize.height());
    cropView_->aspect =
        rec_.videoSize.height() > 0 ? rec_.videoSize.width() / rec_.videoSize.height() : 1;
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
        if (self)
            self->doc_.resetCrop();
    };
    panel->onDone = [self] {
        if (self)
            self->endCrop();
    };
    popovers_.show(Popover::crop, panel, EditorTools::Tool::crop, false);
    preview_.update();
    updateTracks();
}

void TrimView::setCropShape(CropRect::Shape shape)
{
    doc_.setCropShape(shape, rec_.facts().video);
}

void TrimView::endCrop()
{
    // Entering full screen calls this whether or not a crop is going on, so the call must do
    // nothing outside crop mode.
    if (!cropping_)
        return;
    cropping_ = false;
    cropView_->hide();
    popovers_.close(Popover::crop);
    // Erased as well as closed: the next `beginCrop` builds a new panel from the crop of that
    // moment.
    popovers_.erase(Popover::crop);
    preview_.update();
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
