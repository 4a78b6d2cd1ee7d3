#pragma once
// The root view of one editor window. It owns the edit's document, what loading learnt of the
// recording, the player, and one delegate per job, and it wires its children to them; its own
// code is what joins them: the change observers that refresh every view showing a part of the
// edit, the inspector and the Save button, the keys, and the commands that need a view answer
// (a beep, the playhead, focus).
//
// - `EditDocument` (`doc_`): the edit, the four selections, undo and redo, and the commands that
//   only change the model. Every change goes through it and it calls the observer of each part
//   that changed, so no view code assigns the edit; `state_` and `selection_` are read-only names
//   for its parts.
// - `EditorRecording` (`rec_`): events, pointer and webcam tracks, frame rate, picture size.
// - `EditorChrome` (the private base): the child widgets, made in the order of their layers.
// - `EditorSession`: loading off the main thread and the window's end (close question, stop).
// - `EditorPreview`: playback, the views that follow the playhead, what the compositor reads.
// - `EditorCamera`: the bubble and caption overlays and drawers, the style and camera panels.
// - `EditorMenus`, `EditorPopovers`: the menus, the panel popovers and their slider gestures.
// - `EditorPlacement`: where every child goes, the timeline's height and zoom, full screen.
// - `SaveController`, `CaptionController`, `MusicController`: the save and GIF jobs, the caption
//   job, and the music choice, preview and speech scan, each told the view's surroundings and
//   answering through hooks the view gives them.
//
// The delegates are friends, so they read the recording facts and the view's own state without
// an accessor each; they change the edit only through the document. A delegate lives exactly as
// long as the view, so a callback that holds the view through a QPointer may use it too.
//
// Main thread only. The player's render thread reads `blurStore_` and the preview's stores, each
// under its own lock; the view lets go of the player before any of them goes.

#include "Core/Edit/ExportOptions.h"
#include "Core/Edit/MusicPlan.h"
#include "Core/Edit/TimeWindow.h"
#include "Core/Edit/ZoomPlan.h"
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
#include "Editor/EditorRecording.h"
#include "Editor/EditorSession.h"
#include "Editor/EditorTools.h"
#include "Editor/MusicController.h"
#include "Editor/PreviewTransport.h"
#include "Editor/SaveController.h"
#include "Export/ExportJob.h"
#include "Export/FrameRecipe.h"
#include "Foundation/AppServices.h"
#include "Foundation/Controls/BrandControls.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QMouseEvent;

namespace zevrin {

class MusicPreview;
class PointerArt;
class PreviewPlayer;
class ProgressRow;

class TrimView : public BrandView, private EditorChrome
{
    Q_OBJECT
public:
    static constexpr double startWidth = 1120;
    static constexpr double startHeight = 912;
    static constexpr size_t undoLimit = EditDocument::undoLimit;
    using SaveRefusal = EditDocument::SaveRefusal;
    using CaptionLanguage = CaptionController::Language;
    using Popover = EditorPopover;

    // `recording` is the recording's probed contents; reading the side files and loading start
    // here.
    TrimView(QString file, MediaInfo recording, EditorEnvironment environment,
             QWidget* parent = nullptr);
    ~TrimView() override;

    std::function<void()> onClose;
    std::function<void(bool)> onFullScreen;
    std::function<void(const QString&)> onSaved;
    // Replaces the system beep (tests count the refusals).
    std::function<void()> beepHook;
    // Start or stop a caption job; `wireCaptions` plugs them in.
    std::function<void(const QString& language)> onMakeCaptions;
    std::function<void()> onStopCaptions;

    // --- The window's end (EditorSession, SaveController) ----------------------------------------
    // `answer(true)` when the editor may close now (at once when nothing needs asking, else after
    // the dialog).
    void askToClose(std::function<void(bool)> answer) { session_.askToClose(std::move(answer)); }
    // Stops everything the view runs; the window is going.
    void stop() { session_.stop(); }
    // Cancels a running save, waits at most 2 s for it to stop and deletes its partial files.
    void cancelSaveForQuit();
    bool saving() const;

    // --- What tests and the window read
    // ------------------------------------------------------------
    const QString& file() const { return file_; }
    const EditState& edit() const { return doc_.edit(); }
    const EditSelection& selection() const { return doc_.selection(); }
    const std::optional<EditState>& loadedState() const { return doc_.loadedState(); }
    bool loaded() const { return doc_.loadedState().has_value(); }
    const std::vector<EditState>& undoStack() const { return doc_.undoStack(); }
    const std::vector<EditState>& redoStack() const { return doc_.redoStack(); }
    // The edit with its selections and undo; every change of the edit goes through it.
    EditDocument& document() { return doc_; }
    const std::optional<RecEvents>& events() const { return rec_.events; }
    bool silent() const { return rec_.silent; }
    bool hasCleanCopy() const { return rec_.pointerClean.has_value(); }
    bool hasPointerTrack() const { return rec_.pointerTrack.has_value(); }
    bool hasCamMovie() const { return rec_.camFile.has_value(); }
    double fps() const { return rec_.fps; }
    QSizeF videoSize() const { return rec_.videoSize; }
    const TimeWindow& timeWindow() const { return timeWindow_; }
    PreviewPlayer* player() const { return player_.get(); }
    VideoBox* video() const { return video_; }
    EditorTools* tools() const { return tools_; }
    ProgressRow* progressRow() const;
    QString inspectorTitleText() const;
    QString inspectorDetailText() const;
    bool fullScreen() const { return fullScreen_; }
    bool cropping() const { return cropping_; }
    std::optional<SaveRefusal> saveRefusal() const;
    bool canSave() const { return !saveRefusal(); }
    bool hasClicks() const;
    // The output picture's size in whole pixels: the video's, cut down by a crop.
    QSize baseSize() const;
    // Whether the player composes its frames (the edit changes the picture), and the transport.
    bool previewComposites() const { return preview_.composites(); }
    const PreviewTransport* transport() const { return preview_.madeTransport(); }
    // The bubble in the picture view's coordinates, while it can be dragged.
    std::optional<QRectF> camViewRect() const { return camera_.viewRect(); }
    CamOverlay* camOverlay() const { return camOverlay_; }
    // The menu on screen, while one is, and a popover's window while it is shown.
    QMenu* shownMenu() const { return menus_.shown(); }
    QWidget* shownPopover(Popover which) const { return popovers_.shown(which); }

    // --- Saving (TrimViewSave.cpp, SaveController) -----------------------------------------------
    // Renders the edit into a new file beside the recording, or beeps, or tells why not.
    void save();
    // Stops whatever part of a save runs, deletes its partial file and unlocks the editor.
    void cancelExport();
    // A save plugs in here; the close question and the quit path look at it.
    void setSaveSession(std::shared_ptr<SaveSession> session, std::optional<QString> output,
                        std::optional<QString> gifVideo = std::nullopt);
    const SaveController& saveController() const { return saveController_; }
    ExportOptions exportOptions() const;
    // Keeps the choice for this editor and the next ones ("recExport").
    void setExportOptions(const ExportOptions& options);
    void changeExport(const ExportOptions& options) { setExportOptions(options); }
    // A new export panel for the save popover, wired to this editor.
    QWidget* makeExportPanel();
    // Holds the sleep inhibitor while a save runs, and lets go of it after.
    void syncSaveActivity();
    bool holdsSaveActivity() const { return saveController_.holdsActivity(); }
    // Replaces the whole edit and runs every observer, as undo does; tests set up edits with it.
    void setEditForTesting(const EditState& edit);

    // --- Selections and change observers (TrimViewSync.cpp) --------------------------------------
    void setSelected(std::optional<size_t> zoom);
    void setClipSelected(std::optional<size_t> clip);
    void setBlurSelected(std::optional<size_t> blur);
    void setCaptionSelected(std::optional<size_t> caption);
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

    // --- Commands (TrimViewCommands.cpp, TrimViewKeys.cpp) ---------------------------------------
    // The gesture hooks of the panels: `remember` when a slider gesture begins, `dropEmptyUndo`
    // when it ends, so a gesture that changed nothing leaves no step.
    void remember() { doc_.remember(); }
    void dropEmptyUndo() { doc_.dropEmptyUndo(); }
    // Undo (`redo` false) or redo; beeps with nothing to move.
    void undoMove(bool redo);
    void apply(const EditState& s);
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

    // --- Layout, menus and popovers (EditorPlacement, EditorMenus, EditorPopovers) --------------
    void toggleFullScreen() { placement_.toggleFullScreen(); }
    void showClipMenu(QMouseEvent* event, double t) { menus_.showClipMenu(event, t); }
    void showSpeedMenu() { menus_.showSpeedMenu(); }
    void showCaptionMenu(QMouseEvent* event, bool fromTools)
    {
        menus_.showCaptionMenu(event, fromTools);
    }
    void showExport() { popovers_.showExport(); }
    void showStyle() { popovers_.showStyle(); }
    void showMusic() { popovers_.showMusic(); }
    QSizeF exportPopoverSize() const { return EditorPopovers::exportSize(); }
    // The panels' slider gestures: one undo step per drag.
    void changeLook(const VideoLook& look, bool dragging) { popovers_.changeLook(look, dragging); }
    void changeMusic(const MusicLook& look, bool dragging)
    {
        popovers_.changeMusic(look, dragging);
    }

    // --- Camera and style panels (EditorCamera) --------------------------------------------------
    std::shared_ptr<const FrameLayer> previewCamDraw() const { return camera_.previewDraw(); }
    QWidget* makeStylePanel() { return camera_.makeStylePanel(); }
    QWidget* makeCameraPanel() { return camera_.makeCameraPanel(); }
    // A save's own bubble drawer and its burnt-in captions; none when there is nothing to draw.
    std::shared_ptr<const FrameLayer> camDrawForSave() { return camera_.drawForSave(); }

    // --- Music (TrimViewPanels.cpp, MusicController) ---------------------------------------------
    const std::optional<QString>& musicURL() const { return musicController_.url(); }
    // The speech found in the recording, in source time.
    const std::vector<std::pair<double, double>>& speechRanges() const
    {
        return musicController_.speech();
    }
    MusicPreview* musicPreview() const { return musicController_.preview(); }
    // A file chosen for the music: on, with that file, keeping volume, lowering and fades.
    void setMusic(const QString& file);

    // --- Captions from speech (TrimViewCaptions.cpp, CaptionController) --------------------------
    // Connects the caption menu to the speech engine and fetches its languages; the editor's
    // window calls it once the view is made.
    void wireCaptions();
    // Starts a caption job in `language`; ignored while one runs, a save runs or no file is open.
    void makeCaptions(const QString& language);
    // Cancels the running caption job; it ends silently.
    void stopCaptions();
    // The busy look of a caption job: progress row, the caption row's hint, the Save button.
    void captionBusy(bool busy, const QString& text);
    bool makingCaptions() const { return captionController_.running(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Keys, wheel and pinch (TrimViewKeys.cpp).
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class EditorSession;
    friend class EditorPreview;
    friend class EditorCamera;
    friend class EditorMenus;
    friend class EditorPopovers;
    friend class EditorPlacement;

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
    // The starting edit of a loaded recording.
    void makeStartingEdit(double length);
    void watchDocument();
    void selectionChanged(const EditSelection& old);
    EditDocument::Recording recordingFacts() const;
    void refreshSaveButton();
    void applyInspector(const EditorInspector::View& view);
    bool lookActive() const;
    void togglePlay() { preview_.togglePlay(); }
    void scrub(double t) { preview_.scrub(t); }
    void scrubEnd() { preview_.scrubEnd(); }
    void updateTracks();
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
    // The close question, and closing when it answers yes.
    void closeIfAllowed();
    QWidget* makeMusicPanel();
    // The caption field's edit: one undo step from the first keystroke until editing ends, the
    // selected caption following every keystroke.
    void wireCaptionField();
    void captionTyped(const QString& text);
    void captionEditEnded();
    // The controllers' surroundings and hooks, and the editor's locked look while saving.
    SaveController::Environment saveEnvironment() const;
    SaveController::Hooks saveHooks();
    void setSaving(bool on);
    MusicController::Environment musicEnvironment() const;
    MusicController::Hooks musicHooks();
    CaptionController::Environment captionEnvironment() const;
    CaptionController::Hooks captionHooks();

    // --- Fields, main thread ---------------------------------------------------------------------
    QString file_;
    MediaInfo recording_;
    EditorEnvironment env_;
    EditorRecording rec_;
    MediaComposition asset_;
    std::unique_ptr<PreviewPlayer> player_;
    bool stopped_ = false;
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
    bool captionEditing_ = false;
    std::optional<double> scrubLast_;
    EditorInspector::View inspector_;
    std::vector<bool> lastTracks_; // the rows last laid out
    double inspectorY_ = 0;
    // The pointer drawer, shared by the preview and a save; made when the preview first needs it.
    std::shared_ptr<PointerArt> pointerArt_;

    EditorSession session_{*this, *this};
    EditorPlacement placement_{*this, *this};
    EditorMenus menus_{*this, *this};
    EditorPopovers popovers_{*this, *this};
    SaveController saveController_{saveEnvironment(), saveHooks()};
    EditorPreview preview_{*this, *this};
    EditorCamera camera_{*this, *this};
    MusicController musicController_{musicEnvironment(), musicHooks()};
    CaptionController captionController_{captionEnvironment(), captionHooks()};

public:
    // Runs when a music load has ended (tests), and the caption menu's languages.
    std::function<void()>& onMusicLoaded = musicController_.onLoaded;
    std::vector<CaptionLanguage>& captionLanguages = captionController_.languages();
};

} // namespace zevrin
