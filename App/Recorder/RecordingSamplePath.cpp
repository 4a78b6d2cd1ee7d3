#include "Recorder/RecordingSamplePath.h"

#include "Platform/Runtime/Log.h"

#include <algorithm>
#include <cstring>

namespace zevrin {

RecordingSamplePath::RecordingSamplePath(OnWriterFailed onWriterFailed)
    : onWriterFailed_(std::move(onWriterFailed))
{
}

void RecordingSamplePath::setWriters(Writers writers)
{
    w_ = std::move(writers);
    // Pictures for the kept one and for the first frames: the encoders' first two frames take
    // them several times as long as later ones, and on a busy pair of cores about eight frames
    // of both movies wait meanwhile (16 pictures are about 50 MB at 1080p).
    converter_.reserve(w_.videoSize, 16);
    if (w_.pointer)
        compositor_.emplace(w_.areaPoints);
    else
        compositor_.reset();
}

bool RecordingSamplePath::mainWriting() const
{
    return w_.main && w_.main->status() == MediaWriter::Status::writing;
}

void RecordingSamplePath::screenFrame(const MediaSample& frame, bool lent)
{
    if (frame.image().isNull()) {
        if (live_ && !failed_ && hasLast())
            appendVideo(stillOfLast(frame.presentationTime()));
        return;
    }
    if (lent &&
        (failed_ || !live_ || !mainWriting() || !timeline_.fileTime(frame.presentationTime()))) {
        // Not written now: kept as pixels of its own.
        if (failed_)
            return;
        if (!live_ && keepConverted(frame.image()))
            return;
        keepCopy(frame.image());
        if (live_)
            appendVideo(MediaSample::video(lastFrame_, frame.presentationTime(), frame.duration()));
        return;
    }
    if (!failed_ && !lent) {
        lastFrame_ = frame.image();
        lastConverted_.reset();
    }
    if (live_)
        appendVideo(frame, lent);
}

void RecordingSamplePath::go(double now)
{
    live_ = true;
    // The picture on screen when the countdown ended is the movie's first frame.
    if (hasLast())
        appendVideo(stillOfLast(now));
}

MediaSample RecordingSamplePath::stillOfLast(double at) const
{
    if (!lastFrame_.isNull() || !lastConverted_)
        return MediaSample::still(lastFrame_, at);
    return MediaSample::still(QImage(), at).withConverted(lastConverted_->captured);
}

void RecordingSamplePath::keepCopy(const QImage& lent)
{
    lastConverted_.reset();
    // Into the last copy when nobody else holds it: a new 8 MB picture for every frame of a
    // countdown or a pause would cost thousands of page faults each.
    if (lastFrame_.size() != lent.size() || lastFrame_.format() != lent.format() ||
        !lastFrame_.isDetached()) {
        lastFrame_ = lent.copy();
        return;
    }
    const auto rowBytes = std::size_t(lent.width()) * 4;
    for (int y = 0; y < lent.height(); ++y)
        std::memcpy(lastFrame_.scanLine(y), lent.constScanLine(y), rowBytes);
}

bool RecordingSamplePath::keepConverted(const QImage& lent)
{
    if (lent.size() != w_.videoSize)
        return false;
    // Its pictures go back to the converter for this one.
    lastConverted_.reset();
    auto pictures = converted(lent, drawn(lent, FrameCompositor::Extent::changedPart));
    if (!pictures)
        return false;
    lastFrame_ = QImage();
    lastConverted_ = std::move(pictures);
    return true;
}

std::optional<ComposedFrame> RecordingSamplePath::drawn(const QImage& image,
                                                        FrameCompositor::Extent extent) const
{
    if (!compositor_)
        return std::nullopt;
    std::optional<QImage> camera;
    std::optional<CameraFeed::Place> place;
    if (w_.camera) {
        // Two separate looks under the feed's lock, as the feeder writes them apart.
        place = w_.camera->place();
        if (place)
            camera = w_.camera->frame();
    }
    return compositor_->compose(image, w_.pointer->value(), camera, place, extent);
}

std::optional<RecordingSamplePath::Converted>
RecordingSamplePath::converted(const QImage& image, const std::optional<ComposedFrame>& composed)
{
    auto shared = converter_.convert(image);
    if (!shared)
        return std::nullopt;
    std::shared_ptr<const YuvPicture> own = shared;
    if (composed && !composed->image.isNull())
        own = converter_.patched(*shared, composed->image, composed->origin);
    if (!own)
        return std::nullopt;
    return Converted{std::move(shared), std::move(own)};
}

void RecordingSamplePath::forgetLast()
{
    lastFrame_ = QImage();
    lastConverted_.reset();
}

void RecordingSamplePath::appendVideo(const MediaSample& frame, bool lent)
{
    if (!mainWriting()) {
        note();
        return;
    }
    if (!lent && !frame.image().isNull()) {
        lastFrame_ = frame.image();
        lastConverted_.reset();
    }
    const auto fileTime = timeline_.fileTime(frame.presentationTime());
    if (!fileTime)
        return;
    writeVideo(frame.retimed(frame.presentationTime() - *fileTime), lent);
}

void RecordingSamplePath::writeVideo(const MediaSample& given, bool lent)
{
    if (!mainWriting() || !w_.video) {
        note();
        return;
    }
    const double t = given.presentationTime();
    if (!startedAt_) {
        w_.main->startSession(t);
        if (w_.clean)
            w_.clean->startSession(t);
        startedAt_ = t;
    }
    if (lastVideo_ && !(t > *lastVideo_))
        return;
    if (!w_.video->isReadyForMoreMediaData()) {
        ++counts_.videoDropped;
        return;
    }
    MediaSample frame = given;
    MediaSample captured = frame;
    std::optional<MediaSample> main;
    if (frame.image().isNull()) {
        // A still of a picture kept converted: the movies take their pictures again.
        if (!lastConverted_ || !frame.converted())
            return;
        main = frame.withConverted(lastConverted_->drawn);
    }
    // Both movies get this frame when there is a clean copy: one conversion for both, and for
    // the main movie only the drawn part again, so neither encoder needs an image. Lent pixels
    // are converted here too, as they are gone when an encoder would come to them.
    const bool convertHere =
        !main && (w_.cleanVideo || lent) && frame.image().size() == w_.videoSize;
    std::optional<ComposedFrame> composed;
    if (!main)
        composed = drawn(frame.image(), convertHere ? FrameCompositor::Extent::changedPart
                                                    : FrameCompositor::Extent::wholeFrame);
    if (convertHere) {
        if (auto pictures = converted(frame.image(), composed)) {
            captured =
                MediaSample::video(QImage(), t, frame.duration()).withConverted(pictures->captured);
            main = MediaSample::video(QImage(), t, frame.duration()).withConverted(pictures->drawn);
            if (lent) {
                lastFrame_ = QImage();
                lastConverted_ = std::move(pictures);
            }
        } else if (composed && !composed->image.isNull()) {
            // A part that could not be converted in: the whole drawn frame, converted by the
            // encoder as usual.
            composed = drawn(frame.image(), FrameCompositor::Extent::wholeFrame);
        }
    }
    if (!main && lent) {
        // The encoders convert this one themselves, later (another size than the movie's, or
        // no conversion here): they need pixels of their own.
        frame = MediaSample::video(frame.image().copy(), t, frame.duration());
        captured = frame;
        lastFrame_ = frame.image();
        lastConverted_.reset();
    }
    if (!main)
        main = composed && !composed->image.isNull()
                   ? MediaSample::video(composed->image, t, frame.duration())
                   : frame;
    if (!w_.video->append(*main))
        return;
    lastVideo_ = t;
    lastVideoLength_ = frame.duration().value_or(MediaSample::stillSeconds);
    ++counts_.videoWritten;
    // The clean copy takes exactly the frames the main movie took, as captured.
    if (w_.cleanVideo) {
        if (w_.cleanVideo->isReadyForMoreMediaData() && w_.cleanVideo->append(captured))
            ++counts_.cleanWritten;
        else
            ++counts_.cleanDropped;
    }
}

bool RecordingSamplePath::appendAudio(const MediaSample& audio, MediaWriterInput* input,
                                      std::optional<double>& last)
{
    if (!mainWriting() || !startedAt_ || !input)
        return false;
    const auto fileTime = timeline_.fileTime(audio.presentationTime());
    if (!fileTime || *fileTime < *startedAt_ || !RecordingMath::isAfter(*fileTime, last))
        return false;
    if (!input->isReadyForMoreMediaData() ||
        !input->append(audio.retimed(audio.presentationTime() - *fileTime)))
        return false;
    last = *fileTime;
    const double end = *fileTime + audio.pcm().durationSeconds();
    audioEnd_ = audioEnd_ ? std::max(*audioEnd_, end) : end;
    return true;
}

void RecordingSamplePath::systemSound(const MediaSample& audio)
{
    if (live_ && appendAudio(audio, w_.system, lastSystem_))
        wroteSystem_ = true;
}

void RecordingSamplePath::microphone(const MediaSample& audio)
{
    if (live_ && appendAudio(audio, w_.mic, lastMic_))
        wroteMic_ = true;
}

void RecordingSamplePath::cameraFrame(const MediaSample& frame)
{
    if (!live_ || !startedAt_ || !w_.camTemp || frame.image().isNull())
        return;
    const auto fileTime = timeline_.fileTime(frame.presentationTime());
    if (!fileTime || *fileTime < *startedAt_ || (lastCam_ && !(*fileTime > *lastCam_)))
        return;
    if (!camWriter_) {
        const QImage& image = frame.image();
        auto writer = std::make_unique<MediaWriter>(*w_.camTemp, MediaFileType::quickTimeMovie);
        VideoSettings settings;
        settings.width = image.width();
        settings.height = image.height();
        settings.averageBitRate =
            std::max<std::int64_t>(4LL * image.width() * image.height(), 2'000'000);
        MediaWriterInput* input = writer->addVideoInput(settings);
        if (!input || !writer->startWriting()) {
            // No webcam movie for this recording; the main movie goes on.
            w_.camTemp.reset();
            return;
        }
        // The webcam movie shares the main movie's zero.
        writer->startSession(*startedAt_);
        camWriter_ = std::move(writer);
        camIn_ = input;
    }
    if (camWriter_->status() == MediaWriter::Status::writing && camIn_ &&
        camIn_->isReadyForMoreMediaData() &&
        camIn_->append(frame.retimed(frame.presentationTime() - *fileTime))) {
        lastCam_ = *fileTime;
        ++counts_.camWritten;
    }
}

void RecordingSamplePath::note()
{
    if (!w_.main || w_.main->status() != MediaWriter::Status::failed || failed_)
        return;
    const std::string text = w_.main->errorText();
    failed_ = text.empty() ? QStringLiteral("writer") : QString::fromStdString(text);
    live_ = false;
    Log::error("recorder: writer failed: " + failed_->toStdString());
    if (onWriterFailed_)
        onWriterFailed_(*failed_);
}

RecordingSamplePath::Snapshot RecordingSamplePath::finish()
{
    // A sound that outlasts the last frame ends with the last picture held: a still whose whole
    // length ends with the sound. A sound that ends inside the last frame needs none.
    if (!failed_ && hasLast() && startedAt_ && audioEnd_ && lastVideo_ &&
        *audioEnd_ > *lastVideo_ + lastVideoLength_)
        writeVideo(stillOfLast(*audioEnd_ - MediaSample::stillSeconds));
    live_ = false;
    forgetLast();
    std::optional<double> endAt;
    if (lastVideo_)
        endAt = *lastVideo_ + lastVideoLength_;
    return {startedAt_, lastVideo_, endAt, wroteSystem_, wroteMic_, failed_};
}

void RecordingSamplePath::halt()
{
    live_ = false;
    forgetLast();
}

std::unique_ptr<MediaWriter> RecordingSamplePath::takeCamWriter()
{
    camIn_ = nullptr;
    return std::move(camWriter_);
}

} // namespace zevrin
