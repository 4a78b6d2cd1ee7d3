// Saving an edit: the guards, the output name and its suffix, the temporary files, the export
// job's preparation off the main thread, its progress, its end (the move into place and the new
// video's side files, or the hand-off to the GIF writer), cancellation and the failure notices.
//
// Every late answer is checked before it touches the view: a prepared job only starts while its
// save is still the one being prepared (`saveID_`), a job's completion only acts while that job
// is still `export_`, and the GIF task's end only while its cancel flag is still `gifCancel_`.
// Whatever is dropped deletes its own temporary file. Nothing is ever renamed onto a taken name.

#include "Editor/TrimView.h"

#include "Core/Edit/Captions.h"
#include "Core/Edit/TimeMap.h"
#include "Core/Recording/RecordingNames.h"
#include "Core/Recording/TemporaryNames.h"
#include "Editor/BlurBoxesView.h"
#include "Editor/ControlAlpha.h"
#include "Editor/EditorPreferences.h"
#include "Editor/EditorTools.h"
#include "Editor/ExportPanel.h"
#include "Editor/ProgressRow.h"
#include "Editor/RoundButton.h"
#include "Editor/TrimStrip.h"
#include "Editor/ZoomTrackView.h"
#include "Export/GifMaker.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Media/VideoEncoder.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Settings/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <system_error>

namespace zevrin {

namespace fs = std::filesystem;

// One save as it was asked for, captured by value when it starts.
struct TrimView::SaveJob
{
    ExportRequest request;
    TimeMap map;
    QString name; // the output's file name
    QString temp; // the temporary movie
    QString out;  // the output
    bool gif = false;
    bool picChanged = false;
};

namespace {

constexpr double gifLimit = ExportPanel::gifLimitSeconds;
constexpr int progressMilliseconds = 100;
// The music's gain follows its fades and the edges of speech in steps this long.
constexpr double musicRampStep = 0.1;
constexpr double savingAlpha = 0.4;
constexpr double toolsSavingAlpha = 0.45;

fs::path pathOf(const QString& path)
{
    return fs::path(path.toStdString());
}

QString qPath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

void fadeControl(QWidget* view, double alpha)
{
    if (view)
        setControlAlpha(view, alpha);
}

void lockControl(QWidget* view, bool locked, double alpha = savingAlpha)
{
    if (!view)
        return;
    view->setEnabled(!locked);
    fadeControl(view, locked ? alpha : 1);
}

QString errorText(const std::system_error& error)
{
    return QString::fromStdString(std::generic_category().message(error.code().value()));
}

// A name is taken by the library's rule: while the file, a movie or GIF of the same base name
// (its extension in any case) or a side file of that base name is there.
bool outputTaken(const fs::path& candidate, const RecordingSideFiles& side)
{
    std::error_code ignored;
    auto there = [&](const fs::path& p) { return fs::exists(fs::symlink_status(p, ignored)); };
    const std::string file = candidate.filename().string();
    const std::vector<fs::path> sides{side.cleanFolder / RecordingSideFiles::cleanName(candidate),
                                      side.cleanFolder / RecordingSideFiles::camName(candidate),
                                      side.eventsFolder / PointerTrack::logName(file),
                                      side.eventsFolder / CameraTrack::logName(file),
                                      side.eventsFolder / RecEvents::logName(file),
                                      fs::path(candidate).replace_extension("srt")};
    const auto namesIn = [](const fs::path& folder) {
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
    moveIntoPlace(from.toStdString(), to.toStdString(), Replace::never);
}

} // namespace

void TrimView::setEditForTesting(const EditState& edit)
{
    apply(edit);
}

ProgressRow* TrimView::progressRow() const
{
    return static_cast<ProgressRow*>(progress_);
}

ExportOptions TrimView::exportOptions() const
{
    return exportOptions_ ? *exportOptions_ : EditorPreferences::savedExport(*env_.settings);
}

void TrimView::setExportOptions(const ExportOptions& options)
{
    if (options == exportOptions())
        return;
    exportOptions_ = options;
    EditorPreferences::setSavedExport(options, *env_.settings);
    exportChanged();
}

double TrimView::outputSeconds() const
{
    return TimeMap(state_.range.start, state_.range.end, state_.clips.segments()).duration();
}

QWidget* TrimView::makeExportPanel()
{
    auto* panel = new ExportPanel(exportOptions(), baseSize(), outputSeconds(),
                                  videoEncoderAvailable(VideoCodec::hevc));
    QPointer<TrimView> self(this);
    panel->onChange = [self](const ExportOptions& options) {
        if (self)
            self->setExportOptions(options);
    };
    QPointer<ExportPanel> shown(panel);
    panel->onSave = [self, shown] {
        if (shown && shown->window() != (self ? self->window() : nullptr))
            shown->window()->close();
        if (self)
            self->save();
    };
    return panel;
}

// --- Starting a save ----------------------------------------------------------------------------

void TrimView::save()
{
    // 1-3. Guards.
    if (file_.isEmpty() || !loaded())
        return;
    if (export_ || preparing_ || gifTask_)
        return;
    if (listening_) {
        beep();
        return;
    }
    if (const std::optional<SaveRefusal> refusal = saveRefusal()) {
        beep();
        if (refusal == SaveRefusal::unchanged)
            env_.toast(
                L10n::text("Nothing to save yet"),
                L10n::text("Edit the video first, or save it as a GIF or at a smaller size."),
                QStringLiteral("square.and.arrow.down"), 3.5);
        else if (refusal == SaveRefusal::gifTooLong)
            env_.toast(L10n::text("GIF is for clips up to a minute"),
                       L10n::text("Cut it shorter, or save it as a video."), QStringLiteral("film"),
                       5);
        return;
    }
    // 4. Everything that moves stops, even when the length check below refuses.
    if (fullScreen_)
        toggleFullScreen();
    endCrop();
    pausePreview();
    // 5-8.
    const fs::path folder = pathOf(file_).parent_path();
    ExportOptions options = exportOptions();
    if (!videoEncoderAvailable(VideoCodec::hevc))
        options.smaller = false;
    const bool zoomTaken = !state_.zoom.empty() && plan_;
    std::shared_ptr<const CaptionSource> captions;
    if (EditorPreferences::burnCaptions(*env_.settings) && !state_.captions.empty())
        captions = captionBurnForSave();
    SaveJob job;
    job.map = TimeMap(state_.range.start, state_.range.end, state_.clips.segments());
    if (options.gif && !(job.map.duration() <= gifLimit)) {
        env_.toast(L10n::text("GIF is for clips up to a minute"),
                   L10n::text("Cut it shorter, or save it as a video."), QStringLiteral("film"), 5);
        return;
    }
    job.gif = options.gif;
    // 9. Suffix.
    const QSize base = baseSize();
    const bool wholeCrop = state_.crop.isWhole();
    const bool trimmedOnly = !zoomTaken && state_.blur.empty() && !captions && job.map.isPlain() &&
                             !lookActive() && !musicActive() && wholeCrop &&
                             !options.changes(base.width(), base.height());
    const std::string suffix = trimmedOnly ? "_trimmed" : "_edited";
    // 10. Output name.
    const QFileInfo source(file_);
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
    // 11. Temporary movie.
    job.temp = job.gif
                   ? QDir(QDir::tempPath())
                         .filePath(QString::fromStdString(TemporaryNames::gifWork("mp4")))
                   : qPath(folder / TemporaryNames::saving(pathOf(job.out).filename().string()));
    // 12. Output size and crop.
    FrameRecipe& recipe = job.request.recipe;
    std::optional<CropRect> crop;
    if (job.gif) {
        const ExportOptions::Pixels g = options.gifSize(base.width(), base.height());
        if (g.width != base.width() || g.height != base.height() || !wholeCrop) {
            recipe.outSize = QSize(g.width, g.height);
            if (!wholeCrop)
                crop = state_.crop;
        }
    } else if (const std::optional<ExportOptions::Pixels> s =
                   options.outputSize(base.width(), base.height())) {
        recipe.outSize = QSize(s->width, s->height);
        if (!wholeCrop)
            crop = state_.crop;
    } else if (!wholeCrop) {
        recipe.outSize = base;
        crop = state_.crop;
    }
    // 13. Whether the picture changed.
    const VideoLook& look = state_.look;
    const bool clicksShown =
        events_ && !events_->events.empty() && (look.clickRings || look.pointerHalo);
    job.picChanged = zoomTaken || crop || look.framed() || clicksShown;
    // 15. The request, captured by value.
    ExportRequest& request = job.request;
    request.source = file_;
    // 4.1 A recording whose pointer was kept apart is saved from its copy without the pointer,
    // with its own sound and the pointer drawn at the size the look asks for.
    if (pointerArt_ && hasCleanCopy()) {
        request.source = *pointerClean_;
        request.soundSource = file_;
        recipe.pointer = pointerArt_;
    }
    request.range = state_.range;
    request.speeds = state_.clips.segments();
    request.hevc = options.smaller && !job.gif;
    request.to = job.temp;
    recipe.blurs = state_.blur.segments();
    if (look.framed() || clicksShown)
        recipe.look = look;
    if (events_)
        recipe.events = std::make_shared<const RecEvents>(*events_);
    recipe.crop = crop;
    if (zoomTaken)
        recipe.zoom = plan_;
    recipe.captions = captions;
    // A GIF has no sound: mixing music into its temporary movie would only cost time.
    if (musicActive() && !job.gif) {
        request.music = MusicMix{*musicURL_, musicPlan().ramps(musicRampStep)};
    }
    startSave(std::move(job));
}

void TrimView::startSave(SaveJob job)
{
    // 14.
    setSaving(true);
    preparing_ = true;
    syncSaveActivity();
    const QUuid id = QUuid::createUuid();
    saveID_ = id;
    // 4.1 The webcam drawer is opened here, on the main thread; the save never shares the
    // preview's reader.
    if (camFile_)
        job.request.recipe.camera = camDrawForSave();
    std::erase_if(saveThreads_, [](const auto& thread) { return thread->finished(); });
    const Exporter exporter = env_.exporter;
    saveThreads_.push_back(std::make_unique<StoppableThread>(
        "trim-save", [this, exporter, id, job](StoppableThread::Control&) {
            std::shared_ptr<ExportJob> made;
            try {
                if (exporter)
                    made = exporter(job.request);
            } catch (const std::exception& error) {
                Log::error(std::string("trim: no export job: ") + error.what());
            }
            // Dropped with the job unstarted when the view has gone.
            Dispatch::main(this, [this, made, id, job] { prepared(made, id, job); });
        }));
}

void TrimView::prepared(std::shared_ptr<ExportJob> job, QUuid id, const SaveJob& save)
{
    // 4.3 A cancelled or replaced save drops its job unstarted.
    if (saveID_ != id || !preparing_)
        return;
    preparing_ = false;
    syncSaveActivity();
    if (!job) {
        setSaving(false);
        failed(std::nullopt);
        return;
    }
    run(std::move(job), save);
}

void TrimView::run(std::shared_ptr<ExportJob> job, const SaveJob& save)
{
    export_ = job;
    exportJob_ = job;
    syncSaveActivity();
    exportURL_ = save.temp;
    Log::debugLazy([&] {
        return "trim: " + QFileInfo(file_).fileName().toStdString() + " " +
               std::to_string(state_.range.start) + "\u2013" + std::to_string(state_.range.end) +
               " zooms " + std::to_string(state_.zoom.size()) + " blurs " +
               std::to_string(state_.blur.size()) + " \u2192 " + save.name.toStdString() + " (" +
               (save.gif            ? "gif"
                : save.request.hevc ? "hevc"
                                    : "h264") +
               ")";
    });
    delete exportTimer_;
    exportTimer_ = new QTimer(this);
    const double share = save.gif ? 0.5 : 1;
    std::weak_ptr<ExportJob> watched = job;
    connect(exportTimer_, &QTimer::timeout, this, [this, watched, share] {
        if (const std::shared_ptr<ExportJob> running = watched.lock()) {
            progressRow()->value = running->progress() * share;
            progressRow()->update();
        }
    });
    exportTimer_->start(progressMilliseconds);
    ExportJob* identity = job.get();
    QPointer<TrimView> self(this);
    job->start([self, identity, save] {
        if (self) {
            self->exportEnded(identity, save);
        } else {
            QFile::remove(save.temp);
        }
    });
}

void TrimView::exportEnded(ExportJob* identity, const SaveJob& save)
{
    // The job is kept alive until here by `export_` or by `endingJobs_`.
    std::shared_ptr<ExportJob> job;
    if (exportJob_.get() == identity)
        job = exportJob_;
    for (const std::shared_ptr<ExportJob>& ending : endingJobs_)
        if (ending.get() == identity)
            job = ending;
    std::erase_if(endingJobs_, [identity](const auto& ending) { return ending.get() == identity; });
    const bool current = job && export_.get() == identity;
    if (current && job->status() == SaveSession::Status::completed) {
        delete exportTimer_;
        exportTimer_ = nullptr;
        if (save.gif) {
            makeGif(save.temp, save.out);
            return;
        }
        export_.reset();
        exportJob_.reset();
        syncSaveActivity();
        try {
            placeFile(save.temp, save.out);
        } catch (const std::system_error& error) {
            QFile::remove(save.temp);
            failed(errorText(error));
            return;
        }
        videoSaved(save);
        return;
    }
    QFile::remove(save.temp);
    if (!current)
        return;
    delete exportTimer_;
    exportTimer_ = nullptr;
    export_.reset();
    exportJob_.reset();
    syncSaveActivity();
    exportURL_.reset();
    if (job->status() == SaveSession::Status::cancelled)
        setSaving(false);
    else
        failed(job->error());
}

void TrimView::videoSaved(const SaveJob& save)
{
    exportURL_.reset();
    Log::debug("trim: saved " + save.name.toStdString());
    const fs::path out = pathOf(save.out);
    // The side files follow the movie; failing to write them does not undo the save.
    if (events_ && env_.writeEvents)
        env_.writeEvents(events_->cut(save.map, save.name.toStdString(), save.picChanged), out);
    if (!state_.captions.empty()) {
        try {
            AtomicFile::write(fs::path(out).replace_extension("srt").string(),
                              Captions::srt(state_.captions.segments(), save.map), Replace::never);
        } catch (const std::exception&) {
        }
    }
    // The window closes itself here; the saving state stays until then.
    if (onSaved)
        onSaved(save.out);
}

// --- The GIF hand-off ---------------------------------------------------------------------------

void TrimView::makeGif(const QString& movie, const QString& out)
{
    const QSize base = baseSize();
    ExportOptions options = exportOptions();
    const ExportOptions::Pixels size = options.gifSize(base.width(), base.height());
    const QString gifTemp =
        QDir(QDir::tempPath()).filePath(QString::fromStdString(TemporaryNames::gifWork("gif")));
    exportURL_ = gifTemp;
    gifVideo_ = movie;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    gifCancel_ = cancel;
    QPointer<TrimView> self(this);
    gifTask_ = std::make_unique<StoppableThread>(
        "trim-gif", [self, cancel, movie, gifTemp, out, size](StoppableThread::Control&) {
            std::optional<QString> error;
            bool cancelled = false;
            try {
                GifMaker::make(
                    movie, gifTemp, size.width, size.height, GifMaker::standardFPS,
                    [self, cancel](double p) {
                        Dispatch::main(nullptr, [self, cancel, p] {
                            if (!self || self->gifCancel_ != cancel)
                                return;
                            self->progressRow()->value = 0.5 + p * 0.5;
                            self->progressRow()->update();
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
            QFile::remove(movie);
            if (error || cancelled)
                QFile::remove(gifTemp);
            // Also when the view has gone: then the GIF is deleted there.
            Dispatch::main(nullptr, [self, cancel, gifTemp, out, error, cancelled] {
                if (self)
                    self->gifEnded(cancel, gifTemp, out, error, cancelled);
                else
                    QFile::remove(gifTemp);
            });
        });
    syncSaveActivity();
}

void TrimView::retireGifTask()
{
    if (gifCancel_)
        gifCancel_->store(true);
    gifCancel_.reset();
    if (gifTask_)
        saveThreads_.push_back(std::move(gifTask_));
}

void TrimView::gifEnded(const std::shared_ptr<std::atomic<bool>>& task, const QString& gifTemp,
                        const QString& out, std::optional<QString> error, bool cancelled)
{
    if (!gifTask_ || gifCancel_ != task) {
        QFile::remove(gifTemp);
        return;
    }
    retireGifTask();
    syncSaveActivity();
    gifVideo_.reset();
    export_.reset();
    exportJob_.reset();
    syncSaveActivity();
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
    if (onSaved)
        onSaved(out);
}

// --- Stopping -----------------------------------------------------------------------------------

void TrimView::cancelExport()
{
    if (preparing_) {
        preparing_ = false;
        syncSaveActivity();
        saveID_.reset();
        setSaving(false);
        return;
    }
    if (gifTask_) {
        retireGifTask();
        syncSaveActivity();
        export_.reset();
        exportJob_.reset();
        syncSaveActivity();
        if (exportURL_)
            QFile::remove(*exportURL_);
        exportURL_.reset();
        gifVideo_.reset();
        setSaving(false);
        return;
    }
    if (export_) {
        const std::shared_ptr<SaveSession> session = std::move(export_);
        export_.reset();
        if (exportJob_)
            endingJobs_.push_back(std::move(exportJob_));
        exportJob_.reset();
        syncSaveActivity();
        delete exportTimer_;
        exportTimer_ = nullptr;
        session->cancel();
        if (exportURL_)
            QFile::remove(*exportURL_);
        exportURL_.reset();
        setSaving(false);
    }
}

// --- The editor while saving --------------------------------------------------------------------

void TrimView::setSaving(bool on)
{
    ProgressRow* row = progressRow();
    row->setVisible(on);
    row->value = 0;
    row->update();
    if (on)
        lockControl(saveButton_, true);
    else
        refreshSaveButton();
    for (QWidget* view : std::initializer_list<QWidget*>{strip_, zoomView_, blurView_, captionView_,
                                                         boxes_, captionField_})
        if (view)
            view->setEnabled(!on);
    lockControl(playButton_, on);
    lockControl(tools_, on, toolsSavingAlpha);
    if (tools_)
        tools_->update();
    for (QWidget* chips : std::initializer_list<QWidget*>{speedChips_, styleChips_, scaleChips_})
        fadeControl(chips, on ? savingAlpha : 1);
    for (QWidget* button : std::initializer_list<QWidget*>{
             addButton_, deleteButton_, clearButton_, addBoxButton_, deleteBoxButton_,
             deleteBlurButton_, deleteCaptionButton_, captionMenuButton_, cutClipButton_,
             restoreClipButton_, joinClipButton_, hideCamButton_, showCamButton_})
        lockControl(button, on);
    bool clicks = false;
    if (events_)
        for (const RecEvents::Event& event : events_->events)
            clicks = clicks || event.k != "M";
    lockControl(autoButton_, on || !clicks);
}

void TrimView::failed(std::optional<QString> error)
{
    setSaving(false);
    env_.logError("trim failed: " + (error ? error->toStdString() : std::string("no exporter")));
    env_.toast(L10n::text("Couldn't save the video"), error ? *error : L10n::text("Try again."),
               QStringLiteral("exclamationmark.triangle"), 6);
}

} // namespace zevrin
