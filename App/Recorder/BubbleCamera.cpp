#include "Recorder/BubbleCamera.h"

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/SerialQueue.h"
#include "Platform/Runtime/ThreadAnnotations.h"

namespace zevrin {

namespace {

// Passes camera frames to the engine's feed on its own queue. A frame that comes while the one
// before still waits replaces it: late frames are dropped, the camera is never held up.
class CamFeeder
{
public:
    CamFeeder(std::shared_ptr<CameraFeed> feed, Clock& clock)
        : feed_(std::move(feed)), queue_("net.zevrin.camfeed", clock)
    {
    }

    // Camera thread.
    void take(const MediaSample& frame)
    {
        bool post = false;
        {
            MutexLock lock(mutex_);
            if (closed_)
                return;
            if (pending_)
                ++dropped_;
            pending_ = frame;
            post = !queued_;
            queued_ = true;
        }
        if (post)
            queue_.async([this] { pass(); });
    }

    int dropped() const
    {
        MutexLock lock(mutex_);
        return dropped_;
    }

    // Main thread. Takes no more frames and waits out a hand-over under way, so that a frame
    // cannot reach the feed after whoever closes it has cleared it.
    void close()
    {
        {
            MutexLock lock(mutex_);
            closed_ = true;
            pending_.reset();
        }
        queue_.sync([] {});
    }

private:
    void pass()
    {
        std::optional<MediaSample> frame;
        {
            MutexLock lock(mutex_);
            frame = std::move(pending_);
            pending_.reset();
            queued_ = false;
        }
        if (frame)
            feed_->deliver(*frame);
    }

    std::shared_ptr<CameraFeed> feed_;
    mutable Mutex mutex_;
    std::optional<MediaSample> pending_ ZEVRIN_GUARDED_BY(mutex_);
    bool queued_ ZEVRIN_GUARDED_BY(mutex_) = false;
    bool closed_ ZEVRIN_GUARDED_BY(mutex_) = false;
    int dropped_ ZEVRIN_GUARDED_BY(mutex_) = 0;
    // Last, so it is stopped before the fields its work uses go.
    SerialQueue queue_;
};

} // namespace

class CameraLink
{
public:
    // Camera thread: mirrors the frame, keeps it for the preview and passes it on. True when
    // the main thread should be told that a new picture waits.
    bool frame(const MediaSample& raw)
    {
        QImage mirrored = raw.image().mirrored(true, false);
        const MediaSample shown =
            MediaSample::video(mirrored, raw.presentationTime(), raw.duration());
        std::shared_ptr<CamFeeder> feeder;
        bool tell = false;
        {
            MutexLock lock(mutex_);
            latest_ = std::move(mirrored);
            tell = !told_;
            told_ = true;
            feeder = feeder_;
        }
        if (feeder)
            feeder->take(shown);
        return tell;
    }

    // Main thread.
    QImage takePreview()
    {
        MutexLock lock(mutex_);
        told_ = false;
        return latest_;
    }
    void setFeeder(std::shared_ptr<CamFeeder> feeder)
    {
        MutexLock lock(mutex_);
        feeder_ = std::move(feeder);
        closedDropped_ = 0;
    }
    // Main thread: no frame of this camera reaches the feed from now on.
    void closeFeeder()
    {
        std::shared_ptr<CamFeeder> feeder;
        {
            MutexLock lock(mutex_);
            feeder = std::move(feeder_);
        }
        if (!feeder)
            return;
        feeder->close();
        MutexLock lock(mutex_);
        closedDropped_ = feeder->dropped();
    }
    int dropped() const
    {
        MutexLock lock(mutex_);
        return feeder_ ? feeder_->dropped() : closedDropped_;
    }

private:
    mutable Mutex mutex_;
    QImage latest_ ZEVRIN_GUARDED_BY(mutex_);
    bool told_ ZEVRIN_GUARDED_BY(mutex_) = false;
    std::shared_ptr<CamFeeder> feeder_ ZEVRIN_GUARDED_BY(mutex_);
    int closedDropped_ ZEVRIN_GUARDED_BY(mutex_) = 0;
};

BubbleCamera::BubbleCamera(Clock& clock, Opener open, Events events)
    : clock_(clock), open_(std::move(open)), events_(std::move(events))
{
}

BubbleCamera::~BubbleCamera()
{
    close();
}

bool BubbleCamera::open(const CaptureDevices::Device& device)
{
    auto link = std::make_shared<CameraLink>();
    std::string error;
    // Both callbacks run on the camera thread; the reader is joined before this object goes, so
    // `this` outlives them, and what they hand to the main thread goes with this object.
    std::unique_ptr<CameraReader> reader = open_(
        device,
        [this, link](const MediaSample& frame) {
            if (link->frame(frame))
                Dispatch::main(this, [this, link] {
                    if (link == link_ && events_.picture)
                        events_.picture();
                });
        },
        [this, link, name = device.localizedName](const std::string& reason) {
            Dispatch::main(this, [this, link, name, reason] {
                if (link != link_)
                    return;
                Log::error("recorder: webcam " + name + " stopped: " + reason);
                // The recording goes on without the camera rather than with a frozen picture.
                link->closeFeeder();
                if (feed_)
                    feed_->setFrame(std::nullopt);
                if (events_.ended)
                    events_.ended(reason);
            });
        },
        &error);
    if (!reader) {
        Log::error("recorder: webcam " + device.localizedName + " could not be opened: " + error);
        return false;
    }
    // The old reader is stopped and joined first, so its frames never reach the new link.
    reader_.reset();
    reader_ = std::move(reader);
    attachFeeder(*link);
    link_ = std::move(link);
    device_ = device;
    return true;
}

void BubbleCamera::close()
{
    reader_.reset();
    link_.reset();
    device_.reset();
}

QImage BubbleCamera::takePreview()
{
    return link_ ? link_->takePreview() : QImage();
}

void BubbleCamera::setFeed(std::shared_ptr<CameraFeed> feed)
{
    feed_ = std::move(feed);
    if (link_)
        attachFeeder(*link_);
}

void BubbleCamera::attachFeeder(CameraLink& link)
{
    link.setFeeder(feed_ ? std::make_shared<CamFeeder>(feed_, clock_) : nullptr);
}

int BubbleCamera::droppedFrames() const
{
    return link_ ? link_->dropped() : 0;
}

} // namespace zevrin
