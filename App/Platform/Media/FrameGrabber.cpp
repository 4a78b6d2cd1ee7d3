/*
 * Decodes pictures on a serial queue and posts each one to the main thread. A run remembers the
 * generation current when it was requested and compares it before and after every grab, then again
 * at delivery, so raising the number makes everything outstanding stale. The cancel flag only
 * shortens the wait by interrupting the decoder's reads. Deliveries hold the shared state
 * themselves, so one still pending on the main thread can check the generation after the grabber
 * is gone.
 */
#include "Platform/Media/FrameGrabber.h"

#include "Platform/Media/TrackDecoder.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QPointer>

#include <optional>

namespace zevrin {

// Shared with the queue's work items, which may outlive a call but never the queue.
struct FrameGrabber::Shared
{
    std::optional<MediaTrack> track;
    Options options;
    std::atomic<std::uint64_t> generation{0};
    std::atomic<bool> cancel{false};           // interrupts the decoder's reads
    std::unique_ptr<LazyTrackDecoder> decoder; // queue thread only
};

LazyTrackDecoder::LazyTrackDecoder(MediaTrack track, const std::atomic<bool>* cancel)
    : track_(std::move(track)), cancel_(cancel)
{
}

// Defined here because the unique_ptr member needs the complete TrackDecoder type, which the
// header only forward-declares.
LazyTrackDecoder::~LazyTrackDecoder() = default;

TrackDecoder* LazyTrackDecoder::get(QString& error)
{
    // Opens only when there is neither a decoder nor a remembered failure. A cancelled open goes
    // into `error` but not `openError_`, so the next call tries again.
    if (!decoder_ && openError_.isEmpty()) {
        try {
            decoder_ = std::make_unique<TrackDecoder>(track_.path, track_.streamIndex, cancel_);
        } catch (const MediaCancelled& cancelled) {
            error = QString::fromStdString(cancelled.what());
            return nullptr;
        } catch (const MediaReadError& failure) {
            openError_ = QString::fromStdString(failure.what());
        }
    }
    if (!decoder_)
        error = openError_;
    return decoder_.get();
}

FrameGrabber::FrameGrabber(const MediaComposition& composition, Options options)
    : shared_(std::make_shared<Shared>()),
      queue_(std::make_unique<SerialQueue>("net.zevrin.framegrabber", Clock::system()))
{
    if (const MediaTrack* video = composition.firstVideo()) {
        shared_->track = *video;
        shared_->decoder = std::make_unique<LazyTrackDecoder>(*video, &shared_->cancel);
    }
    shared_->options = options;
}

FrameGrabber::~FrameGrabber()
{
    // Cancelling first makes a running grab stop early, so that waiting for the queue's thread is
    // short.
    cancelAll();
    queue_.reset();
}

void FrameGrabber::cancelAll()
{
    ++shared_->generation;
    shared_->cancel = true;
}

FrameGrabber::Image FrameGrabber::grab(TrackDecoder& decoder, const MediaTrack& track,
                                       double seconds, const Options& options)
{
    Image result;
    result.requestedTime = seconds;
    try {
        const AVFrame* frame =
            decoder.frameAt(seconds, options.toleranceBefore, options.toleranceAfter);
        if (!frame) {
            result.error = QStringLiteral("The movie has no picture at this time.");
            return result;
        }
        result.actualTime = decoder.secondsOf(frame);
        // Passing 0 degrees leaves the picture in its stored orientation.
        result.image = decoder.image(frame, options.maximumSize,
                                     options.appliesDisplayMatrix ? track.rotationDegrees : 0);
        if (result.image.isNull())
            result.error = QStringLiteral("The picture could not be converted.");
    } catch (const MediaReadError& error) {
        result.error = QString::fromStdString(error.what());
    }
    return result;
}

// A new call does not cancel earlier ones: both share the generation, and the serial queue runs
// them in order. A cancelled run ends without calling `finished`.
void FrameGrabber::generate(std::vector<double> times, QObject* context,
                            std::function<void(const Image&)> each, std::function<void()> finished)
{
    const std::uint64_t generation = shared_->generation.load();
    QPointer<QObject> receiver(context);
    // Tells a caller that gave no context from one whose context has since been destroyed; the
    // pointer is null in both cases, but only the second must suppress the callback.
    const bool hadContext = context != nullptr;
    auto deliver = [shared = shared_, generation, receiver, hadContext](std::function<void()> f) {
        Dispatch::main(nullptr, [shared, generation, receiver, hadContext, f = std::move(f)] {
            if (shared->generation.load() == generation && (!hadContext || receiver))
                f();
        });
    };
    queue_->async([shared = shared_, generation, times = std::move(times), deliver,
                   each = std::move(each), finished = std::move(finished)] {
        if (shared->generation.load() != generation)
            return;
        // The flag stays set after a cancel, so a current run has to clear it or its own reads
        // would be interrupted.
        shared->cancel = false;
        for (const double seconds : times) {
            if (shared->generation.load() != generation)
                return;
            Image image;
            image.requestedTime = seconds;
            if (!shared->track)
                image.error = QStringLiteral("The movie has no video.");
            else if (TrackDecoder* decoder = shared->decoder->get(image.error))
                image = grab(*decoder, *shared->track, seconds, shared->options);
            // A cancel during the grab leaves a result nobody wants, possibly just an interruption
            // error, so it is dropped here.
            if (shared->generation.load() != generation)
                return;
            if (each)
                deliver([each, image = std::move(image)] { each(image); });
        }
        if (finished)
            deliver(finished);
    });
}

} // namespace zevrin
