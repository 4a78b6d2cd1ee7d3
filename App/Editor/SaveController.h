#pragma once
// One editor's saving: it turns an edit into a new file beside the recording. It owns the running
// save (the session, the export job, the job's progress timer), the GIF task with its cancel
// flag, the jobs that were cancelled but have not ended, the threads that prepared a job or wrote
// a GIF until they are joined, the export choice, and the sleep inhibitor held while a save runs.
//
// It holds no view: the editor hands it the edit as it stands when Save is pressed (`Order`) and
// learns what happens through `Hooks`, so a save runs and is tested without a window. Whatever
// the editor must check first (a loaded recording, a caption job, an edit worth saving) it checks
// itself; the controller refuses only a GIF longer than a GIF may be and a save while one runs.
//
// Every late answer is checked before it acts: a prepared job starts only while its save is
// still the one being prepared, a job's end only acts while that job is still the running one,
// and the GIF task's end only while its cancel flag is still the current one. Whatever is dropped
// deletes its own temporary file. Nothing is ever renamed onto a taken name.
//
// Threads: every member runs on the main thread. A job is made on a thread of its own (the
// exporter may take a while) and handed back through the event loop; the GIF writer runs on its
// own thread and sends its progress and end the same way. Both reach the controller only through
// a QPointer on the main thread, so an answer that arrives after it is gone is dropped, and a
// dropped GIF is deleted there.

#include "Core/Edit/ExportOptions.h"
#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TimeMap.h"
#include "Core/Edit/ZoomPlan.h"
#include "Editor/EditState.h"
#include "Editor/EditorToast.h"
#include "Editor/RecordingSideFiles.h"
#include "Export/ExportJob.h"
#include "Platform/Power/SleepInhibitor.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QUuid>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace zevrin {

class CaptionSource;
class Clock;
class FrameLayer;
class PointerArt;
class StoppableThread;
class UserDefaults;

class SaveController : public QObject
{
    Q_OBJECT
public:
    // The longest a quit waits for a cancelled save to stop, on the environment's clock.
    static constexpr double quitWaitSeconds = 2;

    // What a save needs from the editor's surroundings.
    struct Environment
    {
        RecordingSideFiles sideFiles; // whose files make a name taken
        UserDefaults* settings = nullptr;
        const Clock* clock = nullptr;
        // Makes the export job of a save; without one every save fails with "Try again.".
        Exporter exporter;
        EditorToast toast;
        std::function<void(const std::string&)> logError;
        // Writes the event log of a newly saved video; without it none is written.
        std::function<void(const RecEvents&, const std::filesystem::path& video)> writeEvents;
    };

    // What the editor does while a save runs: lock itself (`saving(true)`) and unlock, show the
    // progress (0 to 1), and take the saved file.
    struct Hooks
    {
        std::function<void(bool on)> saving;
        std::function<void(double value)> progress;
        std::function<void(const QString& output)> saved;
    };

    // The edit as it stood when Save was pressed, with what is drawn over it.
    struct Order
    {
        QString file; // the recording
        EditState edit;
        QSize base; // the picture's size in whole pixels after the crop
        std::optional<ZoomPlan> zoom;
        std::shared_ptr<const RecEvents> events;
        bool lookActive = false;
        // The recording without its pointer, saved instead of it with the pointer drawn.
        std::optional<QString> pointerClean;
        std::shared_ptr<const PointerArt> pointer;
        std::shared_ptr<const CaptionSource> captions; // burnt in
        std::optional<MusicMix> music;
        // Opens a bubble drawer of the save's own when the save starts; none without a webcam.
        std::function<std::shared_ptr<const FrameLayer>()> camera;
    };

    SaveController(Environment environment, Hooks hooks, QObject* parent = nullptr);
    ~SaveController() override;

    // Renders `order` into a new file beside the recording, or tells why not.
    void save(Order order);
    // Stops whatever part of a save runs, deletes its partial file and unlocks the editor.
    void cancel();
    // Cancels, waits at most `quitWaitSeconds` for the save to stop and deletes its partial files.
    void cancelForQuit();
    // A save plugs in here; the close question and the quit path look at it.
    void setSession(std::shared_ptr<SaveSession> session, std::optional<QString> output,
                    std::optional<QString> gifVideo);

    // A session is plugged in (the movie is being written or turned into a GIF).
    bool exporting() const { return export_ != nullptr; }
    bool saving() const { return export_ || preparing_; }
    // Any part of a save runs, the GIF writer included.
    bool running() const { return export_ || preparing_ || gifTask_; }
    // Every thread the controller started has ended (tests wait for it before looking for what
    // a late answer would have done).
    bool threadsDone() const;

    ExportOptions options() const;
    // Keeps the choice for this editor and the next ones; false when it was the choice already.
    bool setOptions(const ExportOptions& options);

    // Holds the sleep inhibitor while a save runs, and lets go of it after.
    void syncActivity();
    bool holdsActivity() const { return activity_ != nullptr; }

private:
    struct Job;
    void start(Job job);
    void prepared(std::shared_ptr<ExportJob> job, QUuid id, const Job& save);
    void run(std::shared_ptr<ExportJob> job, const Job& save);
    void exportEnded(ExportJob* job, const Job& save);
    void videoSaved(const Job& save);
    void makeGif(const Job& save);
    void gifEnded(const std::shared_ptr<std::atomic<bool>>& task, const QString& gifTemp,
                  const QString& out, std::optional<QString> error, bool cancelled);
    void retireGifTask();
    void stopTimer();
    void setSaving(bool on);
    void failed(std::optional<QString> error);

    Environment env_;
    Hooks hooks_;
    // The session being written, beside it the job when this controller started it, and jobs
    // cancelled but not yet ended (kept alive until their end arrives).
    std::shared_ptr<SaveSession> export_;
    std::shared_ptr<ExportJob> exportJob_;
    std::vector<std::shared_ptr<ExportJob>> endingJobs_;
    // The partial file of the running save, and the movie a GIF is being made from.
    std::optional<QString> exportURL_;
    std::optional<QString> gifVideo_;
    bool preparing_ = false;
    std::optional<QUuid> saveID_; // the save being prepared
    QTimer* timer_ = nullptr;
    std::unique_ptr<StoppableThread> gifTask_;
    std::shared_ptr<std::atomic<bool>> gifCancel_;
    // Finished or abandoned threads, joined when the controller goes.
    std::vector<std::unique_ptr<StoppableThread>> threads_;
    std::optional<ExportOptions> options_;
    std::unique_ptr<SleepInhibitor> activity_;
};

} // namespace zevrin
