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

TrimView::TrimView(QString file, MediaInfo recording, EditorEnvironment environment,
                   QWidget* parent)
    : BrandView(parent), file_(std::move(file)), recording_(std::move(recording)),
      env_(std::move(environment))
{
    // The edit starts from the saved choices.
    UserDefaults& settings = *env_.settings;
    state_.camLook = EditorPreferences::savedCamLook(settings);
    state_.music = EditorPreferences::savedMusic(settings);
    state_.look = EditorPreferences::savedLook(settings);
    // Without a file the view reads no side files.
    readSideFiles();
    asset_ = MediaComposition::of(recording_);
    // A pointer drawer waits for loading to join the clean copy with the sound; otherwise the
    // recording plays as it is.
    if (!pointerClean_)
        player_ = std::make_unique<PreviewPlayer>(asset_, env_.sinks, *env_.clock);
    EditorChrome::build(*this, file_);
    resize(int(startWidth), int(startHeight));
    QPointer<TrimView> self(this);
    saveButton_->action = bound<&TrimView::showExport>();
    cancelButton_->action = [self] {
        if (!self)
            return;
        self->askToClose([self](bool yes) {
            if (self && yes && self->onClose)
                self->onClose();
        });
    };
    // The camera tool waits until loading finds webcam frames.
    tools_->onTool = [self](EditorTools::Tool tool) {
        if (self)
            self->useTool(int(tool));
    };
    tools_->leftOut = {EditorTools::Tool::camera};
    tools_->update();
    fullButton_->glyph = QStringLiteral("arrow.up.left.and.arrow.down.right");
    fullButton_->setToolTip(EditorInspector::text("Full screen (F)"));
    fullButton_->action = bound<&TrimView::toggleFullScreen>();
    // Hiding the webcam in the selected clip.
    auto camHidden = [self](bool hidden) {
        if (!self || !self->selection_.clip || *self->selection_.clip >= self->state_.clips.count())
            return;
        self->remember();
        self->state_.clips.setCamHidden(*self->selection_.clip, hidden);
        self->clipsChanged();
        self->updatePreview(true);
    };
    hideCamButton_->action = [camHidden] { camHidden(true); };
    showCamButton_->action = [camHidden] { camHidden(false); };
    hideCamButton_->setToolTip(EditorInspector::text("Hides the webcam in this part"));
    wireClipControls();
    wireSpanRows();
    wireOverlays();
    wireZoomControls();
    camera_.wire();
    updateInspector();
    // The tool row, the split bar, the timeline's controls and the picture's buttons lie above
    // the views they overlap.
    tools_->raise();
    splitBar_->raise();
    placement_.wire();
    fullButton_->raise();
    hideCamButton_->raise();
    showCamButton_->raise();
    hideCamButton_->hide();
    showCamButton_->hide();
    session_.load();
}

TrimView::~TrimView()
{
    stopped_ = true;
    // The loader's thread holds no pointer to the view; joining it here keeps its result from
    // outliving the view's queue.
    session_.join();
    // The player's render thread reads the preview's stores, which are destroyed before it.
    player_.reset();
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

bool TrimView::saving() const
{
    return export_ || preparing_;
}

void TrimView::setSaveSession(std::shared_ptr<SaveSession> session, std::optional<QString> output,
                              std::optional<QString> gifVideo)
{
    export_ = std::move(session);
    exportURL_ = std::move(output);
    gifVideo_ = std::move(gifVideo);
    refreshSaveButton();
}

void TrimView::readSideFiles()
{
    if (file_.isEmpty())
        return;
    const std::filesystem::path video(file_.toStdString());
    events_ = env_.sideFiles.events(video);
    if (auto pointer = env_.sideFiles.pointer(video)) {
        pointerTrack_ = std::move(pointer->track);
        pointerClean_ = QString::fromStdString(pointer->clean.string());
        // Only a recording with its own pointer track has a separate webcam.
        if (auto camera = env_.sideFiles.camera(video)) {
            camTrack_ = std::move(camera->track);
            camFile_ = QString::fromStdString(camera->movie.string());
        }
    }
}

void TrimView::wireClipControls()
{
    QPointer<TrimView> self(this);
    speedChips_->onChange = [self](int i) {
        if (!self || !self->selection_.clip || self->export_ || i < 0 ||
            size_t(i) >= EditorInspector::clipSpeeds.size())
            return;
        self->remember();
        self->state_.clips.setSpeed(*self->selection_.clip, EditorInspector::clipSpeeds[size_t(i)]);
        self->clipsChanged();
        self->dropEmptyUndo();
    };
    cutClipButton_->action = bound<&TrimView::deleteSelected>();
    cutClipButton_->setToolTip(EditorInspector::text("Takes this clip out of the video (⌫)"));
    restoreClipButton_->action = [self] {
        if (!self || !self->selection_.clip || *self->selection_.clip >= self->state_.clips.count())
            return;
        const size_t clip = *self->selection_.clip;
        if (self->state_.clips.speeds()[clip] != 0)
            return;
        self->remember();
        self->state_.clips.setSpeed(clip, 1);
        self->clipsChanged();
    };
    restoreClipButton_->setToolTip(EditorInspector::text("Puts this clip back in the video"));
    joinClipButton_->action = bound<&TrimView::joinClip>();
    joinClipButton_->setToolTip(EditorInspector::text("Joins this clip with the next one"));
    strip_->onClick = [self](double t) {
        if (!self)
            return;
        const ClipList& clips = self->state_.clips;
        self->setClipSelected(clips.count() >= 2 ? std::optional<size_t>(clips.clip(t))
                                                 : std::nullopt);
    };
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
    strip_->onDragBegan = bound<&TrimView::remember>();
    strip_->onMenu = [self](QMouseEvent* event, double t) {
        if (self)
            self->showClipMenu(event, t);
    };
}

void TrimView::wireSpanRows()
{
    QPointer<TrimView> self(this);
    // What differs between the three rows: the track, its observer and the seek offset.
    auto wire = [this, self](ZoomTrackView* row, auto track, auto changed, auto select,
                             double after) {
        row->onSelect = [self, track, select, after](std::optional<size_t> i) {
            if (!self)
                return;
            select(*self, i);
            if (i && *i < (self->state_.*track).size()) {
                self->pausePreview();
                self->seek(std::max(self->state_.range.start,
                                    (self->state_.*track).segments()[*i].start + after));
            }
        };
        row->onBegin = bound<&TrimView::remember>();
        row->onFinish = bound<&TrimView::dropEmptyUndo>();
        row->onMove = [self, track, changed](size_t i, double t) {
            if (!self)
                return;
            (self->state_.*track).move(i, t);
            ((*self).*changed)();
        };
        row->onResizeStart = [self, track, changed](size_t i, double t) {
            if (!self)
                return;
            (self->state_.*track).setStart(i, t);
            ((*self).*changed)();
        };
        row->onResizeEnd = [self, track, changed](size_t i, double t) {
            if (!self)
                return;
            (self->state_.*track).setEnd(i, t);
            ((*self).*changed)();
        };
        row->onScrub = bound<&TrimView::scrub, double>();
        row->onScrubEnd = bound<&TrimView::scrubEnd>();
    };
    wire(
        captionView_, &EditState::captions, &TrimView::captionsChanged,
        [](TrimView& v, std::optional<size_t> i) { v.setCaptionSelected(i); }, 0.02);
    wire(
        blurView_, &EditState::blur, &TrimView::blurChanged,
        [](TrimView& v, std::optional<size_t> i) { v.setBlurSelected(i); }, 0.05);
    wire(
        zoomView_, &EditState::zoom, &TrimView::zoomChanged,
        [](TrimView& v, std::optional<size_t> i) {
            v.setSelected(i);
            if (!i)
                v.setBlurSelected(std::nullopt);
        },
        0.05);
    // The zoom row's drags rebuild the zoom plan once, when they end.
    zoomView_->onBegin = [self] {
        if (!self)
            return;
        self->remember();
        self->zoomDragging_ = true;
    };
    zoomView_->onFinish = [self] {
        if (!self)
            return;
        self->zoomDragging_ = false;
        self->zoomChanged();
        self->dropEmptyUndo();
    };
    captionView_->onAdd = [self](double t) {
        if (!self)
            return;
        if (self->state_.captions.empty())
            self->showCaptionMenu(false);
        else
            self->addCaption(t);
    };
    captionView_->onMenu = [self](QMouseEvent* event) {
        if (self)
            self->showCaptionMenu(event, false);
    };
    blurView_->onAdd = bound<&TrimView::addBlur, double>();
    zoomView_->onAdd = bound<&TrimView::addZoom, double>();
    deleteCaptionButton_->action = bound<&TrimView::deleteSelected>();
    deleteCaptionButton_->setToolTip(EditorInspector::text("Delete this caption (⌫)"));
    captionMenuButton_->action = [self] {
        if (self)
            self->showCaptionMenu(false);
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
        if (!self)
            return;
        const CropRect old = self->state_.crop;
        self->state_.crop = rect;
        if (!(old == rect))
            self->cropChanged();
    };
    cropView_->onFinish = bound<&TrimView::dropEmptyUndo>();
    boxes_->onSelect = [self](std::optional<int> i) {
        if (!self)
            return;
        self->selection_.box =
            i && *i >= 0 ? std::optional<size_t>(size_t(*i)) : std::optional<size_t>();
        self->boxes_->selected = i;
        self->boxes_->update();
        self->updateInspector();
    };
    boxes_->onBegin = bound<&TrimView::remember>();
    boxes_->onFinish = bound<&TrimView::dropEmptyUndo>();
    boxes_->onChange = [self](int i, BlurBox box) {
        if (!self || !self->selection_.blur || *self->selection_.blur >= self->state_.blur.size())
            return;
        BlurSegment segment = self->state_.blur.segments()[*self->selection_.blur];
        if (i < 0 || size_t(i) >= segment.boxes.size())
            return;
        segment.boxes[size_t(i)] = box;
        self->state_.blur.update(*self->selection_.blur,
                                 [&segment](BlurSegment& s) { s = segment; });
        self->blurChanged();
    };
    boxes_->onAdd = [self](BlurBox box) -> std::optional<int> {
        if (!self || !self->selection_.blur || *self->selection_.blur >= self->state_.blur.size())
            return std::nullopt;
        BlurSegment segment = self->state_.blur.segments()[*self->selection_.blur];
        segment.boxes.push_back(box);
        self->state_.blur.update(*self->selection_.blur,
                                 [&segment](BlurSegment& s) { s = segment; });
        self->blurChanged();
        const int added = int(segment.boxes.size()) - 1;
        self->selection_.box = size_t(added);
        self->boxes_->selected = added;
        self->boxes_->update();
        self->updateInspector();
        return added;
    };
    styleChips_->onChange = [self](int i) {
        if (!self || !self->selection_.blur || self->export_ ||
            *self->selection_.blur >= self->state_.blur.size() || i < 0 ||
            size_t(i) >= BlurSegment::allStyles.size())
            return;
        self->remember();
        BlurSegment segment = self->state_.blur.segments()[*self->selection_.blur];
        segment.style = BlurSegment::allStyles[size_t(i)];
        self->state_.blur.update(*self->selection_.blur,
                                 [&segment](BlurSegment& s) { s = segment; });
        self->blurChanged();
        self->dropEmptyUndo();
    };
    addBoxButton_->action = [self] {
        if (!self || !self->selection_.blur || *self->selection_.blur >= self->state_.blur.size())
            return;
        self->remember();
        BlurSegment segment = self->state_.blur.segments()[*self->selection_.blur];
        const double step = 0.04 * double(segment.boxes.size() % 5);
        segment.boxes.push_back(BlurBox{0.35 + step, 0.42 + step, 0.3, 0.16});
        self->state_.blur.update(*self->selection_.blur,
                                 [&segment](BlurSegment& s) { s = segment; });
        self->blurChanged();
        self->selection_.box = segment.boxes.size() - 1;
        self->boxes_->selected = int(segment.boxes.size()) - 1;
        self->boxes_->update();
        self->updateInspector();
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
        if (self)
            self->addZoom(self->now());
    };
    addButton_->setToolTip(EditorInspector::text("Adds a zoom at the playhead (Z)"));
    deleteButton_->action = bound<&TrimView::deleteSelected>();
    deleteButton_->setToolTip(EditorInspector::text("Delete the selected zoom (⌫)"));
    clearButton_->action = [self] {
        if (!self)
            return;
        self->remember();
        self->state_.zoom.removeAll();
        self->zoomChanged();
        self->setSelected(std::nullopt);
        self->env_.settings->set(EditorPreferences::Keys::autoZoom, false);
    };
}

void TrimView::resizeEvent(QResizeEvent* event)
{
    BrandView::resizeEvent(event);
    relayout();
}

void TrimView::useTool(int tool)
{
    using EditorTool = EditorTools::Tool;
    if (export_)
        return;
    const auto chosen = EditorTool(tool);
    if (chosen == EditorTool::crop) {
        toggleCrop();
    } else {
        if (cropping_)
            endCrop();
        switch (chosen) {
        case EditorTool::cut:
            splitClip(now());
            break;
        case EditorTool::zoom:
            addZoom(now());
            break;
        case EditorTool::blur:
            addBlur(now());
            break;
        case EditorTool::speed:
            showSpeedMenu();
            break;
        case EditorTool::captions:
            showCaptionMenu(true);
            break;
        case EditorTool::style:
            showStyle();
            break;
        case EditorTool::camera:
            showCamera();
            break;
        case EditorTool::music:
            showMusic();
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
    const double seam =
        splitBar_->height() > 0 ? splitBar_->geometry().center().y() + 0.5 : double(height()) - 415;
    painter.fillRect(QRectF(0, seam - 1, width(), 1), resolve(Brand::line));
    painter.fillRect(QRectF(0, seam, width(), double(height()) - seam), resolve(Brand::soft));
}

void TrimView::setLook(const VideoLook& look)
{
    if (state_.look == look)
        return;
    state_.look = look;
    lookChanged();
}

void TrimView::setCamLook(const CameraLook& look)
{
    if (state_.camLook == look)
        return;
    state_.camLook = look;
    camChanged();
}

void TrimView::setMusicLook(const MusicLook& look)
{
    if (state_.music == look)
        return;
    const MusicLook old = state_.music;
    state_.music = look;
    musicChanged(old);
}

void TrimView::setClipSpeed(size_t clip, double speed)
{
    state_.clips.setSpeed(clip, speed);
    clipsChanged();
}

void TrimView::setCaptions(PieceTrack<Caption> captions)
{
    state_.captions = std::move(captions);
    captionsChanged();
}

QString TrimView::inspectorTitleText() const
{
    return static_cast<EditorLabel*>(inspectorTitle_)->text();
}

QString TrimView::inspectorDetailText() const
{
    return static_cast<EditorLabel*>(inspectorDetail_)->text();
}

QString TrimView::keptText() const
{
    return static_cast<EditorLabel*>(keptLabel_)->text();
}

} // namespace zevrin
