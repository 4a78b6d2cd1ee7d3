#include "StickyInk/WindowStream.h"

#include "Core/Sticky/LineSegments.h"

#include <future>
#include <utility>

namespace zevrin {

WindowStream::WindowStream(std::unique_ptr<WindowCapture> capture, StreamSize size, Clock& clock,
                           Deliver deliver, Stopped stopped)
    : clock_(clock), deliver_(std::move(deliver)), stopped_(std::move(stopped)), size_(size),
      queue_(std::make_unique<SerialQueue>("net.zevrin.scrollwatch", clock)),
      capture_(std::move(capture))
{
}

WindowStream::~WindowStream()
{
    capture_.reset();
    queue_.reset();
    helper_.reset();
}

void WindowStream::start()
{
    capture_->start(
        // The capture waits while the queue reads its buffer in place.
        [this](const CapturedPixels& pixels) { queue_->sync([&] { handle(pixels); }); },
        [this] {
            if (stopped_)
                stopped_();
        });
}

void WindowStream::resize(StreamSize size)
{
    {
        MutexLock lock(lock_);
        size_ = size;
    }
    capture_->resize(size.w, size.h);
    queue_->async([this] { prev_.reset(); });
}

StreamSize WindowStream::size() const
{
    MutexLock lock(lock_);
    return size_;
}

void WindowStream::flush()
{
    queue_->sync([] {});
}

void WindowStream::handle(const CapturedPixels& pixels)
{
    StreamSize size;
    {
        MutexLock lock(lock_);
        size = size_;
    }
    // A frame of another size (the window is being resized) waits for the new size; the
    // builder refuses a buffer whose rows are too short or too few for it.
    if (pixels.width != size.w || pixels.height != size.h)
        return;
    if (!spare_ || spare_.use_count() > 1)
        spare_ = std::make_shared<std::vector<std::uint32_t>>();
    std::optional<ContentFrame::Previous> previous;
    if (prev_)
        previous.emplace(ContentFrame::Previous{*prev_->px, prev_->frame});
    auto builder = ContentFrame::Builder::start(pixels.format, pixels.bytes, size.w, size.h,
                                                pixels.bytesPerRow, *spare_, previous);
    if (!builder)
        return;
    const int strips = builder->strips();
    if (static_cast<long long>(size.w) * size.h > splitPixels && strips > 1) {
        if (!helper_)
            helper_ = std::make_unique<SerialQueue>("net.zevrin.scrollwatch.split", clock_);
        const int half = strips / 2;
        std::promise<void> done;
        helper_->async([&] {
            builder->reduce(half, strips);
            done.set_value();
        });
        builder->reduce(0, half);
        done.get_future().wait();
    }
    ContentFrame frame = builder->finish();

    Image image = std::exchange(spare_, prev_ ? std::move(prev_->px) : nullptr);
    // The next frame is compared with this one's image and hashes only.
    prev_ = Previous{image, ContentFrame{frame.w,
                                         frame.h,
                                         frame.v,
                                         frame.hv,
                                         std::nullopt,
                                         std::nullopt,
                                         {},
                                         frame.settled,
                                         std::nullopt}};
    if (frame.settled)
        return; // the same pixels as before
    const bool small = frame.smallChange();
    deliver_(frame, size.k);
    if (!small) {
        int changes = 0;
        {
            MutexLock lock(lock_);
            changes = ++changes_;
            last_ = std::move(frame);
            lastPx_ = std::move(image);
        }
        const double scale = size.k;
        queue_->after(settleSeconds, [this, changes, scale] { settle(changes, scale); });
    } else {
        // A small change keeps the wait running but brings the waiting frame up to date.
        MutexLock lock(lock_);
        if (last_) {
            last_ = std::move(frame);
            lastPx_ = std::move(image);
        }
    }
}

void WindowStream::settle(int changes, double scale)
{
    std::optional<ContentFrame> frame;
    Image px;
    {
        MutexLock lock(lock_);
        if (changes_ != changes || !last_ || !lastPx_)
            return; // a later change restarted the wait, or the frame was taken
        frame = std::exchange(last_, std::nullopt);
        px = std::exchange(lastPx_, nullptr);
    }
    ContentFrame settled = frame->asSettled();
    settled.segs = LineSegments::make(*px, settled.w, settled.h);
    deliver_(std::move(settled), scale);
}

} // namespace zevrin
