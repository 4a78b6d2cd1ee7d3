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
#include "Export/MovieExport.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/LogoMark.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Foundation/Preferences.h"
#include "Platform/Audio/PulseAudioSink.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/Speech/SphinxTranscriber.h"
#include "Recorder/RecEventLog.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace zevrin {

namespace {

PillButton* pill(const char* title, QWidget* parent,
                 PillButton::Style style = PillButton::Style::secondary)
{
    return new PillButton(EditorInspector::text(title), style, {}, parent);
}

} // namespace

EditorEnvironment EditorEnvironment::standard(const AppServices& services)
{
    EditorEnvironment env;
    env.sideFiles = RecordingSideFiles::standard();
    env.soundCheck = &SoundCheck::shared();
    env.sinks = [] { return openPulseAudioSink(); };
    env.clock = &services.clock;
    env.settings = &services.settings;
    env.toast = [&toast = services.toast](const QString& title,
                                          const std::optional<QString>& detail,
                                          const QString& symbol, double seconds) {
        toast.show(title, detail, symbol, seconds);
    };
    env.ask = [](const BrandDialog::Question& question, std::function<void(bool)> answer) {
        BrandDialog::ask(question, std::move(answer));
    };
    env.logError = [](const std::string& message) { Log::error(message); };
    env.exporter = standardExporter();
    env.transcriber = std::make_shared<SphinxTranscriber>();
    env.writeEvents = [folder = env.sideFiles.eventsFolder](const RecEvents& log,
                                                            const std::filesystem::path& video) {
        RecEventLog::write(log, video, folder);
    };
    return env;
}

TrimView::TrimView(QString file, MediaInfo recording, EditorEnvironment environment,
                   QWidget* parent)
    : BrandView(parent), file_(std::move(file)), recording_(std::move(recording)),
      env_(std::move(environment))
{
    // 1. Initial values, with the saved choices.
    UserDefaults& settings = *env_.settings;
    state_.camLook = EditorPreferences::savedCamLook(settings);
    state_.music = EditorPreferences::savedMusic(settings);
    state_.look = EditorPreferences::savedLook(settings);
    timelineExtra_ = settings.get(EditorPreferences::Keys::timelineExtra);
    if (!std::isfinite(timelineExtra_))
        timelineExtra_ = 0;
    tools_ = new EditorTools(this);
    zoomSlider_ = new BrandSlider(this);
    zoomOutButton_ = new RoundButton(this);
    zoomInButton_ = new RoundButton(this);
    scroller_ = new TimelineScroller(this);
    splitBar_ = new SplitBar(this);
    cropView_ = new CropOverlay(this);
    hideCamButton_ = pill("Hide camera", this);
    showCamButton_ = pill("Show camera", this);
    badge_ = new LogoMark(this);
    video_ = new VideoBox(this);
    playButton_ = new RoundButton(this);
    ruler_ = new TimeRuler(this);
    strip_ = new TrimStrip(this);
    zoomView_ = new ZoomTrackView(this);
    blurView_ = new ZoomTrackView(this);
    boxes_ = new BlurBoxesView(this);
    styleChips_ =
        new ChipGroup({EditorInspector::text("Blur"), EditorInspector::text("Pixelate")}, 0, this);
    addBoxButton_ = pill("Add box", this);
    deleteBoxButton_ = pill("Delete box", this);
    deleteBlurButton_ = pill("Delete blur", this);
    speedChips_ = new ChipGroup(EditorInspector::speedLabels(), 0, this);
    cutClipButton_ = pill("Cut out", this);
    restoreClipButton_ = pill("Put back", this);
    joinClipButton_ = pill("Remove split", this);
    captionView_ = new ZoomTrackView(this);
    captionFieldBox_ = new BrandView(this);
    captionField_ = new QLineEdit(captionFieldBox_);
    deleteCaptionButton_ = pill("Delete caption", this);
    captionMenuButton_ = pill("Captions…", this);
    scaleChips_ = new ChipGroup(EditorInspector::scaleLabels(), 2, this);
    autoButton_ = pill("Auto zoom on clicks", this);
    addButton_ = pill("Add zoom", this);
    deleteButton_ = pill("Delete zoom", this);
    clearButton_ = pill("Remove all", this);
    fullButton_ = new RoundButton(this);
    // 2-5. The side files; without a file the view reads nothing.
    readSideFiles();
    asset_ = MediaComposition::of(recording_);
    // 6. A pointer drawer waits for the joined clean copy; otherwise the recording plays.
    if (!pointerClean_)
        player_ = std::make_unique<PreviewPlayer>(asset_, env_.sinks, *env_.clock);
    // 7-8. Save and Cancel.
    saveButton_ = pill("Save video", this, PillButton::Style::primary);
    cancelButton_ = pill("Cancel", this);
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
    // 9. The camera tool waits until loading finds webcam frames.
    tools_->onTool = [self](EditorTools::Tool tool) {
        if (self)
            self->useTool(int(tool));
    };
    tools_->leftOut = {EditorTools::Tool::camera};
    tools_->update();
    // 10. Full screen.
    fullButton_->glyph = QStringLiteral("arrow.up.left.and.arrow.down.right");
    fullButton_->setToolTip(EditorInspector::text("Full screen (F)"));
    fullButton_->action = bound<&TrimView::toggleFullScreen>();
    // 11. Hiding the webcam in the selected clip.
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
    // 12-13.
    build();
    tools_->raise();
    splitBar_->raise();
    // 14-18.
    wireTimelineControls();
    // 19.
    fullButton_->raise();
    hideCamButton_->raise();
    showCamButton_->raise();
    hideCamButton_->hide();
    showCamButton_->hide();
    // 20.
    load();
}

TrimView::~TrimView()
{
    stopped_ = true;
    // The loader's thread holds no pointer to the view; joining it here keeps its result from
    // outliving the view's queue.
    loader_.reset();
    // The player's render thread reads the preview's stores, which are destroyed before it.
    player_.reset();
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

void TrimView::buildLabels()
{
    auto* title = new EditorLabel(systemFont(17, QFont::DemiBold), Brand::ink, this);
    title->setText(QStringLiteral("Zevrin "));
    title->setSecondRun(EditorInspector::text("Editor"), systemFont(17), Brand::ink2);
    titleLabel_ = title;
    auto* name = new EditorLabel(systemFont(12.5), Brand::mute, this);
    name->setText(QString::fromStdString(std::filesystem::path(file_.toStdString()).filename()));
    name->setElideMode(Qt::ElideMiddle);
    nameLabel_ = name;
    timeLabel_ = new EditorLabel(monospacedDigitFont(13, QFont::Medium), Brand::ink, this);
    auto* kept = new EditorLabel(monospacedDigitFont(13, QFont::Medium), Brand::ink2, this);
    kept->setAlignment(Qt::AlignRight);
    keptLabel_ = kept;
    auto rowLabel = [this](const char* text) {
        auto* label = new EditorLabel(systemFont(12, QFont::DemiBold), Brand::ink2, this);
        label->setText(EditorInspector::text(text));
        return label;
    };
    videoTrackLabel_ = rowLabel("Video");
    zoomTrackLabel_ = rowLabel("Zoom");
    blurTrackLabel_ = rowLabel("Blur");
    captionTrackLabel_ = rowLabel("Captions");
    inspectorTitle_ = new EditorLabel(systemFont(13, QFont::DemiBold), Brand::ink, this);
    auto* detail = new EditorLabel(monospacedDigitFont(12, QFont::Normal), Brand::mute, this);
    detail->setAlignment(Qt::AlignRight);
    inspectorDetail_ = detail;
    progress_ = new ProgressRow(this);
}

void TrimView::build()
{
    buildLabels();
    // Later views lie above earlier ones: restack in the order of the editor's layers.
    const std::vector<QWidget*> order{badge_,
                                      titleLabel_,
                                      nameLabel_,
                                      video_,
                                      playButton_,
                                      timeLabel_,
                                      keptLabel_,
                                      ruler_,
                                      strip_,
                                      zoomView_,
                                      videoTrackLabel_,
                                      zoomTrackLabel_,
                                      cancelButton_,
                                      saveButton_,
                                      progress_,
                                      inspectorTitle_,
                                      inspectorDetail_,
                                      scaleChips_,
                                      autoButton_,
                                      addButton_,
                                      deleteButton_,
                                      clearButton_,
                                      blurView_,
                                      blurTrackLabel_,
                                      styleChips_,
                                      addBoxButton_,
                                      deleteBoxButton_,
                                      deleteBlurButton_,
                                      captionView_,
                                      captionTrackLabel_,
                                      captionFieldBox_,
                                      deleteCaptionButton_,
                                      captionMenuButton_,
                                      speedChips_,
                                      cutClipButton_,
                                      restoreClipButton_,
                                      joinClipButton_};
    for (QWidget* view : order)
        view->raise();
    wireClipControls();
    wireSpanRows();
    wireOverlays();
    wireZoomControls();
    buildCameraOverlays();
    // The overlays lie on the picture, in this order.
    boxes_->setParent(video_);
    cropView_->setParent(video_);
    cropView_->hide();
    boxes_->hide();
    progress_->hide();
    captionField_->setFrame(false);
    captionField_->setFont(systemFont(13));
    captionField_->setPlaceholderText(EditorInspector::text("Type the caption"));
    captionView_->emptyHint =
        EditorInspector::text("Double-click here to make captions from your voice (C)");
    captionView_->truncates = true;
    zoomView_->emptyHint = EditorInspector::text("Double-click here to add a zoom");
    blurView_->emptyHint = EditorInspector::text("Double-click here to hide something (B)");
    buildKeyRow();
    updateInspector();
}

void TrimView::buildKeyRow()
{
    struct Pair
    {
        QStringList keys;
        const char* text;
    };
    const Pair pairs[] = {
        {{QStringLiteral("Space")}, "play"},
        {{QStringLiteral("I")}, "start"},
        {{QStringLiteral("O")}, "end"},
        {{QStringLiteral("←"), QStringLiteral("→")}, "frame"},
        {{QStringLiteral("S")}, "split"},
        {{QStringLiteral("Z")}, "add zoom"},
        {{QStringLiteral("B")}, "add blur"},
        {{QStringLiteral("C")}, "captions"},
        {{QStringLiteral("F")}, "full screen"},
        {{QStringLiteral("⌫")}, "delete"},
        {{QStringLiteral("1–5")}, "zoom level"},
        {{QStringLiteral("⌘Z")}, "undo"},
    };
    for (const Pair& pair : pairs) {
        auto* caps = new KeyCaps(pair.keys, this);
        caps->resize(caps->sizeHint());
        auto* label = new EditorLabel(systemFont(12), Brand::mute, this);
        label->setText(EditorInspector::text(pair.text));
        label->resize(int(label->textWidth()) + 4, 16);
        keyRow_.push_back(caps);
        keyRow_.push_back(label);
    }
}

void TrimView::wireClipControls()
{
    QPointer<TrimView> self(this);
    speedChips_->onChange = [self](int i) {
        if (!self || !self->selection_.clip || self->exporting() || i < 0 ||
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
        if (!self || !self->selection_.blur || self->exporting() ||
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

void TrimView::wireTimelineControls()
{
    QPointer<TrimView> self(this);
    zoomSlider_->setRange({0, 1});
    zoomSlider_->setToolTip(EditorInspector::text("Zoom the timeline"));
    zoomSlider_->onChange = [self](double value, bool) {
        if (self)
            self->setTimelineZoom(std::pow(self->timeWindow_.videoMaxZoom(), value), std::nullopt);
    };
    zoomOutButton_->glyph = QStringLiteral("minus.magnifyingglass");
    zoomOutButton_->setToolTip(EditorInspector::text("Zoom the timeline out (Ctrl+−)"));
    zoomOutButton_->action = [self] {
        if (self)
            self->setTimelineZoom(self->timeWindow_.zoom() / 1.5, std::nullopt);
    };
    zoomInButton_->glyph = QStringLiteral("plus.magnifyingglass");
    zoomInButton_->setToolTip(EditorInspector::text("Zoom the timeline in (Ctrl++)"));
    zoomInButton_->action = [self] {
        if (self)
            self->setTimelineZoom(self->timeWindow_.zoom() * 1.5, std::nullopt);
    };
    scroller_->onScroll = [self](double start) {
        if (!self)
            return;
        const TimeWindow old = self->timeWindow_;
        self->timeWindow_.scrollTo(start);
        if (!(old == self->timeWindow_))
            self->timeWindowChanged();
    };
    scroller_->hide();
    zoomSlider_->raise();
    zoomOutButton_->raise();
    zoomInButton_->raise();
    scroller_->raise();
    splitBar_->setToolTip(EditorInspector::text(
        "Drag down for a bigger picture, up for a taller timeline. Double-click to reset."));
    splitBar_->onBegin = [self] {
        if (self)
            self->dragExtra_ = self->extraNow();
    };
    splitBar_->onDrag = [self](double dy) {
        if (!self)
            return;
        self->timelineExtra_ = EditorLayout::clampExtra(
            self->dragExtra_ - dy, EditorLayout::shownRows(self->trackShown()));
        self->relayout();
    };
    splitBar_->onEnd = [self] {
        if (self)
            self->setTimelineExtra(self->extraNow(), true);
    };
    splitBar_->onReset = [self] {
        if (self)
            self->setTimelineExtra(0, true);
    };
}

void TrimView::useTool(int tool)
{
    using EditorTool = EditorTools::Tool;
    if (exporting())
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
