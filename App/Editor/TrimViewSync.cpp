// The document's observers of the editor's root view: every view that shows a part of the edit
// follows it, with the inspector, the Save button and the tool row.

#include "Editor/TrimView.h"

#include "Core/Edit/ZoomPlan.h"
#include "Editor/BlurBoxesView.h"
#include "Editor/ControlAlpha.h"
#include "Editor/CropOverlay.h"
#include "Editor/CropPanel.h"
#include "Editor/EditorLabel.h"
#include "Editor/EditorPreferences.h"
#include "Editor/TimeRuler.h"
#include "Editor/TrimStrip.h"
#include "Editor/ZoomTrackView.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Media/PreviewPlayer.h"

#include <QLineEdit>

#include <cmath>

namespace zevrin {

namespace {

// Keeps the order of the segments, so a span's index is also its segment's index. The selection
// relies on this, since the same number is given to the track view and used to look into the
// track.
template <typename T, typename Label>
std::vector<ZoomTrackView::Span> spansOf(const PieceTrack<T>& track, Label label)
{
    std::vector<ZoomTrackView::Span> spans;
    for (const T& s : track.segments())
        spans.push_back({s.start, s.end, label(s)});
    return spans;
}

} // namespace

void TrimView::refreshSaveButton()
{
    // The button opens the save options, and only there can an untouched recording become
    // worth saving (as a GIF, at a smaller size): it stays on for that, and the save tells in
    // words why it refuses. An edit too short to save turns it off.
    const bool enabled = saveRefusal() != SaveRefusal::tooShort && !exporting() && !listening();
    setControlOn(saveButton_, enabled);
}

void TrimView::rangeChanged()
{
    // Only another duration resets the time window. Trimming a 60 s recording to 10–50 s leaves
    // the duration at 60, so the visible window stays where it is. A negative duration becomes an
    // empty window.
    if (std::abs(timeWindow_.duration - state_.range.duration) > 1e-9)
        placement_.setTimeWindow(TimeWindow(std::max(state_.range.duration, 0.0)));
    // The views hold their own copies of the range, so one left out here would go on drawing the
    // old trim.
    strip_->range = state_.range;
    zoomView_->range = state_.range;
    blurView_->range = state_.range;
    captionView_->range = state_.range;
    ruler_->range = state_.range;
    for (QWidget* view :
         std::initializer_list<QWidget*>{strip_, zoomView_, blurView_, captionView_, ruler_})
        view->update();
    updateKept();
    refreshSaveButton();
}

void TrimView::zoomChanged()
{
    zoomView_->duration = state_.range.duration;
    zoomView_->spans = spansOf(state_.zoom, [](const ZoomSegment& z) {
        return QString::fromStdString(PieceTrack<ZoomSegment>::label(z.scale));
    });
    zoomView_->update();
    // During a drag only the track and the inspector follow. The plan, the preview and the Save
    // button wait for a call with zoomDragging_ off, so whoever ends a drag has to clear the flag
    // and come through here again.
    if (zoomDragging_) {
        updateInspector();
        return;
    }
    // No plan at all stands for no zoom. The save hands over this same plan_, so it has to be
    // rebuilt before a save can start from the changed zooms.
    if (state_.zoom.empty())
        plan_.reset();
    else
        plan_.emplace(state_.zoom.segments(), rec_.events, state_.range.duration);
    if ((lookActive() || rec_.camFile || !state_.crop.isWhole()) && !selection_.blur && !cropping_)
        preview_.update();
    refreshSaveButton();
    updateInspector();
    // Ticks at the current time so the new plan reaches the picture without waiting for playback
    // to move on.
    if (player_)
        preview_.tick(preview_.now());
    updateTracks();
}

void TrimView::blurChanged()
{
    blurView_->duration = state_.range.duration;
    blurView_->spans = spansOf(state_.blur, [](const BlurSegment& b) {
        return b.style == BlurSegment::Style::pixelate ? L10n::text(QStringLiteral("Pixelate"))
                                                       : L10n::text(QStringLiteral("Blur"));
    });
    blurView_->update();
    blurStore_.setValue(state_.blur.segments());
    preview_.update();
    preview_.showBoxes();
    refreshSaveButton();
    updateInspector();
    preview_.redrawPaused();
    updateTracks();
}

void TrimView::captionsChanged()
{
    captionView_->duration = state_.range.duration;
    // A caption without text still gets a visible label on its pill.
    captionView_->spans = spansOf(state_.captions, [](const Caption& c) {
        return c.text.empty() ? QStringLiteral("\u2026") : QString::fromStdString(c.text);
    });
    captionView_->update();
    // The field is left alone while it has focus, because setText() would move the cursor to the
    // end in the middle of typing. The index is checked because apply() calls this with a new,
    // perhaps shorter, list before it drops stale selections.
    if (selection_.caption && *selection_.caption < state_.captions.size() &&
        !captionField_->hasFocus())
        captionField_->setText(
            QString::fromStdString(state_.captions.segments()[*selection_.caption].text));
    refreshSaveButton();
    updateInspector();
    if (player_)
        preview_.tick(preview_.now());
    updateTracks();
}

void TrimView::clipsChanged()
{
    strip_->clips = state_.clips;
    strip_->update();
    // The clips also say where the webcam is hidden, so with a camera movie a clip change alters
    // the picture too.
    if (rec_.camFile)
        preview_.update();
    updateKept();
    refreshSaveButton();
    updateInspector();
}

void TrimView::lookChanged()
{
    // The look is remembered in the settings as well as in the edit, but only with a file open, so
    // an empty editor doesn't overwrite the saved one.
    if (!file_.isEmpty())
        EditorPreferences::setSavedLook(state_.look, *env_.settings);
    blurStore_.setLook(state_.look);
    preview_.update();
    refreshSaveButton();
    updateTracks();
}

void TrimView::camChanged()
{
    if (!file_.isEmpty())
        EditorPreferences::setSavedCamLook(state_.camLook, *env_.settings);
    preview_.update();
    refreshSaveButton();
    updateTracks();
}

void TrimView::cropChanged()
{
    // A crop the overlay already shows, such as one just dragged there, costs no repaint. The
    // ratio below is set either way.
    if (!(cropView_->crop == state_.crop)) {
        cropView_->crop = state_.crop;
        cropView_->update();
    }
    cropView_->ratio = ratio(state_.crop.shape);
    // The crop panel exists for this purpose only while its popover is shown. Otherwise the lookup
    // finds nothing and the step is skipped.
    if (QWidget* popover = popovers_.shown(Popover::crop))
        if (auto* panel = popover->findChild<CropPanel*>()) {
            panel->crop = state_.crop;
            panel->sync();
        }
    if (!cropping_)
        preview_.update();
    refreshSaveButton();
    updateTracks();
}

// Connects the document to the handlers above. Music and selection also receive the old value,
// because their handlers compare it with the new one or need to know what was replaced. The
// callbacks capture this, so they must not run after the view is gone.
void TrimView::watchDocument()
{
    EditDocument::Observers& o = doc_.observers;
    o.range = [this] { rangeChanged(); };
    o.zoom = [this] { zoomChanged(); };
    o.blur = [this] { blurChanged(); };
    o.captions = [this] { captionsChanged(); };
    o.clips = [this] { clipsChanged(); };
    o.look = [this] { lookChanged(); };
    o.cam = [this] { camChanged(); };
    o.music = [this](const MusicLook& old) { musicChanged(old); };
    o.crop = [this] { cropChanged(); };
    o.selection = [this](const EditSelection& old) { selectionChanged(old); };
}

// The new selection is already in selection_ when this runs; old serves only to tell what changed.
void TrimView::selectionChanged(const EditSelection& old)
{
    const EditSelection& now = selection_;
    zoomView_->selected = now.zoom;
    strip_->selectedClip = now.clip;
    blurView_->selected = now.blur;
    captionView_->selected = now.caption;
    for (QWidget* view :
         std::initializer_list<QWidget*>{zoomView_, strip_, blurView_, captionView_})
        view->update();
    // The text is loaded only when another caption becomes selected, so a change of zoom or blur
    // selection doesn't disturb the field.
    if (old.caption != now.caption && now.caption && *now.caption < state_.captions.size())
        captionField_->setText(QString::fromStdString(state_.captions[*now.caption].text));
    // The picture shows the whole edit only while no blur span is selected.
    if (old.blur.has_value() != now.blur.has_value() &&
        (lookActive() || !state_.crop.isWhole() || rec_.camFile))
        preview_.update();
    preview_.showBoxes();
    updateInspector();
}

void TrimView::updateInspector()
{
    // Selecting any part of the edit leaves crop mode, before the inspector is described.
    if (cropping_ && (selection_.zoom || selection_.clip || selection_.blur || selection_.caption))
        endCrop();
    EditorInspector::Input input;
    // The input points at the live edit and events instead of copying them, so it is good only for
    // the describe() call below.
    input.edit = &state_;
    input.selection = selection_;
    input.events = rec_.events ? &*rec_.events : nullptr;
    input.camMovie = rec_.camFile.has_value();
    input.defaultScale = defaultScale_;
    inspector_ = EditorInspector::describe(input);
    showInspector(inspector_);
    placement_.layoutInspector(inspectorY_);
    // Comes last so that the chrome stays hidden in full screen after the inspector has been shown
    // and laid out.
    if (fullScreen_)
        placement_.hideChrome();
}

void TrimView::updateKept()
{
    // Another unchecked cast: keptLabel_ has to be an EditorLabel.
    static_cast<EditorLabel*>(keptLabel_)
        ->setText(EditorInspector::keptText(state_.range, state_.clips));
}

bool TrimView::lookActive() const
{
    return doc_.lookActive(rec_.facts());
}

} // namespace zevrin
