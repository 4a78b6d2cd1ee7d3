/*
 * Assembles the video editor's main view and connects its controls to one edit document. The
 * constructor puts the saved choices into doc_, opens the recording, has the controls built, wires
 * their callbacks and only then starts loading; makeStartingEdit gives the document its length and
 * first zooms. Callback lambdas hold the view through a QPointer, do nothing once it is gone, and
 * otherwise hand changes to doc_ or to a method of the view. They read the edit from state_ and
 * the selection from selection_, while the playback position is read and moved through preview_.
 */
#include "Editor/TrimView.h"

#include "Editor/BlurBoxesView.h"
#include "Editor/CaptionJob.h"
#include "Editor/CropOverlay.h"
#include "Editor/EditorLabel.h"
#include "Editor/EditorPreferences.h"
#include "Editor/EditorTools.h"
#include "Editor/ProgressRow.h"
#include "Editor/RoundButton.h"
#include "Editor/SplitBar.h"
#include "Editor/TimeRuler.h"
#include "Editor/TimelineScroller.h"
#include "Editor/TrimStrip.h"
#include "Editor/VideoBox.h"
#include "Editor/ZoomTrackView.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/LogoMark.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Settings/UserDefaults.h"

#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace zevrin {

// The parameters are moved into members, so the body has to read file_, recording_ and env_; the
// parameters are left in a moved-from state. env_.settings is dereferenced at once and must not be
// null.
TrimView::TrimView(QString file, MediaInfo recording, EditorEnvironment environment,
                   QWidget* parent)
    : BrandView(parent), file_(std::move(file)), recording_(std::move(recording)),
      env_(std::move(environment))
{
    // The edit starts from the saved choices.
    UserDefaults& settings = *env_.settings;
    doc_.change([&settings](EditState& e) {
        e.camLook = EditorPreferences::savedCamLook(settings);
        e.music = EditorPreferences::savedMusic(settings);
        e.look = EditorPreferences::savedLook(settings);
    });
    // Without a file the view reads no side files.
    if (!file_.isEmpty())
        rec_.readSideFiles(env_.sideFiles, file_.toStdString());
    // Set before the player is built from it. The side files are read earlier because they can
    // fill rec_.pointerClean, which decides whether a player is made here at all; the code that
    // follows must not count on player_.
    asset_ = MediaComposition::of(recording_);
    // A pointer drawer waits for loading to join the clean copy with the sound; otherwise the
    // recording plays as it is.
    if (!rec_.pointerClean)
        player_ = std::make_unique<PreviewPlayer>(asset_, env_.sinks, *env_.clock);
    // Has to come before the wiring, which dereferences the buttons, rows and labels without null
    // checks.
    EditorChrome::build(*this, file_);
    resize(int(startWidth), int(startHeight));
    // A QPointer turns null when the view is destroyed, so a callback that outlives it can find
    // out and do nothing.
    QPointer<TrimView> self(this);
    saveButton_->action = [self] {
        if (self)
            self->popovers_.showExport();
    };
    cancelButton_->action = bound<&TrimView::closeIfAllowed>();
    // The camera tool waits until loading finds webcam frames.
    tools_->onTool = [self](EditorTools::Tool tool) {
        if (self)
            self->useTool(int(tool));
    };
    tools_->leftOut = {EditorTools::Tool::camera};
    tools_->update();
    fullButton_->glyph = QStringLiteral("arrow.up.left.and.arrow.down.right");
    fullButton_->setToolTip(EditorInspector::text("Full screen (F)"));
    fullButton_->action = [self] {
        if (self)
            self->placement_.toggleFullScreen();
    };
    // Hiding the webcam in the selected clip.
    auto camHidden = [self](bool hidden) {
        // The optional is tested before it is dereferenced, so without a selected clip nothing
        // happens. The preview is refreshed only when setCamHidden returns true.
        if (self && self->selection_.clip &&
            self->doc_.setCamHidden(*self->selection_.clip, hidden))
            self->preview_.update();
    };
    hideCamButton_->action = [camHidden] { camHidden(true); };
    showCamButton_->action = [camHidden] { camHidden(false); };
    hideCamButton_->setToolTip(EditorInspector::text("Hides the webcam in this part"));
    wireClipControls();
    wireSpanRows();
    wireOverlays();
    wireZoomControls();
    // Only the user's edits count: the field's own refills from the edit must not write back.
    connect(captionField_, &QLineEdit::textEdited, this, &TrimView::captionTyped);
    // Qt sends editingFinished on Return and also when the field loses focus, so leaving the field
    // ends the caption edit too.
    connect(captionField_, &QLineEdit::editingFinished, this, &TrimView::captionEditEnded);
    camera_.wire();
    updateInspector();
    // The tool row, the split bar, the timeline's controls and the picture's buttons lie above
    // the views they overlap.
    tools_->raise();
    // raise puts a widget above all its siblings, so of these calls the later ones end on top.
    // Changing their order changes which control gets a click where two overlap.
    splitBar_->raise();
    placement_.wire();
    fullButton_->raise();
    hideCamButton_->raise();
    showCamButton_->raise();
    hideCamButton_->hide();
    showCamButton_->hide();
    // Comes after all the wiring and before load, so whatever it sets up is already in place when
    // loading starts to change things.
    watchDocument();
    session_.load();
}

TrimView::~TrimView()
{
    // Set before the two steps below, so anything that checks stopped_ while the join waits
    // already sees that the view is closing.
    stopped_ = true;
    // The loader's thread holds no pointer to the view; joining it here keeps its result from
    // outliving the view's queue.
    session_.join();
    // The player's render thread reads the preview's stores, which are destroyed before it.
    player_.reset();
}

// Fills the document for a video of the given length. defaultScale_ is settled first because the
// automatic zooms are planned with it.
void TrimView::makeStartingEdit(double length)
{
    const std::optional<double> scale = env_.settings->find(EditorPreferences::Keys::zoomScale);
    // A missing value, a NaN or an infinity gives the fallback; a finite stored value is taken as
    // it is, with no range check here.
    defaultScale_ =
        scale && std::isfinite(*scale) ? *scale : EditorPreferences::Keys::zoomScale.fallback;
    std::vector<ZoomSegment> zooms;
    // With the setting off, zooms stays empty and the edit starts without any.
    if (env_.settings->get(EditorPreferences::Keys::autoZoom))
        zooms = ZoomPlan::autoSegments(rec_.events, length, defaultScale_);
    doc_.start(length, zooms);
    // Runs after start, so the views are placed with the new edit already in the document.
    placement_.relayout();
}

void TrimView::wireClipControls()
{
    QPointer<TrimView> self(this);
    // The chip index points into clipSpeeds and is checked at both ends before the cast to size_t.
    // During an export the choice is ignored.
    speedChips_->onChange = [self](int i) {
        if (!self || !self->selection_.clip || self->exporting() || i < 0 ||
            size_t(i) >= EditorInspector::clipSpeeds.size())
            return;
        self->doc_.setClipSpeed(*self->selection_.clip, EditorInspector::clipSpeeds[size_t(i)]);
    };
    cutClipButton_->action = bound<&TrimView::deleteSelected>();
    cutClipButton_->setToolTip(EditorInspector::text("Takes this clip out of the video (⌫)"));
    restoreClipButton_->action = [self] {
        if (!self || !self->selection_.clip || *self->selection_.clip >= self->state_.clips.count())
            return;
        const size_t clip = *self->selection_.clip;
        // Only a cut clip, stored with speed 0, can be put back. It returns at speed 1: a clip
        // that ran at 2 before it was cut does not get the 2 back.
        if (self->state_.clips.speeds()[clip] != 0)
            return;
        self->doc_.setClipSpeed(clip, 1);
    };
    restoreClipButton_->setToolTip(EditorInspector::text("Puts this clip back in the video"));
    joinClipButton_->action = [self] {
        if (self)
            self->doc_.joinClip();
    };
    joinClipButton_->setToolTip(EditorInspector::text("Joins this clip with the next one"));
    // The strip calls this at the press, before its first onScrub, so the clip is selected before
    // the playhead moves. With a single clip there is nothing to choose between, and the selection
    // is cleared.
    strip_->onClick = [self](double t) {
        if (!self)
            return;
        const ClipList& clips = self->state_.clips;
        self->doc_.selectClip(clips.count() >= 2 ? std::optional<size_t>(clips.clip(t))
                                                 : std::nullopt);
    };
    // moveHandle takes the start first and the end second; nullopt marks the side that is not
    // being dragged. The strip reports unclamped times here, so t may lie outside the video.
    strip_->onStart = [self](double t, bool done) {
        if (self)
            self->moveHandle(t, std::nullopt, done);
    };
    strip_->onEnd = [self](double t, bool done) {
        if (self)
            self->moveHandle(std::nullopt, t, done);
    };
    strip_->onScrub = bound<&TrimView::scrub, double>();
    strip_->onScrubEnd = bound<&TrimView::scrubEnd>();
    // The strip calls this at the press on a handle, before onStart or onEnd reports a new time,
    // so remember sees the edit as it was before the drag.
    strip_->onDragBegan = bound<&TrimView::remember>();
    strip_->onMenu = [self](QMouseEvent* event, double t) {
        if (self)
            self->menus_.showClipMenu(event, t);
    };
}

void TrimView::wireSpanRows()
{
    QPointer<TrimView> self(this);
    // What differs between the three rows: the track, its selection and the seek offset.
    auto wire = [this, self](ZoomTrackView* row, auto track, EditDocument::Track kind, auto select,
                             double after) {
        // The row passes nullopt when its selection is cleared; that still goes to select but
        // moves no playhead. The track is a member pointer applied to state_ at each call, so the
        // index is checked against the current segments, not a copy from wiring time.
        row->onSelect = [self, track, select, after](std::optional<size_t> i) {
            if (!self)
                return;
            select(*self, i);
            if (i && *i < (self->state_.*track).size()) {
                self->preview_.pause();
                // Lands slightly inside the span instead of on its edge, but not before the kept
                // range. A zoom starting at 3 seeks to 3.05; if the range starts at 4, it seeks to
                // 4.
                self->preview_.seek(std::max(self->state_.range.start,
                                             (self->state_.*track).segments()[*i].start + after));
            }
        };
        row->onBegin = bound<&TrimView::remember>();
        row->onFinish = bound<&TrimView::dropEmptyUndo>();
        row->onMove = [self, kind](size_t i, double t) {
            if (self)
                self->doc_.moveSpan(kind, i, t);
        };
        row->onResizeStart = [self, kind](size_t i, double t) {
            if (self)
                self->doc_.setSpanStart(kind, i, t);
        };
        row->onResizeEnd = [self, kind](size_t i, double t) {
            if (self)
                self->doc_.setSpanEnd(kind, i, t);
        };
        row->onScrub = bound<&TrimView::scrub, double>();
        row->onScrubEnd = bound<&TrimView::scrubEnd>();
    };
    wire(
        captionView_, &EditState::captions, EditDocument::Track::captions,
        [](TrimView& v, std::optional<size_t> i) { v.doc_.selectCaption(i); }, 0.02);
    wire(
        blurView_, &EditState::blur, EditDocument::Track::blur,
        [](TrimView& v, std::optional<size_t> i) { v.doc_.selectBlur(i); }, 0.05);
    wire(
        zoomView_, &EditState::zoom, EditDocument::Track::zoom,
        [](TrimView& v, std::optional<size_t> i) {
            // Clearing the zoom selection clears the blur selection as well, while choosing a zoom
            // leaves blur to the document.
            v.doc_.selectZoom(i);
            if (!i)
                v.doc_.selectBlur(std::nullopt);
        },
        0.05);
    // The zoom row's drags rebuild the zoom plan once, when they end.
    zoomView_->onBegin = [self] {
        if (!self)
            return;
        self->remember();
        self->zoomDragging_ = true;
    };
    // This onFinish and the onBegin above replace the ones wire gave the row. They must therefore
    // be assigned after it, and they call remember and dropEmptyUndo themselves.
    zoomView_->onFinish = [self] {
        if (!self)
            return;
        // Lowered before zoomChanged, so that call already sees the drag as over.
        self->zoomDragging_ = false;
        self->zoomChanged();
        self->dropEmptyUndo();
    };
    captionView_->onAdd = [self](double t) {
        if (!self)
            return;
        // With no captions yet, the menu opens instead and the pressed time is not used; otherwise
        // an empty caption track would be started by hand at t.
        if (self->state_.captions.empty())
            self->menus_.showCaptionMenu(nullptr, false);
        else
            self->addCaption(t);
    };
    captionView_->onMenu = [self](QMouseEvent* event) {
        if (self)
            self->menus_.showCaptionMenu(event, false);
    };
    blurView_->onAdd = bound<&TrimView::addBlur, double>();
    zoomView_->onAdd = bound<&TrimView::addZoom, double>();
    deleteCaptionButton_->action = bound<&TrimView::deleteSelected>();
    deleteCaptionButton_->setToolTip(EditorInspector::text("Delete this caption (⌫)"));
    captionMenuButton_->action = [self] {
        if (self)
            self->menus_.showCaptionMenu(nullptr, false);
    };
    captionMenuButton_->setToolTip(
        EditorInspector::text("Make captions again, language, show in the video"));
    ruler_->onScrub = bound<&TrimView::scrub, double>();
    ruler_->onScrubEnd = bound<&TrimView::scrubEnd>();
}

void TrimView::wireOverlays()
{
    QPointer<TrimView> self(this);
    cropView_->onBegin = bound<&TrimView::remember>();
    cropView_->onChange = [self](CropRect rect) {
        if (self)
            self->doc_.setCrop(rect);
    };
    cropView_->onFinish = bound<&TrimView::dropEmptyUndo>();
    // The overlay counts boxes with int and the document with size_t. A negative index becomes no
    // selection here, and in onChange it is ignored, since cast to size_t it would turn into a
    // huge index.
    boxes_->onSelect = [self](std::optional<int> i) {
        if (self)
            self->doc_.selectBox(i && *i >= 0 ? std::optional<size_t>(size_t(*i))
                                              : std::optional<size_t>());
    };
    boxes_->onBegin = bound<&TrimView::remember>();
    boxes_->onFinish = bound<&TrimView::dropEmptyUndo>();
    boxes_->onChange = [self](int i, BlurBox box) {
        if (self && i >= 0)
            self->doc_.setBox(size_t(i), box);
    };
    // Returns the new box's index so the overlay knows which one it added, or nullopt when the
    // document added none or the view is gone.
    boxes_->onAdd = [self](BlurBox box) -> std::optional<int> {
        if (!self)
            return std::nullopt;
        const std::optional<size_t> added = self->doc_.addBox(box);
        return added ? std::optional<int>(int(*added)) : std::nullopt;
    };
    // The style is set only while the selected blur still exists in state_, since a selection can
    // name an index past the end of a shortened track.
    styleChips_->onChange = [self](int i) {
        if (!self || !self->selection_.blur || self->exporting() ||
            *self->selection_.blur >= self->state_.blur.size() || i < 0 ||
            size_t(i) >= BlurSegment::allStyles.size())
            return;
        self->doc_.setBlurStyle(BlurSegment::allStyles[size_t(i)]);
    };
    addBoxButton_->action = [self] {
        if (self)
            self->doc_.addStandardBox();
    };
    addBoxButton_->setToolTip(
        EditorInspector::text("Another box hidden at the same time (or drag on the picture)"));
    deleteBoxButton_->action = bound<&TrimView::deleteSelected>();
    deleteBlurButton_->action = bound<&TrimView::deleteBlur>();
}

void TrimView::wireZoomControls()
{
    QPointer<TrimView> self(this);
    video_->onClick = bound<&TrimView::togglePlay>();
    playButton_->action = bound<&TrimView::togglePlay>();
    playButton_->setToolTip(EditorInspector::text("Play / pause (Space)"));
    scaleChips_->onChange = [self](int i) {
        const auto scales = PieceTrack<ZoomSegment>::scales();
        if (self && i >= 0 && size_t(i) < scales.size())
            self->setScale(scales[size_t(i)]);
    };
    autoButton_->action = bound<&TrimView::autoZoom>();
    autoButton_->setToolTip(EditorInspector::text(
        "Puts a zoom on every burst of clicks and typing (replaces the zooms you have)"));
    addButton_->action = [self] {
        // The time is read when the button is pressed, not when it is wired, so the zoom goes
        // where the playhead is at that moment.
        if (self)
            self->addZoom(self->preview_.now());
    };
    addButton_->setToolTip(EditorInspector::text("Adds a zoom at the playhead (Z)"));
    deleteButton_->action = bound<&TrimView::deleteSelected>();
    deleteButton_->setToolTip(EditorInspector::text("Delete the selected zoom (⌫)"));
    clearButton_->action = [self] {
        if (!self)
            return;
        self->doc_.clearZooms();
        // Clearing is also kept as a setting: makeStartingEdit reads it, and while it is false a
        // new edit starts without automatic zooms.
        self->env_.settings->set(EditorPreferences::Keys::autoZoom, false);
    };
}

void TrimView::resizeEvent(QResizeEvent* event)
{
    BrandView::resizeEvent(event);
    placement_.relayout();
}

// Runs the tool with the given number. A number matching no tool still ends cropping and updates
// the tracks, but does nothing else.
void TrimView::useTool(int tool)
{
    using EditorTool = EditorTools::Tool;
    if (exporting())
        return;
    const auto chosen = EditorTool(tool);
    if (chosen == EditorTool::crop) {
        toggleCrop();
    } else {
        // Any other tool closes the crop mode first, so its change is not made while cropping is
        // still open. Choosing crop again goes through toggleCrop above.
        if (cropping_)
            endCrop();
        switch (chosen) {
        case EditorTool::cut:
            splitClip(preview_.now());
            break;
        case EditorTool::zoom:
            addZoom(preview_.now());
            break;
        case EditorTool::blur:
            addBlur(preview_.now());
            break;
        case EditorTool::speed:
            menus_.showSpeedMenu();
            break;
        case EditorTool::captions:
            menus_.showCaptionMenu(nullptr, true);
            break;
        case EditorTool::style:
            popovers_.showStyle();
            break;
        case EditorTool::camera:
            popovers_.showCamera();
            break;
        case EditorTool::music:
            popovers_.showMusic();
            break;
        case EditorTool::crop:
            break;
        }
    }
    updateTracks();
}

void TrimView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), resolve(Brand::paper));
    if (fullScreen_)
        return;
    // The seam runs through the middle of the split bar: a bar 9 high at 300 has its integer
    // centre at 304, so the seam is 304.5. While the bar has no height, the seam lies 415 above
    // the bottom edge, at 485 in a view 900 high.
    const double seam =
        splitBar_->height() > 0 ? splitBar_->geometry().center().y() + 0.5 : double(height()) - 415;
    painter.fillRect(QRectF(0, seam - 1, width(), 1), resolve(Brand::line));
    painter.fillRect(QRectF(0, seam, width(), double(height()) - seam), resolve(Brand::soft));
}

QString TrimView::inspectorTitleText() const
{
    // static_cast does no check at run time, so inspectorTitle_ must really point to an
    // EditorLabel; the same holds for inspectorDetail_ below.
    return static_cast<EditorLabel*>(inspectorTitle_)->text();
}

QString TrimView::inspectorDetailText() const
{
    return static_cast<EditorLabel*>(inspectorDetail_)->text();
}

} // namespace zevrin
