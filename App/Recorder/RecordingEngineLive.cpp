#include "Recorder/RecordingEngineLive.h"

#include "Core/Recording/RecordingMath.h"
#include "Core/Recording/TemporaryNames.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MovieMixdown.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/X11/RecordedWindows.h"
#include "Recorder/AudioMixdown.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace zevrin {

namespace fs = std::filesystem;

namespace {

// How much of the main movie a failure half-way can cost at most.
constexpr double fragmentSeconds = 1;
// How long a writer that can no longer write may go unnoticed at most.
constexpr double writerWatchSeconds = 0.25;

void removeQuietly(const std::optional<fs::path>& path)
{
    if (!path)
        return;
    std::error_code ignored;
    fs::remove(*path, ignored);
}

// Our own windows as the capture thread asks for them before every grab.
RecordingScreenSource::OwnWindows ownWindowsNow()
{
    RecordedWindows::Followed now = RecordedWindows::followed();
    return {now.generation, std::move(now.recorded), std::move(now.others)};
}

} // namespace

// What `prepare` read on the main thread, for the life queue.
struct RecordingEngineLive::Plan
{
    RecordingTarget::Kind kind = RecordingTarget::Kind::screen;
    std::uint32_t window = 0;
    QRect pixels; // root pixels to capture
    Size videoSize;
    Size areaPoints;
    std::vector<std::uint32_t> leftOut;
    Options options;
    fs::path to;
};

// Lets the camera feed's receiver reach the engine only while it lives.
struct RecordingEngineCameraGate
{
    std::mutex mutex;
    RecordingEngineLive* engine = nullptr;
};

RecordingEngineLive::RecordingEngineLive(RecordingSources sources, Clock& clock)
    : sources_(std::move(sources)), clock_(clock), context_(std::make_unique<QObject>()),
      path_([this](const QString& text) {
          Dispatch::main(context_.get(), [this, text] {
              if (onFailure)
                  onFailure(Failure::writer(text));
          });
      }),
      q_("net.zevrin.recorder", clock), life_("net.zevrin.recorder-life", clock)
{
}

RecordingEngineLive::~RecordingEngineLive()
{
    cancelled_ = true;
    stopRefreshing();
    life_.sync([this] {
        closeCameraGate();
        stopSources();
    });
}

void RecordingEngineLive::checkCancelled() const
{
    if (cancelled_.load())
        throw Cancelled();
}

std::shared_ptr<CameraFeed> RecordingEngineLive::camera() const
{
    return cameraShown_;
}

void RecordingEngineLive::prepare(const RecordingTarget& target, const Options& options,
                                  const fs::path& to, Done done)
{
    auto finish = [this, done](std::optional<Error> error) {
        Dispatch::main(context_.get(), [done, error] {
            if (done)
                done(error);
        });
    };
    QScreen* screen = target.screen.data();
    if (!screen) {
        finish(Failure::noDisplay());
        return;
    }
    Plan plan;
    plan.kind = target.kind;
    plan.window = target.window;
    plan.options = options;
    plan.to = to;
    const Rect screenFrame = ScreenSpace::frame(screen);
    const Rect area = target.kind == RecordingTarget::Kind::screen ? screenFrame : target.frame;
    plan.areaPoints = area.standardized().size;
    const Rect clipped = area.intersection(screenFrame);
    // The area in the screen's own points, from its top-left corner, out to whole points.
    const Rect source = Rect(clipped.minX() - screenFrame.minX(),
                             screenFrame.maxY() - clipped.maxY(), clipped.width(), clipped.height())
                            .integral();
    const double scale = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    plan.videoSize = RecordingMath::videoSize(source.size, scale);
    const QPoint origin = screen->geometry().topLeft();
    const QRect screenPixels(int(std::lround(origin.x() * scale)),
                             int(std::lround(origin.y() * scale)),
                             int(std::lround(screen->geometry().width() * scale)),
                             int(std::lround(screen->geometry().height() * scale)));
    plan.pixels =
        QRect(screenPixels.x() + int(std::lround(source.minX() * scale)),
              screenPixels.y() + int(std::lround(source.minY() * scale)),
              int(std::lround(source.width() * scale)), int(std::lround(source.height() * scale)))
            .intersected(screenPixels);
    // From here on every window of ours is known to the capture before it is first shown.
    RecordedWindows::follow();
    plan.leftOut = RecordedWindows::followed().others;
    targetWindow_ = target.kind == RecordingTarget::Kind::window ? target.window : 0;

    life_.async([this, plan, finish] {
        std::optional<Error> error;
        try {
            doPrepare(plan);
        } catch (const Failure& failure) {
            error = failure;
        } catch (const Cancelled&) {
            error = Failure::writer(QStringLiteral("not recording"));
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        if (!error)
            Dispatch::main(context_.get(), [this] { startRefreshing(); });
        finish(error);
    });
}

void RecordingEngineLive::doPrepare(const Plan& plan)
{
    checkCancelled();
    if (plan.kind == RecordingTarget::Kind::window) {
        const auto exists = sources_.windowExists ? sources_.windowExists(plan.window) : true;
        if (!exists || !*exists)
            throw Failure::noWindow();
    }
    if (plan.pixels.isEmpty())
        throw Failure::writer(QStringLiteral("video"));
    if (!plan.leftOut.empty() && sources_.canLeaveWindowsOut && !sources_.canLeaveWindowsOut())
        Log::error("recorder: the X server has no Composite extension; the app's own windows "
                   "show in the recording");

    // The sound streams start first: until `go` their samples only reach a path that is not
    // live, and a stream that cannot start simply means no such track.
    const auto openSound = [this](PulseCapture::Source kind, const std::string& device,
                                  void (RecordingSamplePath::*entry)(const MediaSample&),
                                  const char* what) -> std::unique_ptr<PulseCapture> {
        if (!sources_.openSound)
            return nullptr;
        std::string error;
        auto stream = sources_.openSound(
            kind, device,
            [this, entry](const MediaSample& audio) {
                q_.async([this, entry, audio] { (path_.*entry)(audio); });
            },
            [what](const std::string& reason) {
                Log::error(std::string("recorder: ") + what + " stopped: " + reason);
            },
            &error);
        if (!stream)
            Log::error(std::string("recorder: no ") + what + ": " + error);
        return stream;
    };
    if (plan.options.systemAudio)
        systemSound_ = openSound(PulseCapture::Source::systemSound, {},
                                 &RecordingSamplePath::systemSound, "system sound");
    checkCancelled();
    if (plan.options.microphone)
        microphone_ =
            openSound(PulseCapture::Source::microphone, plan.options.microphoneDevice.toStdString(),
                      &RecordingSamplePath::microphone, "microphone");
    checkCancelled();

    std::error_code ignored;
    fs::remove(plan.to, ignored);
    tempPath_ = plan.to;
    writer_ = std::make_unique<MediaWriter>(plan.to, MediaFileType::mpeg4);
    writer_->writeInFragments(fragmentSeconds);
    VideoSettings video;
    video.width = int(plan.videoSize.width);
    video.height = int(plan.videoSize.height);
    video.averageBitRate = RecordingMath::bitrate(plan.videoSize, 30);
    video.expectedFrameRate = 30;
    video.maxKeyFrameInterval = 60;
    video.profile = "high";
    video.speed = EncoderSpeed::realTime;
    // Half a second of frames may wait for each encoder: a busy moment on a loaded machine is
    // ridden out instead of dropping frames. The two movies share their converted pictures.
    video.queueCapacity = 15;
    RecordingSamplePath::Writers writers;
    writers.main = writer_.get();
    writers.video = writer_->addVideoInput(video);
    if (!writers.video)
        throw Failure::writer(QStringLiteral("video"));
    if (systemSound_ && !(writers.system = writer_->addAudioInput(AudioSettings{})))
        systemSound_.reset();
    if (microphone_ && !(writers.mic = writer_->addAudioInput(AudioSettings{})))
        microphone_.reset();

    if (plan.options.pointer) {
        const fs::path cleanTemp = plan.to.parent_path() / TemporaryNames::cleanCopy();
        auto clean = std::make_unique<MediaWriter>(cleanTemp, MediaFileType::quickTimeMovie);
        MediaWriterInput* cleanIn = clean->addVideoInput(video);
        if (cleanIn && clean->startWriting()) {
            cleanTemp_ = cleanTemp;
            cleanWriter_ = std::move(clean);
            writers.clean = cleanWriter_.get();
            writers.cleanVideo = cleanIn;
            writers.pointer = plan.options.pointer;
            if (plan.options.camera) {
                camera_ = plan.options.camera;
                camTemp_ = plan.to.parent_path() / TemporaryNames::webcamMovie();
                writers.camera = camera_;
                writers.camTemp = camTemp_;
            }
        }
        // Otherwise the clean copy is given up without a word: the system cursor is recorded.
    }
    writers.areaPoints = plan.areaPoints;
    writers.videoSize = QSize(video.width, video.height);
    checkCancelled();

    if (!writer_->startWriting()) {
        const std::string text = writer_->errorText();
        throw Failure::writer(text.empty() ? QStringLiteral("writer")
                                           : QString::fromStdString(text));
    }
    q_.sync([this, writers] { path_.setWriters(writers); });
    if (camera_) {
        auto gate = std::make_shared<RecordingEngineCameraGate>();
        gate->engine = this;
        cameraGate_ = gate;
        camera_->setReceiver([weak = std::weak_ptr(gate)](const MediaSample& frame) {
            const auto open = weak.lock();
            if (!open)
                return;
            std::lock_guard lock(open->mutex);
            if (RecordingEngineLive* engine = open->engine)
                engine->q_.async([engine, frame] { engine->path_.cameraFrame(frame); });
        });
    }
    checkCancelled();

    RecordingScreenSource::Spec spec;
    spec.area = plan.pixels;
    if (plan.kind == RecordingTarget::Kind::window)
        spec.window = plan.window;
    spec.ownWindows = ownWindowsNow;
    spec.withCursor = !writers.pointer;
    // The main movie's queue only fills with the frames this capture hands on, so a full queue
    // at a tick means its picture would be dropped.
    spec.wanted = [video = writers.video] { return video->isReadyForMoreMediaData(); };
    std::string error;
    capture_ = sources_.makeCapture(
        spec,
        [this](const MediaSample& frame, RecordingScreenSource::Pixels pixels,
               RecordingScreenSource::InFlight token) {
            // Lent pixels are gone once this returns: they are taken in on the queue meanwhile.
            if (pixels == RecordingScreenSource::Pixels::lent)
                q_.sync([this, &frame] { path_.screenFrame(frame, /*lent=*/true); });
            else
                q_.async([this, frame, token = std::move(token)] { path_.screenFrame(frame); });
        },
        &error);
    if (!capture_) {
        // The capture's own reason (no X server answers, …) is what the user needs to hear.
        if (!error.empty())
            throw std::runtime_error(error);
        throw Failure::noDisplay();
    }
    checkCancelled();
    cameraShown_ = camera_;
    Log::debug("recorder: ready " + std::to_string(video.width) + "\u00d7" +
               std::to_string(video.height) + ", system audio " +
               (writers.system ? "true" : "false") + ", mic " + (writers.mic ? "true" : "false"));
}

void RecordingEngineLive::go()
{
    q_.async([this] { path_.go(clock_.now()); });
    watchWriter();
}

void RecordingEngineLive::watchWriter()
{
    // Ends with the recording (stop, discard, a failure reported, the capture gone); a watch
    // still due when the queue goes is dropped with it.
    q_.after(writerWatchSeconds, [this] {
        if (!path_.isLive())
            return;
        path_.checkWriter();
        if (path_.isLive())
            watchWriter();
    });
}

void RecordingEngineLive::pause()
{
    const double at = clock_.now();
    q_.async([this, at] { path_.pause(at); });
}

void RecordingEngineLive::resume()
{
    const double at = clock_.now();
    q_.async([this, at] { path_.resume(at); });
}

void RecordingEngineLive::stopSources()
{
    capture_.reset();
    systemSound_.reset();
    microphone_.reset();
}

void RecordingEngineLive::closeCameraGate()
{
    if (camera_)
        camera_->setReceiver({});
    if (cameraGate_) {
        std::lock_guard lock(cameraGate_->mutex);
        cameraGate_->engine = nullptr;
    }
}

void RecordingEngineLive::stop(const fs::path& saveTo, std::optional<fs::path> clean,
                               std::optional<fs::path> cam, Mix mix, Stopped done)
{
    stopRefreshing();
    life_.async([this, saveTo, clean, cam, mix, done] {
        auto result = doStop(saveTo, clean, cam, mix);
        Dispatch::main(context_.get(), [done, result] {
            if (done)
                done(result);
        });
    });
}

std::variant<fs::path, RecordingEngine::Error>
RecordingEngineLive::doStop(const fs::path& saveTo, const std::optional<fs::path>& clean,
                            const std::optional<fs::path>& cam, Mix mix)
{
    closeCameraGate();
    stopSources();
    RecordingSamplePath::Snapshot snapshot;
    q_.sync([&] { snapshot = path_.finish(); });
    if (!writer_ || !tempPath_)
        return Failure::writer(QStringLiteral("not recording"));
    if (snapshot.failed) {
        dropSideMovies();
        if (auto kept = keepWhatWasWritten())
            return Failure::recovered(*kept);
        return Failure::writer(*snapshot.failed);
    }
    if (!snapshot.startedAt || !snapshot.lastVideo ||
        !(*snapshot.lastVideo > *snapshot.startedAt)) {
        writer_->cancelWriting();
        removeQuietly(tempPath_);
        return Failure::writer(L10n::text(QStringLiteral("Nothing was recorded.")));
    }
    // The last frame keeps its whole length: a movie that ended at the last frame's own time
    // would show it for no time at all and end a frame early against the schedule.
    const double endAt = snapshot.endAt.value_or(*snapshot.lastVideo);
    writer_->endSession(endAt);
    writer_->finishWriting();

    finishSideMovie(cleanWriter_, cleanTemp_, clean, endAt, true, "clean copy");
    std::unique_ptr<MediaWriter> camWriter;
    q_.sync([&] { camWriter = path_.takeCamWriter(); });
    finishSideMovie(camWriter, camTemp_, cam, std::nullopt, false, "camera file");

    if (writer_->status() != MediaWriter::Status::completed) {
        const std::string text = writer_->errorText();
        if (auto kept = keepWhatWasWritten())
            return Failure::recovered(*kept);
        return Failure::writer(text.empty() ? QStringLiteral("writer")
                                            : QString::fromStdString(text));
    }
    finished_ = true;
    if (snapshot.wroteSystem && snapshot.wroteMic && mix == Mix::together) {
        try {
            // The mix is written under a temporary name of its own and only then moved to
            // `saveTo`, never over a file that is there.
            AudioMixdown::run(*tempPath_, saveTo);
            removeQuietly(tempPath_);
            return saveTo;
        } catch (const AudioMixdown::Failure& e) {
            Log::error("recorder: sound mix failed, kept unmixed: " +
                       e.description().toStdString());
        }
    }
    try {
        // The movie was written in fragments so that a crash leaves a playable file; players
        // that read the length from the header, and loading over a network, want the index
        // whole at the front, which one more copy of the packets gives.
        MovieMixdown::copyIndexFirst(*tempPath_, saveTo);
        removeQuietly(tempPath_);
        return saveTo;
    } catch (const MovieMixdown::Error& e) {
        Log::error(std::string("recorder: index not moved to the front, kept as written: ") +
                   e.what());
    }
    try {
        moveIntoPlace(tempPath_->string(), saveTo.string(), Replace::never);
        return saveTo;
    } catch (const std::system_error& e) {
        Log::error("recorder: finished recording not moved to " + saveTo.filename().string() +
                   ": " + e.code().message());
        if (auto kept = recover(*tempPath_, clock_.wallTime()))
            return Failure::recovered(*kept);
        Log::error("recorder: finished recording left at " + tempPath_->string());
        return QString::fromStdString(e.code().message());
    }
}

std::optional<fs::path> RecordingEngineLive::keepWhatWasWritten()
{
    // The movie is written in fragments, so a writer that failed half-way (most often a full
    // disk) leaves a file that plays up to its last whole fragment: keep it if it does.
    writer_->finishWriting();
    if (!MediaWriter::cutToWholeFragments(*tempPath_))
        return std::nullopt;
    const auto probe = MediaProbe::read(QString::fromStdString(tempPath_->string()));
    if (!probe.info || probe.info->tracksOf(TrackKind::video).empty() ||
        !(probe.info->duration > 0))
        return std::nullopt;
    return recover(*tempPath_, clock_.wallTime());
}

void RecordingEngineLive::dropSideMovies()
{
    // They would be named after the final name, which a movie kept after a failure never gets;
    // left alone they would wait for a sweep at a later launch.
    if (cleanWriter_)
        cleanWriter_->cancelWriting();
    std::unique_ptr<MediaWriter> camWriter;
    q_.sync([&] { camWriter = path_.takeCamWriter(); });
    if (camWriter)
        camWriter->cancelWriting();
    removeQuietly(cleanTemp_);
    removeQuietly(camTemp_);
}

void RecordingEngineLive::finishSideMovie(std::unique_ptr<MediaWriter>& writer,
                                          const std::optional<fs::path>& temp,
                                          const std::optional<fs::path>& destination,
                                          std::optional<double> endAt, bool makeFolder,
                                          const char* what)
{
    if (!writer || !temp)
        return;
    if (endAt)
        writer->endSession(*endAt);
    if (writer->finishWriting() && destination) {
        std::error_code ignored;
        if (makeFolder)
            fs::create_directories(destination->parent_path(), ignored);
        try {
            // The side files are ours to replace: an older copy under the same name goes.
            moveIntoPlace(temp->string(), destination->string(), Replace::allowed);
        } catch (const std::system_error& e) {
            Log::error(std::string("recorder: ") + what + " not kept: " + e.code().message());
        }
    } else if (writer->status() != MediaWriter::Status::completed) {
        const std::string text = writer->errorText();
        Log::error(std::string("recorder: ") + what + " failed: " + (text.empty() ? "-" : text));
    }
    writer.reset();
    removeQuietly(temp);
}

void RecordingEngineLive::discard(std::function<void()> done)
{
    cancelled_ = true;
    stopRefreshing();
    life_.async([this, done] {
        doDiscard();
        Dispatch::main(context_.get(), [done] {
            if (done)
                done();
        });
    });
}

void RecordingEngineLive::doDiscard()
{
    stopSources();
    q_.sync([this] { path_.halt(); });
    if (writer_ && writer_->status() == MediaWriter::Status::writing)
        writer_->cancelWriting();
    if (cleanWriter_ && cleanWriter_->status() == MediaWriter::Status::writing)
        cleanWriter_->cancelWriting();
    closeCameraGate();
    std::unique_ptr<MediaWriter> camWriter;
    q_.sync([&] { camWriter = path_.takeCamWriter(); });
    if (camWriter && camWriter->status() == MediaWriter::Status::writing)
        camWriter->cancelWriting();
    removeQuietly(camTemp_);
    if (!finished_)
        removeQuietly(tempPath_);
    removeQuietly(cleanTemp_);
}

void RecordingEngineLive::startRefreshing()
{
    if (refresh_ || cancelled_.load() || targetWindow_ == 0)
        return;
    refresh_ = std::make_unique<QTimer>();
    refresh_->setInterval(2000);
    QObject::connect(refresh_.get(), &QTimer::timeout, context_.get(), [this] { refresh(); });
    refresh_->start();
}

// Every two seconds on the main thread: whether the recorded window is still there. (Our own
// windows need no refresh: the capture asks for them before every grab.)
void RecordingEngineLive::refresh()
{
    if (targetWindow_ != 0 && sources_.windowExists &&
        sources_.windowExists(targetWindow_) == std::optional<bool>(false)) {
        stopRefreshing();
        const Failure closed = Failure::noWindow();
        Log::error("recorder: stream stopped: " + closed.description().toStdString());
        q_.async([this] { path_.stopWriting(); });
        if (onStopped)
            onStopped(closed);
        return;
    }
}

void RecordingEngineLive::stopRefreshing()
{
    if (!refresh_)
        return;
    refresh_->stop();
    // It may be the timer whose tick is running now.
    refresh_.release()->deleteLater();
}

RecordingEngineLive::Stats RecordingEngineLive::stats()
{
    Stats stats;
    life_.sync([&] {
        if (capture_) {
            stats.framesCaptured = capture_->framesDelivered();
            stats.framesDroppedAtCapture = capture_->framesDropped();
            stats.framesSkipped = capture_->framesSkipped();
            stats.framesRepeated = capture_->framesRepeated();
            stats.ticksMissed = capture_->ticksMissed();
        }
    });
    q_.sync([&] { stats.written = path_.counts(); });
    return stats;
}

} // namespace zevrin
