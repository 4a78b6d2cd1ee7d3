/*
 * Runs one export on a thread of its own: run() has either copy() hand the file to StreamCopy or
 * render() decode, redraw and encode it, and finish() publishes the outcome. In render(),
 * EditVideo drives the pictures and calls back for the writer's inputs with the picture size; that
 * callback also starts the sound thread, which feeds the same MediaWriter. Two flags steer a stop:
 * halt_ ends the work, cancel_ tells that the stop was asked for. Failures reach run() as
 * exceptions, and it turns them into the text that error() returns.
 */
#include "Export/MovieExport.h"

#include "Export/CaptionArt.h"
#include "Export/TrimFrames.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Graphics/ImageOps.h"
#include "Platform/Media/EditSound.h"
#include "Platform/Media/EditVideo.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/StreamCopy.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"

#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <span>
#include <utility>

namespace zevrin {

namespace {

// The case of the suffix doesn't matter ("clip.MOV" is QuickTime); any other suffix, or none,
// gives MPEG-4.
MediaFileType fileTypeOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("mov")
               ? MediaFileType::quickTimeMovie
               : MediaFileType::mpeg4;
}

// The music's gain at output time `t`: full before the first ramp, along a ramp while inside
// it, and where the last ramp ended between and after them.
float musicGain(const std::vector<MusicMix::Ramp>& ramps, double t)
{
    // The ramps must be sorted by start, as the loop stops at the first one still ahead. With a
    // single ramp from 1 to 0.2 over seconds 0 to 2, t = 1 gives 0.6 and t = 3 gives 0.2.
    double gain = 1;
    for (const MusicMix::Ramp& ramp : ramps) {
        if (t < ramp.t0)
            break;
        // A ramp of no length fails the second test, which avoids a division by zero, and acts as
        // a jump to v1.
        if (t <= ramp.t1 && ramp.t1 > ramp.t0) {
            const double along = (t - ramp.t0) / (ramp.t1 - ramp.t0);
            return static_cast<float>(ramp.v0 + (ramp.v1 - ramp.v0) * along);
        }
        gain = ramp.v1;
    }
    return static_cast<float>(gain);
}

bool mentionsFullDisk(const std::string& text)
{
    // strerror may answer in the language of the process's locale, so the English wording is
    // looked for as well.
    return text.find(std::strerror(ENOSPC)) != std::string::npos ||
           text.find("No space left") != std::string::npos;
}

// A write failure in the user's words.
QString writeError(const std::string& detail)
{
    if (mentionsFullDisk(detail))
        return L10n::text("There isn't enough free space on the disk to save the video.");
    return L10n::text("The video couldn't be written (%1).").arg(QString::fromStdString(detail));
}

QString readError(const QString& source, const std::string& detail)
{
    // Looked up at the time of the failure, so a recording removed halfway through the export also
    // gets the plainer message.
    if (!QFileInfo::exists(source))
        return L10n::text("The recording is no longer there.");
    return L10n::text("The recording couldn't be read (%1).").arg(QString::fromStdString(detail));
}

// Thrown inside the job when the writer stopped taking media; the writer says why.
struct WriterStopped
{
};

} // namespace

MovieExport::MovieExport(ExportRequest request, ExportPlan plan, Source source)
    : request_(std::move(request)), plan_(std::move(plan)), source_(std::move(source)),
      workers_(EditVideo::defaultWorkers())
{
}

MovieExport::~MovieExport()
{
    // Without the cancel the join would last until the whole export is done. The join itself is
    // needed because the thread works on this object's members.
    cancel();
    if (thread_)
        thread_->join();
}

void MovieExport::cancel()
{
    // cancel_ goes first: a thread that stops because of halt_ then already finds cancel_ set, and
    // the job ends as cancelled rather than failed.
    cancel_ = true;
    halt_ = true;
}

std::optional<QString> MovieExport::error() const
{
    // The status is read before error_, which is no atomic; finish() writes them in the opposite
    // order. The text kept for a cancelled job is not handed out.
    if (status_.load() != Status::failed)
        return std::nullopt;
    return error_;
}

void MovieExport::start(std::function<void()> completion)
{
    // A job starts once. thread_ stays set after the end, so a later call does nothing and its
    // completion is dropped.
    if (thread_)
        return;
    // Stored before the thread exists, since that thread later moves it away in finish().
    completion_ = std::move(completion);
    status_ = Status::exporting;
    thread_ = std::make_unique<StoppableThread>("zevrin-export",
                                                [this](StoppableThread::Control&) { run(); });
}

void MovieExport::finish(Status status, std::optional<QString> error)
{
    // By now copy() or render() has been left, and render()'s writer, a local there, is gone
    // before its file is removed. A failed removal doesn't change the outcome.
    if (status != Status::completed) {
        std::error_code ignored;
        std::filesystem::remove(request_.to.toStdString(), ignored);
    } else {
        progress_ = 1;
    }
    // The text comes before the status that lets others read it, and both come before the
    // completion, which therefore finds the final state.
    error_ = std::move(error);
    status_ = status;
    if (completion_)
        Dispatch::main(nullptr, std::move(completion_));
}

void MovieExport::run()
{
    // The handlers are tried in order, so the general one stands last. Each lets cancel_ outrank
    // the exception, because stopping midway can surface as a read or write error too.
    try {
        if (cancel_)
            throw MediaCancelled();
        if (plan_.path == ExportPlan::Path::passthrough)
            copy();
        else
            render();
        finish(Status::completed, std::nullopt);
    } catch (const MediaCancelled&) {
        finish(cancel_ ? Status::cancelled : Status::failed,
               L10n::text("The video couldn't be written."));
    } catch (const MediaReadError& e) {
        finish(cancel_ ? Status::cancelled : Status::failed, readError(request_.source, e.what()));
    } catch (const std::exception& e) {
        finish(cancel_ ? Status::cancelled : Status::failed, writeError(e.what()));
    }
    if (status_ == Status::failed)
        Log::error("export failed: " + error_.value_or(QString()).toStdString());
}

void MovieExport::copy()
{
    // Only an end is passed on, so progress is measured from zero: 5 s of 20 s gives 0.25. It
    // stays at 0.99 at most until finish() sets 1.
    const double end = plan_.src1;
    StreamCopy::run(request_.source, request_.to.toStdString(), fileTypeOf(request_.to), end,
                    &halt_, [&](double seconds) {
                        if (end > 0)
                            progress_ = std::clamp(seconds / end, 0.0, 0.99);
                    });
}

void MovieExport::render()
{
    const bool cut = plan_.path == ExportPlan::Path::cut;
    const double length = cut ? plan_.duration() : plan_.src1 - plan_.src0;

    std::vector<EditSound::Track> tracks;
    const QString& soundFile =
        request_.soundSource.isEmpty() ? request_.source : request_.soundSource;
    for (int index : source_.audioStreams)
        tracks.push_back({soundFile, index});
    std::vector<TimeMap::Piece> pieces = plan_.map.pieces();
    std::optional<EditSound::Music> music;
    if (request_.music && cut) {
        // The closure gets its own copy of the ramps, so the gain function depends on nothing
        // outside itself.
        auto ramps = request_.music->ramps;
        music = EditSound::Music{request_.music->file, [ramps = std::move(ramps)](double t) {
                                     return musicGain(ramps, t);
                                 }};
    }
    const EditSound sound(std::move(tracks), std::move(pieces), std::move(music), &halt_);

    MediaWriter writer(request_.to.toStdString(), fileTypeOf(request_.to));
    MediaWriterInput* audio = nullptr;
    std::unique_ptr<StoppableThread> soundThread;
    std::exception_ptr soundError;

    // Runs inside video.run, so whatever it throws passes through the catch that stops the sound.
    // Inputs are added before startWriting, and samples follow only after startSession.
    const auto open = [&](QSize size) -> MediaWriterInput* {
        VideoSettings settings;
        settings.codec = request_.hevc ? VideoCodec::hevc : VideoCodec::h264;
        settings.width = size.width();
        settings.height = size.height();
        settings.speed = EncoderSpeed::quality;
        // A cut has a constant rate, so a frame duration of 0.04 s gives 25; a single range keeps
        // its frames' own timing and 30 is just an expectation.
        settings.expectedFrameRate = cut ? 1.0 / plan_.frameDuration() : 30.0;
        settings.queueCapacity = 8;
        MediaWriterInput* video = writer.addVideoInput(settings);
        if (!video)
            throw MediaError(writer.errorText());
        // With silent sound, audio stays null, the movie gets no audio track and no sound thread
        // is started.
        if (!sound.isSilent() && !(audio = writer.addAudioInput(AudioSettings{})))
            throw MediaError(writer.errorText());
        if (!writer.startWriting())
            throw MediaError(writer.errorText());
        writer.startSession(0);
        // The pictures of a single range carry their own lengths, the last one included; a
        // session end would stretch or cut the last frame to the span's end.
        if (cut)
            writer.endSession(double(EditVideo::frameCount(length, plan_.frameDuration())) *
                              plan_.frameDuration());
        // The thread uses sound, audio and soundError of render() by reference, so each way out of
        // render() after this point has to join it first.
        if (audio)
            soundThread = std::make_unique<StoppableThread>(
                "zevrin-export-s", [&](StoppableThread::Control&) {
                    try {
                        std::vector<float> interleaved;
                        sound.run([&](const float* const* planes, int frames, std::int64_t at) {
                            interleaved.resize(std::size_t(frames) * EditSound::channels);
                            // Turns one plane per channel into alternating samples: with two
                            // channels, frame 3 of channel 1 lands at index 7.
                            for (int i = 0; i < frames; ++i)
                                for (int c = 0; c < EditSound::channels; ++c)
                                    interleaved[std::size_t(i * EditSound::channels + c)] =
                                        planes[c][i];
                            const AudioPcm pcm = AudioPcm::fromFloat(
                                interleaved, EditSound::sampleRate, EditSound::channels);
                            // `at` counts samples, so at a rate of 48000 the value 96000 stands
                            // for 2 s.
                            const double seconds = double(at) / EditSound::sampleRate;
                            // Throwing is the way out of sound.run from within its callback. The
                            // handler below keeps no error for it, as the reason is the writer's
                            // to give.
                            if (!audio->waitUntilReadyForMoreMediaData() ||
                                !audio->append(MediaSample::audio(pcm, seconds)))
                                throw WriterStopped();
                        });
                        audio->markAsFinished();
                    } catch (const WriterStopped&) {
                    } catch (...) {
                        // An exception leaving a thread would end the process, so it is carried
                        // over to the job's thread.
                        soundError = std::current_exception();
                    }
                });
        return video;
    };

    // The source frames come out as QImage RGB32; the recipe works on them at source time.
    // Captions that come as plates are laid here, after every other step and before the
    // output size, the recipe's own place for them, so each frame is blended over the plate
    // alone rather than over a whole picture that is clear nearly everywhere.
    // The blur boxes, the recipe's first step, are drawn into the lent frame itself, which
    // spares a copy of every frame.
    FrameRecipe recipe = plan_.recipe;
    // Taken out of the recipe, or apply() would draw the boxes a second time.
    const std::vector<BlurSegment> blurs = std::exchange(recipe.blurs, {});
    // Null when there are no captions or they are of another kind; the recipe then keeps both its
    // captions and its output size.
    const auto plates = std::dynamic_pointer_cast<const CaptionArt::PlateSource>(recipe.captions);
    std::optional<QSize> outSize;
    if (plates) {
        recipe.captions = nullptr;
        outSize = std::exchange(recipe.outSize, std::nullopt);
    }
    // Called by the workers, possibly at the same time, so it may change the lent frame but only
    // read what it captures.
    const auto picture = [&recipe, &blurs, &plates, &outSize](QImage& frame, double t) {
        TrimFrames::hide(frame, t, blurs);
        if (!plates)
            return recipe.apply(frame, t);
        const std::optional<CaptionArt::Plate> plate = plates->plate(t);
        QImage image = recipe.apply(frame, t);
        if (plate) {
            image = ImageOps::prepared(image);
            CaptionArt::layPlate(image, *plate, plates->pictureSize());
        }
        // Needed for frames without a plate too, because the recipe has lost its own output size.
        return TrimFrames::scaled(image, outSize);
    };
    EditVideo::Timing timing;
    if (cut) {
        timing.kind = EditVideo::Timing::Kind::constantRate;
        timing.map = plan_.map;
        timing.frameDuration = plan_.frameDuration();
    } else {
        timing.src0 = plan_.src0;
        timing.src1 = plan_.src1;
    }
    const EditVideo video(request_.source, source_.videoStream, source_.rotationDegrees, workers_,
                          &halt_);
    // The order matters: the sound thread may be waiting for room in the writer's queue, and
    // cancelWriting has to release it before the join.
    const auto stopSound = [&] {
        halt_ = true;
        writer.cancelWriting();
        if (soundThread)
            soundThread->join();
    };
    try {
        video.run(timing, picture, open, [&](double seconds) {
            if (length > 0)
                progress_ = std::clamp(seconds / length, 0.0, 0.99);
        });
    } catch (...) {
        stopSound();
        throw;
    }
    // Joined before soundError is looked at, as that is a plain variable written by the other
    // thread.
    if (soundThread)
        soundThread->join();
    // Rethrown with its type intact, so run() still tells a read error from a write error.
    if (soundError) {
        writer.cancelWriting();
        std::rethrow_exception(soundError);
    }
    // A cancel can arrive after the last picture and cut the sound short; such a movie must not be
    // finished as if complete.
    if (cancel_) {
        writer.cancelWriting();
        throw MediaCancelled();
    }
    // Still unknown after a run without errors means that `open` never started the writer, as no
    // picture came.
    if (writer.status() == MediaWriter::Status::unknown)
        throw MediaReadError(L10n::text("The video has no picture.").toStdString());
    if (!writer.finishWriting())
        throw MediaError(writer.errorText());
}

Exporter standardExporter()
{
    return [](const ExportRequest& request) -> std::shared_ptr<ExportJob> {
        const MediaProbe::Result probe = MediaProbe::read(request.source);
        if (!probe.info)
            return nullptr;
        const MediaTrack* video = probe.info->firstVideo();
        if (!video)
            return nullptr;
        // A rate of zero or less counts as unknown, and the plan is made without one.
        const std::optional<double> rate =
            video->nominalFrameRate > 0 ? std::optional(video->nominalFrameRate) : std::nullopt;
        std::optional<ExportPlan> plan = ExportPlan::make(request, rate);
        if (!plan)
            return nullptr;
        MovieExport::Source source;
        source.videoStream = video->streamIndex;
        source.rotationDegrees = video->rotationDegrees;
        // A copy without the pointer has no sound of its own; the recording lends it.
        std::optional<MediaProbe::Result> soundProbe;
        if (!request.soundSource.isEmpty())
            soundProbe = MediaProbe::read(request.soundSource);
        // Stream indices hold only within their own file, so this choice must match the one
        // render() makes for soundFile. Sound without audio tracks is accepted and leaves the list
        // empty.
        const MediaProbe::Result& sound = soundProbe ? *soundProbe : probe;
        if (!sound.info)
            return nullptr;
        for (const MediaTrack& track : sound.info->tracksOf(TrackKind::audio))
            source.audioStreams.push_back(track.streamIndex);
        return std::make_shared<MovieExport>(request, std::move(*plan), std::move(source));
    };
}

} // namespace zevrin
