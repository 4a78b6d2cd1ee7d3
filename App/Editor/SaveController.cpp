/*
 * Carries one save from the user's order to a finished file beside the source. `save` settles
 * names, sizes and the request, a worker thread builds the export job, and the main thread runs
 * it. A finished movie is moved to its final name, or first turned into a GIF on a second thread.
 * Work is written under temporary names until it is complete. Cancelling lets go of the current
 * state at once while the work may still be winding down, so late callbacks prove by save id, job
 * pointer or cancel flag that they still belong to the current save.
 */
#include "Editor/SaveController.h"

#include "Core/Edit/Captions.h"
#include "Core/Recording/RecordingNames.h"
#include "Core/Recording/TemporaryNames.h"
#include "Editor/EditorPreferences.h"
#include "Editor/ExportPanel.h"
#include "Export/GifMaker.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Media/VideoEncoder.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/StoppableThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <system_error>
#include <thread>

namespace zevrin {

namespace fs = std::filesystem;

// One save as it was asked for, captured by value when it starts.
struct SaveController::Job
{
    // Shared, so that the copies of the Job held by the callbacks all refer to one unchanging
    // order.
    std::shared_ptr<const Order> order;
    ExportRequest request;
    TimeMap map;
    QString name; // the output's file name
    // For a GIF this is only the intermediate movie; the GIF itself gets another temporary name in
    // `makeGif`.
    QString temp; // the temporary movie
    QString out;  // the output
    bool gif = false;
    ExportOptions::Pixels gifSize{};
    bool picChanged = false;
};

namespace {

constexpr double gifLimit = ExportPanel::gifLimitSeconds;
constexpr int progressMilliseconds = 100;
// How often a quit looks whether the cancelled save has stopped.
constexpr auto quitLookInterval = std::chrono::milliseconds(20);

fs::path pathOf(const QString& path)
{
    return fs::path(path.toStdString());
}

QString qPath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Keeps just the system's reason for the code; the exception's own text may carry more than a user
// needs.
QString errorText(const std::system_error& error)
{
    return QString::fromStdString(std::generic_category().message(error.code().value()));
}

// A name is taken by the library's rule: while the file, a movie or GIF of the same base name
// (its extension in any case) or a side file of that base name is there.
bool outputTaken(const fs::path& candidate, const RecordingSideFiles& side)
{
    std::error_code ignored;
    // Looks at the link itself rather than its target, so a dangling link still takes the name.
    auto there = [&](const fs::path& p) { return fs::exists(fs::symlink_status(p, ignored)); };
    const std::string file = candidate.filename().string();
    const std::vector<fs::path> sides{side.cleanFolder / RecordingSideFiles::cleanName(candidate),
                                      side.cleanFolder / RecordingSideFiles::camName(candidate),
                                      side.eventsFolder / PointerTrack::logName(file),
                                      side.eventsFolder / CameraTrack::logName(file),
                                      side.eventsFolder / RecEvents::logName(file),
                                      fs::path(candidate).replace_extension("srt")};
    const auto namesIn = [](const fs::path& folder) {
        // A folder that cannot be listed ends the loop without throwing and yields the names
        // gathered so far.
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            names.push_back(it->path().filename().string());
        return names;
    };
    return RecordingNames::nameTaken(candidate, there, sides, namesIn);
}

// Moves a finished file onto its free name, never replacing anything. A file made in the
// system's temporary folder may sit on another file system; the move copies it beside the
// target then, so the last step is still one rename.
void placeFile(const QString& from, const QString& to)
{
    // The name was found free when the save began, and another file may have taken it during the
    // export.
    moveIntoPlace(from.toStdString(), to.toStdString(), Replace::never);
}

QString tempPath(const char* extension)
{
    return QDir(QDir::tempPath())
        .filePath(QString::fromStdString(TemporaryNames::gifWork(extension)));
}

} // namespace

SaveController::SaveController(Environment environment, Hooks hooks, QObject* parent)
    : QObject(parent), env_(std::move(environment)), hooks_(std::move(hooks))
{
}

SaveController::~SaveController() = default;

bool SaveController::threadsDone() const
{
    // The running GIF thread is held apart from the retired ones, so both places have to be asked.
    if (gifTask_ && !gifTask_->finished())
        return false;
    return std::ranges::all_of(threads_, [](const auto& thread) { return thread->finished(); });
}

ExportOptions SaveController::options() const
{
    return options_ ? *options_ : EditorPreferences::savedExport(*env_.settings);
}

bool SaveController::setOptions(const ExportOptions& options)
{
    // Compared with the options in force, saved ones included, so an unchanged choice writes no
    // settings and answers false.
    if (options == this->options())
        return false;
    options_ = options;
    EditorPreferences::setSavedExport(options, *env_.settings);
    return true;
}

void SaveController::syncActivity()
{
    const bool on = running();
    // Can be called after any change of state: a second call while running keeps the inhibitor it
    // has instead of beginning another.
    if (on && !activity_)
        activity_ = SleepInhibitor::begin(QStringLiteral("Saving a video"));
    else if (!on)
        activity_.reset();
}

void SaveController::setSession(std::shared_ptr<SaveSession> session, std::optional<QString> output,
                                std::optional<QString> gifVideo)
{
    // Sets the session without touching `exportJob_`, which is why cancelling works through
    // SaveSession and treats the job as optional.
    export_ = std::move(session);
    exportURL_ = std::move(output);
    gifVideo_ = std::move(gifVideo);
}

// --- Starting a save ----------------------------------------------------------------------------

void SaveController::save(Order order)
{
    if (running())
        return;
    // `edit`, and `look` further down, refer into `order`. They must not be used once `order` is
    // moved into the job at the end.
    const EditState& edit = order.edit;
    const fs::path folder = pathOf(order.file).parent_path();
    ExportOptions options = this->options();
    // Changes the local copy only: without an HEVC encoder this save uses the other codec, and the
    // user's saved choice stays.
    if (!videoEncoderAvailable(VideoCodec::hevc))
        options.smaller = false;
    // The edit's zooms count only when the order also brings a zoom to draw them with.
    const bool zoomTaken = !edit.zoom.empty() && order.zoom;
    Job job;
    job.map = TimeMap(edit.range.start, edit.range.end, edit.clips.segments());
    // Written as a negated comparison so that a duration that is NaN is refused too. Nothing has
    // been started yet, so returning leaves no state to undo.
    if (options.gif && !(job.map.duration() <= gifLimit)) {
        env_.toast(L10n::text("GIF is for clips up to a minute"),
                   L10n::text("Cut it shorter, or save it as a video."), QStringLiteral("film"), 5);
        return;
    }
    job.gif = options.gif;
    // The suffix says whether more than the length changed.
    const QSize base = order.base;
    const bool wholeCrop = edit.crop.isWhole();
    const bool trimmedOnly = !zoomTaken && edit.blur.empty() && !order.captions &&
                             job.map.isPlain() && !order.lookActive && !order.music && wholeCrop &&
                             !options.changes(base.width(), base.height());
    const std::string suffix = trimmedOnly ? "_trimmed" : "_edited";
    const QFileInfo source(order.file);
    // Only the last extension is swapped: "talk.part.mp4" gives "talk.part.gif".
    const QString name =
        job.gif ? source.completeBaseName() + QStringLiteral(".gif") : source.fileName();
    const RecordingSideFiles side = env_.sideFiles;
    const std::optional<std::string> free =
        TrimRange::outputName(name.toStdString(), suffix, [&](const std::string& candidate) {
            return outputTaken(folder / candidate, side);
        });
    if (!free) {
        failed(std::nullopt);
        return;
    }
    job.name = QString::fromStdString(*free);
    job.out = qPath(folder / *free);
    // A movie is written in the target's own folder, so placing it is a rename within that folder.
    // The GIF's intermediate movie never becomes the output and goes to the system's temporary
    // folder.
    job.temp = job.gif
                   ? tempPath("mp4")
                   : qPath(folder / TemporaryNames::saving(pathOf(job.out).filename().string()));
    // The output's size and crop.
    FrameRecipe& recipe = job.request.recipe;
    // An output size is set only when the size changes or a crop applies. With a 1920 by 1080 base
    // and no other size chosen, a cropped save still asks for 1920 by 1080, and an uncropped one
    // leaves the size unset.
    std::optional<CropRect> crop;
    job.gifSize = options.gifSize(base.width(), base.height());
    if (job.gif) {
        const ExportOptions::Pixels g = job.gifSize;
        if (g.width != base.width() || g.height != base.height() || !wholeCrop) {
            recipe.outSize = QSize(g.width, g.height);
            if (!wholeCrop)
                crop = edit.crop;
        }
    } else if (const std::optional<ExportOptions::Pixels> s =
                   options.outputSize(base.width(), base.height())) {
        recipe.outSize = QSize(s->width, s->height);
        if (!wholeCrop)
            crop = edit.crop;
    } else if (!wholeCrop) {
        recipe.outSize = base;
        crop = edit.crop;
    }
    const VideoLook& look = edit.look;
    // Needs recorded events as well as a look that shows them; a recording without events has no
    // clicks to draw.
    const bool clicksShown =
        order.events && !order.events->events.empty() && (look.clickRings || look.pointerHalo);
    // Handed on with the event log when that is cut for the new movie. Blurs and captions do not
    // count here, although they do for the suffix.
    job.picChanged = zoomTaken || crop || look.framed() || clicksShown;
    // The request, captured by value.
    ExportRequest& request = job.request;
    request.source = order.file;
    // A recording whose pointer was kept apart is saved from its copy without the pointer, with
    // its own sound and the pointer drawn at the size the look asks for.
    if (order.pointer && order.pointerClean) {
        request.source = *order.pointerClean;
        request.soundSource = order.file;
        recipe.pointer = order.pointer;
    }
    request.range = edit.range;
    request.speeds = edit.clips.segments();
    // The GIF's intermediate movie does not use HEVC, whatever the option says.
    request.hevc = options.smaller && !job.gif;
    request.to = job.temp;
    recipe.blurs = edit.blur.segments();
    // The look is left out when it would draw nothing: no frame around the picture and no clicks
    // to mark.
    if (look.framed() || clicksShown)
        recipe.look = look;
    recipe.events = order.events;
    recipe.crop = crop;
    if (zoomTaken)
        recipe.zoom = order.zoom;
    recipe.captions = order.captions;
    // A GIF has no sound: mixing music into its temporary movie would only cost time.
    if (!job.gif)
        request.music = order.music;
    // Comes last because everything above still reads from `order`.
    job.order = std::make_shared<const Order>(std::move(order));
    start(std::move(job));
}

void SaveController::start(Job job)
{
    setSaving(true);
    preparing_ = true;
    syncActivity();
    // Marks this save, so that an answer from the worker can be told from that of an earlier,
    // cancelled one.
    const QUuid id = QUuid::createUuid();
    saveID_ = id;
    // The webcam drawer is opened here, on the main thread; the save never shares the preview's
    // reader.
    if (job.order->camera)
        job.request.recipe.camera = job.order->camera();
    // Drops threads that have ended, so the list does not grow with every save.
    std::erase_if(threads_, [](const auto& thread) { return thread->finished(); });
    // Copied here so that the worker does not read `env_` from its own thread.
    const Exporter exporter = env_.exporter;
    threads_.push_back(std::make_unique<StoppableThread>(
        "trim-save", [this, exporter, id, job](StoppableThread::Control&) {
            std::shared_ptr<ExportJob> made;
            try {
                // With no exporter, or after an exception, `made` stays null, and `prepared`
                // reports that as a failed save.
                if (exporter)
                    made = exporter(job.request);
            } catch (const std::exception& error) {
                Log::error(std::string("trim: no export job: ") + error.what());
            }
            // Dropped with the job unstarted when the controller has gone.
            Dispatch::main(this, [this, made, id, job] { prepared(made, id, job); });
        }));
}

void SaveController::prepared(std::shared_ptr<ExportJob> job, QUuid id, const Job& save)
{
    // A cancelled or replaced save drops its job unstarted.
    if (saveID_ != id || !preparing_)
        return;
    // The preparing stage ends before the job runs, so a later `cancel` takes the export branch.
    preparing_ = false;
    syncActivity();
    if (!job) {
        setSaving(false);
        failed(std::nullopt);
        return;
    }
    run(std::move(job), save);
}

void SaveController::run(std::shared_ptr<ExportJob> job, const Job& save)
{
    // Both hold the same object: `export_` is what cancelling and quitting act on, `exportJob_`
    // keeps the full job for its result.
    export_ = job;
    exportJob_ = job;
    syncActivity();
    // From here on this names the file that a cancel has to delete.
    exportURL_ = save.temp;
    Log::debugLazy([&] {
        const EditState& edit = save.order->edit;
        return "trim: " + QFileInfo(save.order->file).fileName().toStdString() + " " +
               std::to_string(edit.range.start) + "\u2013" + std::to_string(edit.range.end) +
               " zooms " + std::to_string(edit.zoom.size()) + " blurs " +
               std::to_string(edit.blur.size()) + " \u2192 " + save.name.toStdString() + " (" +
               (save.gif            ? "gif"
                : save.request.hevc ? "hevc"
                                    : "h264") +
               ")";
    });
    stopTimer();
    timer_ = new QTimer(this);
    // A GIF's movie export fills the first half of the bar: 0.6 of the export shows as 0.3.
    // `makeGif` fills the rest.
    const double share = save.gif ? 0.5 : 1;
    // Weak, so the timer does not keep a finished job alive.
    std::weak_ptr<ExportJob> watched = job;
    connect(timer_, &QTimer::timeout, this, [this, watched, share] {
        if (const std::shared_ptr<ExportJob> running = watched.lock())
            hooks_.progress(running->progress() * share);
    });
    timer_->start(progressMilliseconds);
    // Used for comparison only. A shared pointer captured in the job's own callback could keep the
    // job alive through itself.
    ExportJob* identity = job.get();
    QPointer<SaveController> self(this);
    // The callback may outlive the controller; then nobody wants the movie and the temporary file
    // is deleted here.
    job->start([self, identity, save] {
        if (self)
            self->exportEnded(identity, save);
        else
            QFile::remove(save.temp);
    });
}

void SaveController::exportEnded(ExportJob* identity, const Job& save)
{
    // The job is kept alive until here by `exportJob_` or by `endingJobs_`.
    std::shared_ptr<ExportJob> job;
    if (exportJob_.get() == identity)
        job = exportJob_;
    for (const std::shared_ptr<ExportJob>& ending : endingJobs_)
        if (ending.get() == identity)
            job = ending;
    // The local `job` still holds the object, so its status and error can be read below.
    std::erase_if(endingJobs_, [identity](const auto& ending) { return ending.get() == identity; });
    // A cancelled job is found among the ending ones but is no longer in `export_`, so it cannot
    // finish a newer save.
    const bool current = job && export_.get() == identity;
    if (current && job->status() == SaveSession::Status::completed) {
        stopTimer();
        // `export_` stays set while the GIF is made; `gifEnded` or `cancel` clears it.
        if (save.gif) {
            makeGif(save);
            return;
        }
        export_.reset();
        exportJob_.reset();
        syncActivity();
        try {
            placeFile(save.temp, save.out);
        } catch (const std::system_error& error) {
            // The finished movie is given up when it cannot be placed, so no temporary file stays
            // beside the recording.
            QFile::remove(save.temp);
            failed(errorText(error));
            return;
        }
        videoSaved(save);
        return;
    }
    // Covers failed, cancelled and outdated jobs. `cancel` has already tried this, but the job may
    // have written the file since.
    QFile::remove(save.temp);
    if (!current)
        return;
    stopTimer();
    export_.reset();
    exportJob_.reset();
    syncActivity();
    exportURL_.reset();
    // The user asked for a cancel, so it ends quietly; other endings show the error.
    if (job->status() == SaveSession::Status::cancelled)
        setSaving(false);
    else
        failed(job->error());
}

void SaveController::videoSaved(const Job& save)
{
    exportURL_.reset();
    Log::debug("trim: saved " + save.name.toStdString());
    const fs::path out = pathOf(save.out);
    const Order& order = *save.order;
    // The side files follow the movie; failing to write them does not undo the save.
    if (order.events && env_.writeEvents)
        env_.writeEvents(order.events->cut(save.map, save.name.toStdString(), save.picChanged),
                         out);
    // Depends on the captions in the edit, not on `order.captions`, which is what the picture
    // gets.
    if (!order.edit.captions.empty()) {
        try {
            AtomicFile::write(fs::path(out).replace_extension("srt").string(),
                              Captions::srt(order.edit.captions.segments(), save.map),
                              Replace::never);
        } catch (const std::exception&) {
        }
    }
    // The window closes itself here; the saving state stays until then.
    if (hooks_.saved)
        hooks_.saved(save.out);
}

// --- The GIF hand-off ---------------------------------------------------------------------------

void SaveController::makeGif(const Job& save)
{
    const QString movie = save.temp;
    const QString out = save.out;
    const ExportOptions::Pixels size = save.gifSize;
    const QString gifTemp = tempPath("gif");
    // The file to delete on a cancel is now the unfinished GIF; the movie it is made from is
    // remembered separately.
    exportURL_ = gifTemp;
    gifVideo_ = movie;
    // Serves twice: its value tells the worker to stop, and its address identifies this GIF when
    // callbacks come back.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    gifCancel_ = cancel;
    QPointer<SaveController> self(this);
    gifTask_ = std::make_unique<StoppableThread>(
        "trim-gif", [self, cancel, movie, gifTemp, out, size](StoppableThread::Control&) {
            std::optional<QString> error;
            bool cancelled = false;
            try {
                GifMaker::make(
                    movie, gifTemp, size.width, size.height, GifMaker::standardFPS,
                    [self, cancel](double p) {
                        Dispatch::main(nullptr, [self, cancel, p] {
                            // Progress posted before a cancel may arrive after it; by then
                            // `gifCancel_` is empty or another flag, and the report is dropped.
                            // The GIF fills the second half of the bar: 0.4 shows as 0.7.
                            if (self && self->gifCancel_ == cancel)
                                self->hooks_.progress(0.5 + p * 0.5);
                        });
                    },
                    cancel.get());
            } catch (const GifMaker::Failure& failure) {
                error = failure.description();
            } catch (const MediaCancelled&) {
                cancelled = true;
            } catch (const std::exception& other) {
                error = QString::fromStdString(other.what());
            }
            // The intermediate movie has done its work whether the GIF succeeded or not.
            QFile::remove(movie);
            if (error || cancelled)
                QFile::remove(gifTemp);
            // Also when the controller has gone: then the GIF is deleted there.
            Dispatch::main(nullptr, [self, cancel, gifTemp, out, error, cancelled] {
                if (self)
                    self->gifEnded(cancel, gifTemp, out, error, cancelled);
                else
                    QFile::remove(gifTemp);
            });
        });
    syncActivity();
}

// The thread may still be running, so it is moved to the list of retired ones instead of being
// destroyed here. Raising the flag after a normal end changes nothing, as the work is over.
void SaveController::retireGifTask()
{
    if (gifCancel_)
        gifCancel_->store(true);
    gifCancel_.reset();
    if (gifTask_)
        threads_.push_back(std::move(gifTask_));
}

void SaveController::gifEnded(const std::shared_ptr<std::atomic<bool>>& task,
                              const QString& gifTemp, const QString& out,
                              std::optional<QString> error, bool cancelled)
{
    // A GIF that was cancelled or replaced no longer matches the flag. Its file is deleted and the
    // current save stays untouched.
    if (!gifTask_ || gifCancel_ != task) {
        QFile::remove(gifTemp);
        return;
    }
    // `error` and the paths came with the callback, so clearing the members here loses nothing
    // needed below.
    retireGifTask();
    gifVideo_.reset();
    export_.reset();
    exportJob_.reset();
    syncActivity();
    exportURL_.reset();
    if (cancelled) {
        setSaving(false);
        return;
    }
    if (error) {
        failed(error);
        return;
    }
    try {
        placeFile(gifTemp, out);
    } catch (const std::system_error& failure) {
        QFile::remove(gifTemp);
        failed(errorText(failure));
        return;
    }
    Log::debug("trim: saved " + QFileInfo(out).fileName().toStdString());
    if (hooks_.saved)
        hooks_.saved(out);
}

// --- Stopping -----------------------------------------------------------------------------------

void SaveController::cancel()
{
    // The three stages are tested in the order a save passes them, except that the GIF comes
    // before the export because `export_` is still set while a GIF is made.
    if (preparing_) {
        preparing_ = false;
        syncActivity();
        // Without a matching id, `prepared` drops the job the worker is still building.
        saveID_.reset();
        setSaving(false);
        return;
    }
    if (gifTask_) {
        retireGifTask();
        export_.reset();
        exportJob_.reset();
        syncActivity();
        if (exportURL_)
            QFile::remove(*exportURL_);
        exportURL_.reset();
        // Only forgets the movie; the worker deletes the file itself once it stops reading.
        gifVideo_.reset();
        setSaving(false);
        return;
    }
    if (export_) {
        // The members are emptied before the session is told to cancel, so an end callback that
        // arrives during that call finds the job no longer current.
        const std::shared_ptr<SaveSession> session = std::move(export_);
        export_.reset();
        // Keeps the job alive until its end callback, which looks it up here and removes it.
        if (exportJob_)
            endingJobs_.push_back(std::move(exportJob_));
        exportJob_.reset();
        syncActivity();
        stopTimer();
        session->cancel();
        if (exportURL_)
            QFile::remove(*exportURL_);
        exportURL_.reset();
        setSaving(false);
    }
}

void SaveController::cancelForQuit()
{
    // Copied first, because `cancel` clears all three members.
    const std::shared_ptr<SaveSession> session = export_;
    const std::optional<QString> output = exportURL_;
    const std::optional<QString> gif = gifVideo_;
    cancel();
    if (session) {
        const Clock& clock = *env_.clock;
        const double deadline = clock.now() + quitWaitSeconds;
        // Waits for the session to stop writing, but no longer than `quitWaitSeconds`. During the
        // GIF stage the session has already completed, so the loop ends at once.
        while ((session->status() == SaveSession::Status::waiting ||
                session->status() == SaveSession::Status::exporting) &&
               clock.now() < deadline)
            std::this_thread::sleep_for(quitLookInterval);
    }
    // Deleted again after the wait, since the work may have recreated or kept writing a file after
    // `cancel` removed it.
    for (const std::optional<QString>& path : {output, gif})
        if (path)
            QFile::remove(*path);
}

// --- The editor while saving --------------------------------------------------------------------

void SaveController::stopTimer()
{
    // Deleting a null timer does nothing, so this may be called at any stage.
    delete timer_;
    timer_ = nullptr;
}

void SaveController::setSaving(bool on)
{
    if (hooks_.saving)
        hooks_.saving(on);
}

void SaveController::failed(std::optional<QString> error)
{
    // The editor leaves its saving state before the message appears. Without an error text the
    // user is just asked to try again.
    setSaving(false);
    env_.logError("trim failed: " + (error ? error->toStdString() : std::string("no exporter")));
    env_.toast(L10n::text("Couldn't save the video"), error ? *error : L10n::text("Try again."),
               QStringLiteral("exclamationmark.triangle"), 6);
}

} // namespace zevrin
