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
#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TimeWindow.h"
#include "Core/Edit/ZoomPlan.h"
#include "Core/Recording/CameraTrack.h"
#include "Core/Recording/PointerTrack.h"
#include "Editor/BlurStore.h"
#include "Editor/EditState.h"
#include "Editor/EditorInspector.h"
#include "Editor/EditorLayout.h"
#include "Editor/RecordingLoader.h"
#include "Editor/RecordingSideFiles.h"
#include "Export/ExportJob.h"
#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Panels/DialogCard.h"
#include "Platform/Audio/AudioSink.h"
#include "Platform/Media/MediaComposition.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QTimer;

namespace zevrin {

class BlurBoxesView;
class BrandSlider;
class ChipGroup;
class Clock;
class CropOverlay;
class EditorTools;
class LogoMark;
class PillButton;
class PreviewPlayer;
class ProgressRow;
class RoundButton;
class SoundCheck;
class SplitBar;
class StoppableThread;
class TimeRuler;
class TimelineScroller;
class TrimStrip;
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

    // The application's: the user's side-file folders, the shared sound check, PulseAudio, the
    // system clock and the settings store.
    static EditorEnvironment standard();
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
    // The beep of a refused save; tests replace it.
    static std::function<void()>& beepHook();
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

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
    void remember();
    void dropEmptyUndo();
    void toggleCrop();
    void endCrop();
    void addZoom(double t);
    void addBlur(double t);
    void addCaption(double t);
    void splitClip(double t);
    void deleteSelected();
    void deleteBlur();
    void joinClip();
    void autoZoom();
    void setScale(double scale);
    void moveHandle(std::optional<double> start, std::optional<double> end, bool done);
    void showExport();
    void showStyle();
    void showCamera();
    void showMusic();
    void showSpeedMenu();
    void showCaptionMenu(bool fromTools);
    double now() const;

    // Saving (TrimViewSave.cpp; the drawers and the sleep inhibitor come from their own work).
    struct SaveJob;
    void startSave(SaveJob save);
    void prepared(std::shared_ptr<ExportJob> job, QUuid id, const SaveJob& save);
    void run(std::shared_ptr<ExportJob> job, const SaveJob& save);
    void exportEnded(ExportJob* job, const SaveJob& save);
    void videoSaved(const SaveJob& save);
    void makeGif(const QString& movie, const QString& out);
    void gifEnded(const std::shared_ptr<std::atomic<bool>>& task, const QString& gifTemp,
                  const QString& out, std::optional<QString> error, bool cancelled);
    void retireGifTask();
    void setSaving(bool on);
    void failed(std::optional<QString> error);
    QSize baseSize() const;
    double outputSeconds() const;
    bool canSave() const;
    void syncSaveActivity();
    std::shared_ptr<const FrameLayer> camDrawForSave();
    std::shared_ptr<const CaptionSource> captionBurnForSave();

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
    bool listening_ = false;
    std::optional<double> scrubLast_;
    std::map<QWidget*, bool> hiddenBefore_;
    std::shared_ptr<SaveSession> export_;
    bool preparing_ = false;
    std::optional<QString> exportURL_;
    std::optional<QString> gifVideo_;
    EditorInspector::View inspector_;
    // Save state (TrimViewSave.cpp): the running job beside `export_`, jobs cancelled but not yet
    // ended, the save being prepared, the GIF task with its cancel flag, finished or abandoned
    // worker threads waiting to be joined, and the export choice.
    std::shared_ptr<ExportJob> exportJob_;
    std::vector<std::shared_ptr<ExportJob>> endingJobs_;
    QTimer* exportTimer_ = nullptr;
    std::optional<QUuid> saveID_;
    std::unique_ptr<StoppableThread> gifTask_;
    std::shared_ptr<std::atomic<bool>> gifCancel_;
    std::vector<std::unique_ptr<StoppableThread>> saveThreads_;
    std::optional<ExportOptions> exportOptions_;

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
};

} // namespace zevrin
