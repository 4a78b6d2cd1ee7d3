#pragma once
// The root view of one editor window: it holds the whole edit of one recording (kept range,
// clips, zoom, blur and caption spans, look, crop) in plain fields on the main thread, builds and
// wires every child view, and hands each job to a helper: the side files and the slow reading to
// `RecordingSideFiles` and `RecordingLoader`, the geometry to `EditorLayout`, the inspector's
// texts to `EditorInspector`. Its members are spread over files by job: construction and wiring
// (TrimView.cpp), loading and closing (TrimViewLoad.cpp), layout (TrimViewLayout.cpp), the change
// observers and the inspector (TrimViewSync.cpp), and the edit commands and panel launchers that
// later work fills in (TrimViewCommands.cpp).
//
// The rule every edit follows: whoever assigns an edit field calls its change observer right
// after; the observer refreshes every view that shows the field, saves the preference it belongs
// to, and refreshes the Save button, the inspector and the tool row. Assigning one of the four
// selections through its setter clears the other three.
//
// Loading reads the recording off the main thread and applies the answer on it, step by step;
// after every wait it looks at `stopped_` first, so a load that finishes after the window closed
// installs nothing. Callbacks of child views hold the view through a QPointer or are owned by
// children of the view, so nothing calls into a view that is gone.
//
// Main thread only. `blurStore` is the one part another thread reads (the preview compositor),
// under its own lock.

#include "Core/Edit/ExportOptions.h"
#include "Core/Edit/MusicPlan.h"
#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TimeWindow.h"
#include "Core/Edit/ZoomPlan.h"
#include "Core/Recording/CameraTrack.h"
#include "Core/Recording/PointerTrack.h"
#include "Editor/BlurStore.h"
#include "Editor/CaptionController.h"
#include "Editor/EditState.h"
#include "Editor/EditorInspector.h"
#include "Editor/EditorLayout.h"
#include "Editor/EditorTools.h"
#include "Editor/MusicController.h"
#include "Editor/PreviewTransport.h"
#include "Editor/RecordingLoader.h"
#include "Editor/RecordingSideFiles.h"
#include "Editor/SaveController.h"
#include "Export/CamStore.h"
#include "Export/ExportJob.h"
#include "Export/FrameRecipe.h"
#include "Foundation/AppServices.h"
#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Panels/DialogCard.h"
#include "Platform/Media/AudioSink.h"
#include "Platform/Media/MediaComposition.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QMenu;
class QMouseEvent;
class QTimer;

namespace zevrin {

class BlurBoxesView;
class CaptionJob;
class CamFrames;
class CamOverlay;
enum class CamDragPhase;
class CaptionOverlay;
class BrandSlider;
class ChipGroup;
class Clock;
class CropOverlay;
class FrameGrabber;
class LogoMark;
class MusicPreview;
class PillButton;
class PointerArt;
class PreviewCompositor;
class PreviewPlayer;
class ProgressRow;
class RoundButton;
class SoundCheck;
class SplitBar;
class StoppableThread;
class TimeRuler;
class TimelineScroller;
class TrimStrip;
class Transcriber;
class UserDefaults;
class VideoBox;
class ZoomTrackView;

// What an editor needs from its surroundings; tests give their own.
struct EditorEnvironment
{
    RecordingSideFiles sideFiles;
    SoundCheck* soundCheck = nullptr;
    AudioSinkFactory sinks;
    const Clock* clock = nullptr;
    UserDefaults* settings = nullptr;
    // A notice at the bottom of the screen, and a question in the branded dialog.
    std::function<void(const QString& title, const std::optional<QString>& detail,
                       const QString& symbol, double seconds)>
        toast;
    std::function<void(const BrandDialog::Question&, std::function<void(bool)> answer)> ask;
    // The error log.
    std::function<void(const std::string&)> logError;
    // Makes the export job of a save; without one every save fails with "Try again.".
    Exporter exporter;
    // Writes the event log of a newly saved video; without it none is written.
    std::function<void(const RecEvents&, const std::filesystem::path& video)> writeEvents;
    // Captions: the speech engine; without one the caption menu offers no language and a
    // caption job fails at once.
    std::shared_ptr<Transcriber> transcriber;

    // The application's: the user's side-file folders, the shared sound check, PulseAudio, and
    // the clock, settings store and toast of `services`.
    static EditorEnvironment standard(const AppServices& services);
};

class TrimView : public BrandView
{
    Q_OBJECT
public:
    static constexpr double startWidth = 1120;
    static constexpr double startHeight = 912;

    // `recording` is the recording's probed contents; reading the side files and loading start
    // here.
    TrimView(QString file, MediaInfo recording, EditorEnvironment environment,
             QWidget* parent = nullptr);
    ~TrimView() override;

    std::function<void()> onClose;
    std::function<void(bool)> onFullScreen;
    std::function<void(const QString&)> onSaved;

    const QString& file() const { return file_; }

    // The close question: `answer(true)` when the editor may close now (at once when nothing
    // needs asking, else after the dialog).
    void askToClose(std::function<void(bool)> answer);
    // Stops everything the view runs; the window is going.
    void stop();
    // Cancels a running save, waits at most 2 s for it to stop and deletes its partial files.
    void cancelSaveForQuit();
    bool saving() const;

    // --- State read by tests and by the helpers -------------------------------------------------
    const EditState& edit() const { return state_; }
    const EditSelection& selection() const { return selection_; }
    const std::optional<EditState>& loadedState() const { return loadedState_; }
    const std::optional<RecEvents>& events() const { return events_; }
    bool loaded() const { return loadedState_.has_value(); }
    bool silent() const { return silent_; }
    bool hasCleanCopy() const { return pointerClean_.has_value(); }
    bool hasPointerTrack() const { return pointerTrack_.has_value(); }
    bool hasCamMovie() const { return camFile_.has_value(); }
    double fps() const { return fps_; }
    QSizeF videoSize() const { return videoSize_; }
    double defaultScale() const { return defaultScale_; }
    const TimeWindow& timeWindow() const { return timeWindow_; }
    PreviewPlayer* player() const { return player_.get(); }
    VideoBox* video() const { return video_; }
    EditorTools* tools() const { return tools_; }
    QString inspectorTitleText() const;
    QString inspectorDetailText() const;
    QString keptText() const;
    bool fullScreen() const { return fullScreen_; }
    double timelineExtra() const { return timelineExtra_; }

    // A save plugs in here; the close question and the quit path look at it.
    void setSaveSession(std::shared_ptr<SaveSession> session, std::optional<QString> output,
                        std::optional<QString> gifVideo = std::nullopt);

    // --- Saving (TrimViewSave.cpp) ---------------------------------------------------------------
    // Renders the edit into a new file beside the recording, or beeps, or tells why not.
    void save();
    // Stops whatever part of a save runs, deletes its partial file and unlocks the editor.
    void cancelExport();
    ProgressRow* progressRow() const;
    ExportOptions exportOptions() const;
    // Keeps the choice for this editor and the next ones ("recExport").
    void setExportOptions(const ExportOptions& options);
    // A new export panel for the save popover, wired to this editor.
    QWidget* makeExportPanel();
    // Replaces the whole edit and runs every observer, as undo does; tests set up edits with it.
    void setEditForTesting(const EditState& edit);

    // --- Selections: each setter runs its observer -----------------------------------------------
    void setSelected(std::optional<size_t> zoom);
    void setClipSelected(std::optional<size_t> clip);
    void setBlurSelected(std::optional<size_t> blur);
    void setCaptionSelected(std::optional<size_t> caption);

    // --- Change observers ------------------------------------------------------------------------
    void rangeChanged();
    void timeWindowChanged();
    void zoomChanged();
    void blurChanged();
    void captionsChanged();
    void clipsChanged();
    void lookChanged();
    void camChanged();
    void musicChanged(const MusicLook& old);
    void cropChanged();
    void exportChanged();
    void updateInspector();
    void updateKept();

    // --- Layout ----------------------------------------------------------------------------------
    EditorLayout::Rows trackShown() const;
    void setTimelineExtra(double extra, bool save);
    void setTimelineZoom(double zoom, std::optional<double> around);
    void toggleFullScreen();

    // --- Commands: undo, keys, edit commands, menus and panel launchers ------------------------
    // The gesture hooks of the panels: `remember` when a slider gesture begins, `dropEmptyUndo`
    // when it ends, so a gesture that changed nothing leaves no step.
    static constexpr size_t undoLimit = 300;
    void remember();
    void dropEmptyUndo();
    // Undo (`redo` false) or redo; beeps with nothing to move.
    void undoMove(bool redo);
    void apply(const EditState& s);
    const std::vector<EditState>& undoStack() const { return undo_; }
    const std::vector<EditState>& redoStack() const { return redo_; }
    // Why the edit cannot be saved as it stands, nothing when it can: too short to save at all,
    // nothing changed (the save options can still make a change: a GIF, a smaller size), or a
    // GIF longer than a GIF may be.
    enum class SaveRefusal { tooShort, unchanged, gifTooLong };
    std::optional<SaveRefusal> saveRefusal() const;
    bool canSave() const { return !saveRefusal(); }
    bool camEdited() const;
    bool hasClicks() const;
    // The output picture's size in whole pixels: the video's, cut down by a crop.
    QSize baseSize() const;
    // Holds the sleep inhibitor while a save runs, and lets go of it after.
    void syncSaveActivity();
    bool holdsSaveActivity() const { return saveController_.holdsActivity(); }
    const SaveController& saveController() const { return saveController_; }
    // Replaces the system beep (tests count the refusals).
    std::function<void()> beepHook;
    // Starts or stops a caption job; the captions work plugs in here.
    std::function<void(const QString& language)> onMakeCaptions;
    std::function<void()> onStopCaptions;
    using CaptionLanguage = CaptionController::Language;
    std::optional<QString> preferredCaptionLanguage() const;

    bool timelineKey(const QString& characters);
    void splitClip(double t);
    void addZoom(double t);
    void addBlur(double t);
    void addCaption(double t);
    void deleteSelected();
    void deleteBlur();
    void joinClip();
    void autoZoom();
    void setScale(double scale);
    void moveHandle(std::optional<double> start, std::optional<double> end, bool done);
    void beginCrop();
    void endCrop();
    void toggleCrop();
    void setCropShape(CropRect::Shape shape);
    bool cropping() const { return cropping_; }

    void showClipMenu(QMouseEvent* event, double t);
    void showSpeedMenu();
    void showCaptionMenu(QMouseEvent* event, bool fromTools);
    // The menu on screen, while one is.
    QMenu* shownMenu() const;
    void showExport();
    void showStyle();
    void showCamera();
    void showMusic();
    enum class Popover { style, camera, music, exportOptions, crop };
    // The popover's window while it is shown.
    QWidget* shownPopover(Popover which) const;
    void closePopover(Popover which);
    // The panels' slider gestures: one undo step per drag.
    void changeLook(const VideoLook& look, bool dragging);
    void changeCamLook(const CameraLook& look, bool dragging);
    void changeMusic(const MusicLook& look, bool dragging);
    void changeExport(const ExportOptions& options);
    // The camera panel's starting point for its changes: the look made custom where the bubble is.
    CameraLook customizeCam(const CameraLook& look) const;
    QSizeF exportPopoverSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Keys, wheel and pinch (TrimViewKeys.cpp).
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A callback for a child view that runs `Member` while the view lives.
    template <auto Member, typename... Args> std::function<void(Args...)> bound()
    {
        return [self = QPointer<TrimView>(this)](Args... args) {
            if (self)
                (self.data()->*Member)(args...);
        };
    }
    void readSideFiles();
    void build();
    void buildLabels();
    void buildKeyRow();
    void wireClipControls();
    void wireSpanRows();
    void wireOverlays();
    void wireZoomControls();
    void wireTimelineControls();
    void useTool(int tool);

    // Loading (TrimViewLoad.cpp).
    void load();
    void applyLoaded(RecordingLoader::Loaded loaded);
    void afterSoundCheck(bool ok);
    void makeStartingEdit(double length);
    void startPreview();

    // Layout (TrimViewLayout.cpp).
    void relayout();
    void layoutInspector(double y);
    void hideChrome();
    double extraNow() const;

    // Sync helpers (TrimViewSync.cpp).
    void refreshSaveButton();
    void applyInspector(const EditorInspector::View& view);
    bool lookActive() const;

    // Playback and the edit commands, filled in by the preview and the command work
    // (TrimViewCommands.cpp).
    void pausePreview();
    void togglePlay();
    void seek(double t);
    void tick(double t);
    void scrub(double t);
    void scrubEnd();
    void updateStill(std::optional<double> t);
    void updatePreview(bool fresh);
    void showBoxes();
    void redrawPaused();
    void updateTracks();
    void showCaptionMenu(bool fromTools) { showCaptionMenu(nullptr, fromTools); }
    double now() const;

    // Commands (TrimViewUndo.cpp, TrimViewKeys.cpp, TrimViewCommands.cpp, TrimViewMenus.cpp,
    // TrimViewPanels.cpp).
    void beep();
    // The length of the saved video: the kept range played at the clips' speeds.
    double outputLength() const;
    bool saveRunning() const { return saveController_.running(); }
    bool exporting() const { return saveController_.exporting(); }
    bool listening() const { return captionController_.busy(); }
    bool musicActive() const { return musicController_.active(); }
    bool overTimeline(QPointF at) const;
    double timelineAnchor(double x) const;
    void escape();
    void nudge(double step);
    void pauseThenSeek(double t);
    // Shows `panel` in a popover anchored to `tool` in the tool row (to the Save button for the
    // save options); a transient one closes on any click outside it.
    void showPopover(Popover which, QWidget* panel, EditorTools::Tool tool, bool transient);
    void popoverShownOrClosed();
    // The launchers' toggle: closes the shown popover, else opens the panel `make` answers.
    void togglePanel(Popover which, QWidget* (TrimView::*make)(), EditorTools::Tool tool);
    // The close question, and closing when it answers yes.
    void closeIfAllowed();
    // The end of a step that may fail: selects what was added, or takes the step back and beeps.
    void finishAdd(std::optional<size_t> added, void (TrimView::*select)(std::optional<size_t>));
    void gestureStep(bool& flag, bool dragging, const std::function<void()>& change);
    QMenu* newMenu();
    void addSpeedItems(QMenu* menu, size_t clip);
    void addCutItem(QMenu* menu, size_t clip);
    void popUnderTool(QMenu* menu, EditorTools::Tool tool);
    QWidget* makeMusicPanel();
    // Saving (TrimViewSave.cpp): the controller's surroundings and the editor's locked look.
    SaveController::Environment saveEnvironment() const;
    SaveController::Hooks saveHooks();
    void setSaving(bool on);
    double outputSeconds() const;

    // --- Fields, main thread ---------------------------------------------------------------------
    QString file_;
    MediaInfo recording_;
    EditorEnvironment env_;
    std::optional<RecEvents> events_;
    std::optional<PointerTrack> pointerTrack_; // the pointer drawer's track
    std::optional<QString> pointerClean_;
    std::optional<CameraTrack> camTrack_;
    std::optional<QString> camFile_;
    std::optional<MediaInfo> camMovie_; // the opened webcam movie
    MediaComposition asset_;
    std::unique_ptr<PreviewPlayer> player_;
    std::unique_ptr<StoppableThread> loader_;
    bool stopped_ = false;
    bool silent_ = false;
    double fps_ = 30;
    QSizeF videoSize_{1920, 1080};
    double defaultScale_ = 2;
    int timeObserver_ = 0;

    EditState state_;
    EditSelection selection_;
    std::optional<EditState> loadedState_;
    std::vector<EditState> undo_;
    std::vector<EditState> redo_;
    std::optional<ZoomPlan> plan_;
    BlurStore blurStore_;
    TimeWindow timeWindow_;
    double timelineExtra_ = 0;
    double dragExtra_ = 0;
    bool cropping_ = false;
    bool fullScreen_ = false;
    bool zoomDragging_ = false;
    std::optional<double> scrubLast_;
    std::map<QWidget*, bool> hiddenBefore_;
    EditorInspector::View inspector_;
    // Commands: the panel gestures, the popovers and the menu.
    bool lookDragging_ = false;
    bool camDragging_ = false;
    bool musicDragging_ = false;
    std::vector<bool> lastTracks_;
    std::map<Popover, QPointer<QWidget>> popovers_;
    QPointer<QMenu> menu_;
    // The save, with the sleep inhibitor while it runs (TrimViewSave.cpp).
    SaveController saveController_{saveEnvironment(), saveHooks()};

    // --- Views (children of this view) -----------------------------------------------------------
    EditorTools* tools_ = nullptr;
    BrandSlider* zoomSlider_ = nullptr;
    RoundButton* zoomOutButton_ = nullptr;
    RoundButton* zoomInButton_ = nullptr;
    TimelineScroller* scroller_ = nullptr;
    SplitBar* splitBar_ = nullptr;
    CropOverlay* cropView_ = nullptr;
    PillButton* hideCamButton_ = nullptr;
    PillButton* showCamButton_ = nullptr;
    LogoMark* badge_ = nullptr;
    QWidget* titleLabel_ = nullptr;
    QWidget* nameLabel_ = nullptr;
    VideoBox* video_ = nullptr;
    RoundButton* playButton_ = nullptr;
    QWidget* timeLabel_ = nullptr;
    QWidget* keptLabel_ = nullptr;
    TimeRuler* ruler_ = nullptr;
    TrimStrip* strip_ = nullptr;
    ZoomTrackView* zoomView_ = nullptr;
    ZoomTrackView* blurView_ = nullptr;
    ZoomTrackView* captionView_ = nullptr;
    QWidget* videoTrackLabel_ = nullptr;
    QWidget* zoomTrackLabel_ = nullptr;
    QWidget* blurTrackLabel_ = nullptr;
    QWidget* captionTrackLabel_ = nullptr;
    BlurBoxesView* boxes_ = nullptr;
    ChipGroup* styleChips_ = nullptr;
    PillButton* addBoxButton_ = nullptr;
    PillButton* deleteBoxButton_ = nullptr;
    PillButton* deleteBlurButton_ = nullptr;
    ChipGroup* speedChips_ = nullptr;
    PillButton* cutClipButton_ = nullptr;
    PillButton* restoreClipButton_ = nullptr;
    PillButton* joinClipButton_ = nullptr;
    QWidget* captionFieldBox_ = nullptr;
    QLineEdit* captionField_ = nullptr;
    PillButton* deleteCaptionButton_ = nullptr;
    PillButton* captionMenuButton_ = nullptr;
    PillButton* saveButton_ = nullptr;
    PillButton* cancelButton_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* inspectorTitle_ = nullptr;
    QWidget* inspectorDetail_ = nullptr;
    ChipGroup* scaleChips_ = nullptr;
    PillButton* autoButton_ = nullptr;
    PillButton* addButton_ = nullptr;
    PillButton* deleteButton_ = nullptr;
    PillButton* clearButton_ = nullptr;
    RoundButton* fullButton_ = nullptr;
    std::vector<QWidget*> keyRow_; // caps and label, in pairs
    double inspectorY_ = 0;

    // --- Preview playback and compositing (TrimViewPreview.cpp) ----------------------------------
public:
    // Whether the player composes its frames (the edit changes the picture), and the transport.
    bool previewComposites() const;
    const PreviewTransport* transport() const { return transport_.get(); }

private:
    PreviewTransport& preview();
    // The player's periodic report: ticks unless a paused scrub is busy.
    void observe(double t);
    void watchClock(double t0);
    // The zoom is shown by transforming the picture rather than composing it.
    bool previewZooms() const;
    // No blur span is selected and crop mode is off: the picture shows the whole edit.
    bool shownAsEdited() const;
    QSize editedPixels() const;
    // The music preview at an output time (none pauses it); a seam until the music lands.
    void syncMusicPreview(std::optional<double> outputTime);

    std::unique_ptr<PreviewTransport> transport_;
    CamStore camStore_;
    std::shared_ptr<PointerArt> pointerArt_;
    std::shared_ptr<PreviewCompositor> compositor_;
    QSize shownPixels_;
    std::shared_ptr<FrameGrabber> stillGen_;
    std::optional<double> stillWanted_;
    // --- Camera, captions and style (TrimViewCamera.cpp) -----------------------------------------
public:
    // The bubble drawer the preview keeps in its webcam store: none without webcam frames or a
    // camera track. It shares the editor's one reader of the webcam movie.
    std::shared_ptr<const FrameLayer> previewCamDraw() const;
    // Shows the caption at source time `t` over the picture (while captions go into the video)
    // and moves the camera overlay to the bubble there; the preview calls it on every tick.
    void showCaptionAt(double t);
    // The style and camera popovers' contents, wired to the edit with one undo step per gesture.
    QWidget* makeStylePanel();
    QWidget* makeCameraPanel();
    // A save's own bubble drawer, with a reader of its own, and its burnt-in captions at the
    // output's base size; none when there is nothing to draw.
    std::shared_ptr<const FrameLayer> camDrawForSave();
    std::shared_ptr<const CaptionSource> captionBurnForSave();
    // The bubble in the picture view's coordinates, while it can be dragged.
    std::optional<QRectF> camViewRect() const;
    CamOverlay* camOverlay() const { return camOverlay_; }
    CaptionOverlay* captionOverlay() const { return captionOverlay_; }

private:
    void buildCameraOverlays();
    void dragCamera(QPointF centre, CamDragPhase phase);
    CamOverlay* camOverlay_ = nullptr;
    CaptionOverlay* captionOverlay_ = nullptr;
    // The preview's reader of the webcam movie, opened at the first use.
    mutable std::shared_ptr<CamFrames> camFrames_;
    // --- End of camera, captions and style -------------------------------------------------------

    // --- Background music (TrimViewPanels.cpp) ---------------------------------------------------
public:
    // The music file found for the current choice, while there is one.
    const std::optional<QString>& musicURL() const { return musicController_.url(); }
    // The speech found in the recording, in source time.
    const std::vector<std::pair<double, double>>& speechRanges() const
    {
        return musicController_.speech();
    }
    // The music's volume over the output of the edit as it stands.
    MusicPlan musicPlan() const;
    MusicPreview* musicPreview() const { return musicController_.preview(); }
    // A file chosen for the music: on, with that file, keeping volume, lowering and fades.
    void setMusic(const QString& file);

private:
    void scanSpeech();
    MusicController::Environment musicEnvironment() const;
    MusicController::Hooks musicHooks();
    MusicController musicController_{musicEnvironment(), musicHooks()};

public:
    // Runs when a music load has ended (tests).
    std::function<void()>& onMusicLoaded = musicController_.onLoaded;

private:
    // --- End of background music -----------------------------------------------------------------

    // --- Captions from speech (TrimViewCaptions.cpp) ---------------------------------------------
public:
    // Connects the caption menu to the environment's speech engine and fetches its languages;
    // the editor's window calls it once the view is made.
    void wireCaptions();
    // Starts a caption job in `language`; ignored while one runs, a save runs or no file is open.
    void makeCaptions(const QString& language);
    // Cancels the running caption job; it ends silently.
    void stopCaptions();
    // The busy look of a caption job: progress row, the caption row's hint, the Save button.
    void captionBusy(bool busy, const QString& text);
    bool makingCaptions() const { return captionController_.running(); }

private:
    CaptionController::Environment captionEnvironment() const;
    CaptionController::Hooks captionHooks();
    CaptionController captionController_{captionEnvironment(), captionHooks()};

public:
    // The languages of the caption menu, filled by `wireCaptions`.
    std::vector<CaptionLanguage>& captionLanguages = captionController_.languages();
    // --- End of captions from speech -------------------------------------------------------------
};

} // namespace zevrin
