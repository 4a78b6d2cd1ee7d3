#pragma once
// The root view of one editor window: the façade the window, the menus and the app talk to. It
// owns the objects that make up the editor and joins them: the change observers that refresh
// every view showing a part of the edit, the inspector and the Save button, the keys, and the
// commands that need a view answer (a beep, the playhead, focus).
//
// - `EditDocument` (`doc_`): the edit, the four selections, undo and redo. Every change goes
//   through it and it calls the observer of each part that changed; `state_` and `selection_`
//   are read-only names for its parts.
// - `EditorRecording` (`rec_`): what loading learnt of the recording.
// - `EditorChrome` (the private base): the child widgets, their inspector and their locked look.
// - `EditorSession`: loading off the main thread and the window's end (close question, stop).
// - `EditorPreview`: playback, the views that follow the playhead, what the compositor reads.
// - `EditorCamera`: the bubble and caption overlays and drawers, the style and camera panels.
// - `EditorMenus`, `EditorPopovers`: the menus, the panel popovers and their slider gestures.
// - `EditorPlacement`: where every child goes, the timeline's height, zoom and scroll, full
//   screen.
// - `SaveController`, `CaptionController`, `MusicController`: the save and GIF jobs, the caption
//   job, and the music choice, preview and speech scan; each is told the view's surroundings and
//   answers through hooks the view gives it.
//
// The delegates are friends: they read the recording and the view's fields without an accessor
// each, and change the edit only through the document. Each lives exactly as long as the view,
// so a callback that holds the view through a QPointer may use them too.
//
// Main thread only. The player's render thread reads `blurStore_` and the preview's stores, each
// under its own lock; the view lets go of the player before any of them goes.

#include "Core/Edit/TimeWindow.h"
#include "Core/Edit/ZoomPlan.h"
#include "Editor/BlurStore.h"
#include "Editor/CaptionController.h"
#include "Editor/EditDocument.h"
#include "Editor/EditorCamera.h"
#include "Editor/EditorChrome.h"
#include "Editor/EditorEnvironment.h"
#include "Editor/EditorInspector.h"
#include "Editor/EditorMenus.h"
#include "Editor/EditorPlacement.h"
#include "Editor/EditorPopovers.h"
#include "Editor/EditorPreview.h"
#include "Editor/EditorRecording.h"
#include "Editor/EditorSession.h"
#include "Editor/MusicController.h"
#include "Editor/SaveController.h"
#include "Foundation/Controls/BrandControls.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zevrin {

class PointerArt;
class PreviewPlayer;
class ProgressRow;

class TrimView : public BrandView, private EditorChrome
{
    Q_OBJECT
public:
    static constexpr double startWidth = 1120;
    static constexpr double startHeight = 912;
    using SaveRefusal = EditDocument::SaveRefusal;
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

    // --- The window's end ------------------------------------------------------------------------
    // `answer(true)` when the editor may close now (at once when nothing needs asking, else after
    // the dialog).
    void askToClose(std::function<void(bool)> answer) { session_.askToClose(std::move(answer)); }
    // Stops everything the view runs; the window is going.
    void stop() { session_.stop(); }
    // Cancels a running save, waits at most 2 s for it to stop and deletes its partial files.
    void cancelSaveForQuit() { saveController_.cancelForQuit(); }
    bool saving() const { return saveController_.saving(); }

    // --- The parts the view is made of -----------------------------------------------------------
    EditDocument& document() { return doc_; }
    const EditDocument& document() const { return doc_; }
    const EditorRecording& recording() const { return rec_; }
    SaveController& saveController() { return saveController_; }
    CaptionController& captionController() { return captionController_; }
    MusicController& musicController() { return musicController_; }
    const MusicController& musicController() const { return musicController_; }
    const EditorPreview& preview() const { return preview_; }
    EditorCamera& camera() { return camera_; }
    EditorMenus& menus() { return menus_; }
    EditorPopovers& popovers() { return popovers_; }
    const EditorPopovers& popovers() const { return popovers_; }
    EditorPlacement& placement() { return placement_; }

    // --- What the view shows ---------------------------------------------------------------------
    const QString& file() const { return file_; }
    bool loaded() const { return doc_.loadedState().has_value(); }
    const TimeWindow& timeWindow() const { return timeWindow_; }
    PreviewPlayer* player() const { return player_.get(); }
    VideoBox* video() const { return video_; }
    EditorTools* tools() const { return tools_; }
    CamOverlay* camOverlay() const { return camOverlay_; }
    ProgressRow* progressRow() const;
    QString inspectorTitleText() const;
    QString inspectorDetailText() const;
    bool fullScreen() const { return fullScreen_; }
    bool cropping() const { return cropping_; }
    // Describes the selection in the inspector again, as after a change of the edit.
    void updateInspector();

    // --- Questions about the edit that need the recording and the save options -------------------
    std::optional<SaveRefusal> saveRefusal() const;
    bool canSave() const { return !saveRefusal(); }
    // The output picture's size in whole pixels: the video's, cut down by a crop.
    QSize baseSize() const;

    // --- Commands: each beeps when it is refused -------------------------------------------------
    // Undo (`redo` false) or redo.
    void undoMove(bool redo);
    // Replaces the whole edit as one undo step and runs every observer, as undo does.
    void apply(const EditState& s);
    void splitClip(double t);
    void addZoom(double t);
    void addBlur(double t);
    void addCaption(double t);
    void deleteSelected();
    void deleteBlur();
    void autoZoom();
    void setScale(double scale);
    void moveHandle(std::optional<double> start, std::optional<double> end, bool done);
    void toggleCrop();
    // The crop's shape, measured in the recording's pixels.
    void setCropShape(CropRect::Shape shape);

    // --- Saving, captions, music -----------------------------------------------------------------
    // Renders the edit into a new file beside the recording, or beeps, or tells why not.
    void save();
    // A save plugs in here; the close question and the quit path look at it.
    void setSaveSession(std::shared_ptr<SaveSession> session, std::optional<QString> output,
                        std::optional<QString> gifVideo = std::nullopt);
    // Keeps the choice for this editor and the next ones ("recExport").
    void setExportOptions(const ExportOptions& options);
    // Connects the caption menu to the speech engine and fetches its languages; the editor's
    // window calls it once the view is made.
    void wireCaptions();
    // Starts a caption job in `language`; ignored while a save runs or no file is open.
    void makeCaptions(const QString& language);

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
    void wireClipControls();
    void wireSpanRows();
    void wireOverlays();
    void wireZoomControls();
    void useTool(int tool);
    // The starting edit of a loaded recording.
    void makeStartingEdit(double length);
    // The document's observers.
    void watchDocument();
    void rangeChanged();
    void zoomChanged();
    void blurChanged();
    void captionsChanged();
    void clipsChanged();
    void lookChanged();
    void camChanged();
    void musicChanged(const MusicLook& old);
    void cropChanged();
    void selectionChanged(const EditSelection& old);
    void updateKept();
    void refreshSaveButton();
    bool lookActive() const;
    // What the child views' callbacks run through `bound`.
    void togglePlay() { preview_.togglePlay(); }
    void scrub(double t) { preview_.scrub(t); }
    void scrubEnd() { preview_.scrubEnd(); }
    void remember() { doc_.remember(); }
    void dropEmptyUndo() { doc_.dropEmptyUndo(); }
    void updateTracks();
    void beep();
    // The caption field shows the selected caption's words again after a jump of the edit.
    void showCaptionText();
    bool saveRunning() const { return saveController_.running(); }
    bool exporting() const { return saveController_.exporting(); }
    bool listening() const { return captionController_.busy(); }
    bool musicActive() const { return musicController_.active(); }
    void beginCrop();
    void endCrop();
    void escape();
    void pauseThenSeek(double t);
    // The close question, and closing when it answers yes.
    void closeIfAllowed();
    // The caption field's edit: one undo step from the first keystroke until editing ends, the
    // selected caption following every keystroke.
    void captionTyped(const QString& text);
    void captionEditEnded();
    // The controllers' surroundings and hooks, and the editor's busy looks.
    SaveController::Environment saveEnvironment() const;
    SaveController::Hooks saveHooks();
    void setSaving(bool on);
    MusicController::Environment musicEnvironment() const;
    MusicController::Hooks musicHooks();
    CaptionController::Environment captionEnvironment() const;
    CaptionController::Hooks captionHooks();
    void captionBusy(bool busy, const QString& text);
    void showProgress(double value);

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
};

} // namespace zevrin
