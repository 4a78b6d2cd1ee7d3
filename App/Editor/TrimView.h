#pragma once
// The root view of one editor window. It keeps the edit of one recording and what loading learnt
// of the recording, wires its children to the edit, and hands every other job to a delegate it
// owns as a member:
//
// - `EditorChrome` (its private base): the child widgets, made in the order of their layers.
// - `EditorSession`: loading the recording off the main thread and applying the answer step by
//   step, and the window's end: the close question, stopping, the quit path.
// - `EditorPreview`: playback on the player, the views that follow the playhead, what the
//   compositor reads, and the paused still the blur-box editor draws on.
// - `EditorCamera`: the bubble and caption overlays, the bubble drawers, the style and camera
//   panels.
// - `EditorMenus` and `EditorPopovers`: the clip, speed and caption menus; the panel popovers
//   and their slider gestures.
// - `EditorPlacement`: where every child goes (the geometry is `EditorLayout`'s), the timeline's
//   height and zoom, full screen.
// The view itself keeps the edit, the four selections, undo and redo, the change observers and
// the edit commands, and runs the save, the caption job and the music.
//
// The edit, its selections and its undo live in an `EditDocument`, which every change goes
// through; it calls the view's change observer of each part it changed. The observer refreshes
// every view that shows the part, saves the preference it belongs to, and refreshes the Save
// button, the inspector and the tool row. Setting one of the four selections clears the other
// three.
//
// A delegate lives exactly as long as the view, so a callback that holds the view through a
// QPointer may use the delegate too; callbacks of child views hold the view that way or are owned
// by children of the view, so nothing calls into a view that is gone.
//
// Main thread only. The player's render thread reads `blurStore_` and the preview's stores, each
// under its own lock; the view lets go of the player before any of them goes.

#include "Core/Edit/ExportOptions.h"
#include "Core/Edit/MusicPlan.h"
#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TimeWindow.h"
#include "Core/Edit/ZoomPlan.h"
#include "Core/Recording/CameraTrack.h"
#include "Core/Recording/PointerTrack.h"
#include "Editor/BlurStore.h"
#include "Editor/CaptionController.h"
#include "Editor/EditDocument.h"
#include "Editor/EditState.h"
#include "Editor/EditorCamera.h"
#include "Editor/EditorChrome.h"
#include "Editor/EditorEnvironment.h"
#include "Editor/EditorInspector.h"
#include "Editor/EditorLayout.h"
#include "Editor/EditorMenus.h"
#include "Editor/EditorPlacement.h"
#include "Editor/EditorPopovers.h"
#include "Editor/EditorPreview.h"
#include "Editor/EditorSession.h"
#include "Editor/EditorTools.h"
#include "Editor/MusicController.h"
#include "Editor/PreviewTransport.h"
#include "Editor/SaveController.h"
#include "Export/ExportJob.h"
#include "Export/FrameRecipe.h"
#include "Foundation/AppServices.h"
#include "Foundation/Controls/BrandControls.h"
#include "Platform/Media/MediaComposition.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QMouseEvent;
class QTimer;

namespace zevrin {

class CaptionJob;
class MusicPreview;
class PointerArt;
class PreviewPlayer;
class ProgressRow;
class StoppableThread;

class TrimView : public BrandView, private EditorChrome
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
    void askToClose(std::function<void(bool)> answer) { session_.askToClose(std::move(answer)); }
    // Stops everything the view runs; the window is going.
    void stop() { session_.stop(); }
    // Cancels a running save, waits at most 2 s for it to stop and deletes its partial files.
    void cancelSaveForQuit();
    bool saving() const;

    // --- State read by tests and by the helpers -------------------------------------------------
    const EditState& edit() const { return doc_.edit(); }
    const EditSelection& selection() const { return doc_.selection(); }
    const std::optional<EditState>& loadedState() const { return doc_.loadedState(); }
    // The edit with its selections and undo; every change of the edit goes through it.
    EditDocument& document() { return doc_; }
    const std::optional<RecEvents>& events() const { return events_; }
    bool loaded() const { return doc_.loadedState().has_value(); }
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
    double timelineExtra() const { return placement_.timelineExtra(); }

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
    EditorLayout::Rows trackShown() const { return placement_.rows(); }
    void setTimelineExtra(double extra, bool save) { placement_.setTimelineExtra(extra, save); }
    void setTimelineZoom(double zoom, std::optional<double> around)
    {
        placement_.setTimelineZoom(zoom, around);
    }
    void toggleFullScreen() { placement_.toggleFullScreen(); }

    // --- Commands: undo, keys, edit commands, menus and panel launchers ------------------------
    // The gesture hooks of the panels: `remember` when a slider gesture begins, `dropEmptyUndo`
    // when it ends, so a gesture that changed nothing leaves no step.
    static constexpr size_t undoLimit = EditDocument::undoLimit;
    void remember() { doc_.remember(); }
    void dropEmptyUndo() { doc_.dropEmptyUndo(); }
    // Undo (`redo` false) or redo; beeps with nothing to move.
    void undoMove(bool redo);
    void apply(const EditState& s);
    const std::vector<EditState>& undoStack() const { return doc_.undoStack(); }
    const std::vector<EditState>& redoStack() const { return doc_.redoStack(); }
    using SaveRefusal = EditDocument::SaveRefusal;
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
    std::optional<QString> preferredCaptionLanguage() const
    {
        return menus_.preferredCaptionLanguage();
    }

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

    // --- Menus and popovers (EditorMenus, EditorPopovers) ----------------------------------------
    void showClipMenu(QMouseEvent* event, double t) { menus_.showClipMenu(event, t); }
    void showSpeedMenu() { menus_.showSpeedMenu(); }
    void showCaptionMenu(QMouseEvent* event, bool fromTools)
    {
        menus_.showCaptionMenu(event, fromTools);
    }
    // The menu on screen, while one is.
    QMenu* shownMenu() const { return menus_.shown(); }
    void showExport() { popovers_.showExport(); }
    void showStyle() { popovers_.showStyle(); }
    void showCamera() { popovers_.showCamera(); }
    void showMusic() { popovers_.showMusic(); }
    using Popover = EditorPopover;
    // The popover's window while it is shown.
    QWidget* shownPopover(Popover which) const { return popovers_.shown(which); }
    void closePopover(Popover which) { popovers_.close(which); }
    // The panels' slider gestures: one undo step per drag.
    void changeLook(const VideoLook& look, bool dragging) { popovers_.changeLook(look, dragging); }
    void changeCamLook(const CameraLook& look, bool dragging)
    {
        popovers_.changeCamLook(look, dragging);
    }
    void changeMusic(const MusicLook& look, bool dragging)
    {
        popovers_.changeMusic(look, dragging);
    }
    void changeExport(const ExportOptions& options) { setExportOptions(options); }
    // The camera panel's starting point for its changes: the look made custom where the bubble is.
    CameraLook customizeCam(const CameraLook& look) const { return camera_.customize(look); }
    QSizeF exportPopoverSize() const { return EditorPopovers::exportSize(); }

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
    void wireClipControls();
    void wireSpanRows();
    void wireOverlays();
    void wireZoomControls();
    void useTool(int tool);

    // Loading and closing (EditorSession); the starting edit of a loaded recording is the view's.
    friend class EditorSession;
    void makeStartingEdit(double length);

    // Layout (EditorPlacement).
    friend class EditorPlacement;
    void relayout() { placement_.relayout(); }
    void layoutInspector(double y) { placement_.layoutInspector(y); }
    void hideChrome() { placement_.hideChrome(); }

    // Sync helpers (TrimViewSync.cpp).
    // Makes the view the document's observer.
    void watchDocument();
    void selectionChanged(const EditSelection& old);
    EditDocument::Recording recordingFacts() const;
    void refreshSaveButton();
    void applyInspector(const EditorInspector::View& view);
    bool lookActive() const;

    // Playback, handed to the preview.
    void pausePreview() { preview_.pause(); }
    void togglePlay() { preview_.togglePlay(); }
    void seek(double t) { preview_.seek(t); }
    void tick(double t) { preview_.tick(t); }
    void scrub(double t) { preview_.scrub(t); }
    void scrubEnd() { preview_.scrubEnd(); }
    void updateStill(std::optional<double> t) { preview_.updateStill(t); }
    // Every change of the edit refreshes the whole preview: the compositor reads its stores anew
    // for each frame, so a fresh frame needs nothing more.
    void updatePreview(bool /*fresh*/) { preview_.update(); }
    void showBoxes() { preview_.showBoxes(); }
    void redrawPaused() { preview_.redrawPaused(); }
    PreviewTransport& preview() { return preview_.transport(); }
    double now() const { return preview_.now(); }
    void updateTracks();
    void showCaptionMenu(bool fromTools) { showCaptionMenu(nullptr, fromTools); }

    // Commands (TrimViewKeys.cpp, TrimViewCommands.cpp, TrimViewMenus.cpp, TrimViewPanels.cpp).
    void beep();
    // The caption field shows the selected caption's words again after a jump of the edit.
    void showCaptionText();
    bool saveRunning() const { return saveController_.running(); }
    bool exporting() const { return saveController_.exporting(); }
    bool listening() const { return captionController_.busy(); }
    bool musicActive() const { return musicController_.active(); }
    bool overTimeline(QPointF at) const;
    double timelineAnchor(double x) const;
    void escape();
    void nudge(double step);
    void pauseThenSeek(double t);
    void showPopover(Popover which, QWidget* panel, EditorTools::Tool tool, bool transient)
    {
        popovers_.show(which, panel, tool, transient);
    }
    // The close question, and closing when it answers yes.
    void closeIfAllowed();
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
    bool stopped_ = false;
    bool silent_ = false;
    double fps_ = 30;
    QSizeF videoSize_{1920, 1080};
    double defaultScale_ = 2;

    EditDocument doc_;
    // The view's code reads the edit and the selections under these names; only `doc_` writes.
    const EditState& state_ = doc_.edit();
    const EditSelection& selection_ = doc_.selection();
    std::optional<ZoomPlan> plan_;
    BlurStore blurStore_;
    TimeWindow timeWindow_;
    bool cropping_ = false;
    bool fullScreen_ = false;
    bool zoomDragging_ = false;
    std::optional<double> scrubLast_;
    EditorInspector::View inspector_;
    // Commands: the rows last laid out.
    std::vector<bool> lastTracks_;
    friend class EditorMenus;
    friend class EditorPopovers;
    EditorSession session_{*this, *this};
    EditorPlacement placement_{*this, *this};
    EditorMenus menus_{*this, *this};
    EditorPopovers popovers_{*this, *this};
    // The save, with the sleep inhibitor while it runs (TrimViewSave.cpp).
    SaveController saveController_{saveEnvironment(), saveHooks()};

    double inspectorY_ = 0;

    // --- Preview playback and compositing (EditorPreview) ----------------------------------------
public:
    // Whether the player composes its frames (the edit changes the picture), and the transport.
    bool previewComposites() const { return preview_.composites(); }
    const PreviewTransport* transport() const { return preview_.madeTransport(); }

private:
    friend class EditorPreview;
    // The music preview at an output time (none pauses it); a seam until the music lands.
    void syncMusicPreview(std::optional<double> outputTime);
    // The pointer drawer, shared by the preview and a save; made when the preview first needs it.
    std::shared_ptr<PointerArt> pointerArt_;
    EditorPreview preview_{*this, *this};
    // --- Camera, captions and style (EditorCamera) ----------------------------------------------
public:
    // The bubble drawer the preview keeps in its webcam store.
    std::shared_ptr<const FrameLayer> previewCamDraw() const { return camera_.previewDraw(); }
    // Shows the caption at source time `t` over the picture (while captions go into the video)
    // and moves the camera overlay to the bubble there; the preview calls it on every tick.
    void showCaptionAt(double t) { camera_.showCaptionAt(t); }
    // The style and camera popovers' contents, wired to the edit with one undo step per gesture.
    QWidget* makeStylePanel() { return camera_.makeStylePanel(); }
    QWidget* makeCameraPanel() { return camera_.makeCameraPanel(); }
    // A save's own bubble drawer and its burnt-in captions at the output's base size; none when
    // there is nothing to draw.
    std::shared_ptr<const FrameLayer> camDrawForSave() { return camera_.drawForSave(); }
    std::shared_ptr<const CaptionSource> captionBurnForSave()
    {
        return camera_.captionBurnForSave();
    }
    // The bubble in the picture view's coordinates, while it can be dragged.
    std::optional<QRectF> camViewRect() const { return camera_.viewRect(); }
    CamOverlay* camOverlay() const { return camOverlay_; }
    CaptionOverlay* captionOverlay() const { return captionOverlay_; }

private:
    friend class EditorCamera;
    EditorCamera camera_{*this, *this};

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
    // The caption field's edit: one undo step from the first keystroke until editing ends, the
    // selected caption following every keystroke.
    void wireCaptionField();
    void captionTyped(const QString& text);
    void captionEditEnded();
    bool captionEditing_ = false;
    CaptionController::Environment captionEnvironment() const;
    CaptionController::Hooks captionHooks();
    CaptionController captionController_{captionEnvironment(), captionHooks()};

public:
    // The languages of the caption menu, filled by `wireCaptions`.
    std::vector<CaptionLanguage>& captionLanguages = captionController_.languages();
    // --- End of captions from speech -------------------------------------------------------------
};

} // namespace zevrin
