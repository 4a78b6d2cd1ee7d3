#include "Platform/Graphics/ImageOps.h"

#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zevrin::ImageOps {

namespace {

struct SliceRun
{
    int slices = 0;
    int count = 0;
    const std::function<void(int, int)>* work = nullptr;
    std::atomic<int> next{0};
    std::mutex lock;
    std::condition_variable allDone;
    int done = 0;

    bool exhausted() const { return next.load() >= slices; }

    // Takes slices until none is left.
    void drain()
    {
        for (;;) {
            const int slice = next.fetch_add(1);
            if (slice >= slices)
                return;
            const long long begin = static_cast<long long>(count) * slice / slices;
            const long long end = static_cast<long long>(count) * (slice + 1) / slices;
            (*work)(static_cast<int>(begin), static_cast<int>(end));
            const std::lock_guard<std::mutex> hold(lock);
            if (++done == slices)
                allDone.notify_all();
        }
    }
};

// The helpers that take slices beside each caller: at most four threads, fewer on a small
// machine, so that several workers compositing frames at once do not starve the encoder. They
// live as long as the process. Posted runs wait in `jobs_` until a helper finds every slice
// taken; a helper that finds a run exhausted drops it.
class RowPool
{
public:
    explicit RowPool(int helpers)
    {
        for (int i = 0; i < helpers; ++i)
            threads_.push_back(std::make_unique<StoppableThread>(
                "zevrin-rows", [this](StoppableThread::Control& control) { serve(control); }));
    }
    ~RowPool()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        threads_.clear();
    }
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    int helpers() const { return static_cast<int>(threads_.size()); }

    void post(std::shared_ptr<SliceRun> run)
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            jobs_.push_back(std::move(run));
        }
        wake_.notify_all();
    }

private:
    void serve(StoppableThread::Control& control)
    {
        for (;;) {
            std::shared_ptr<SliceRun> run;
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold,
                           [&] { return stopping_ || control.stopRequested() || !jobs_.empty(); });
                if (stopping_ || control.stopRequested())
                    return;
                run = jobs_.front();
                if (run->exhausted()) {
                    jobs_.pop_front();
                    continue;
                }
            }
            run->drain();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<SliceRun>> jobs_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<StoppableThread>> threads_;
};

// The cores this process may run on: a process held to one core gains nothing from helpers,
// only the cost of handing slices over.
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

RowPool& rowPool()
{
    // Never destroyed: helpers may still be finishing a slice of a caller on another thread
    // while the process exits.
    static RowPool* pool = new RowPool(std::clamp(usableCores() - 1, 0, 4));
    return *pool;
}

} // namespace

QImage prepared(const QImage& image)
{
    return image.format() == format ? image : image.convertToFormat(format);
}

namespace {

// Frame-sized memory handed back when the last picture on it goes, for the next frame: fresh
// memory costs a page fault every 4 KiB on first touch, more than copying a frame into it.
class FramePool
{
public:
    // Enough for the few frames a chain holds at once on a few threads.
    static constexpr std::size_t kept = 8;

    void* take(std::size_t bytes) ZEVRIN_EXCLUDES(lock_)
    {
        {
            const MutexLock hold(lock_);
            // The newest first: its memory is the likeliest still in the cache.
            for (auto it = free_.rbegin(); it != free_.rend(); ++it)
                if (it->second == bytes) {
                    void* data = it->first;
                    free_.erase(std::next(it).base());
                    return data;
                }
        }
        return std::aligned_alloc(64, (bytes + 63) / 64 * 64);
    }
    // The memory handed back last is kept, the oldest let go when the pool is full: the size
    // in use now is the one the next frame asks for, not whatever an earlier task left behind.
    void give(void* data, std::size_t bytes) ZEVRIN_EXCLUDES(lock_)
    {
        void* oldest = nullptr;
        {
            const MutexLock hold(lock_);
            if (free_.size() >= kept) {
                oldest = free_.front().first;
                free_.erase(free_.begin());
            }
            free_.emplace_back(data, bytes);
        }
        std::free(oldest);
    }

private:
    Mutex lock_;
    std::vector<std::pair<void*, std::size_t>> free_ ZEVRIN_GUARDED_BY(lock_);
};

FramePool& framePool()
{
    static FramePool* pool = new FramePool;
    return *pool;
}

struct PooledFrame
{
    void* data;
    std::size_t bytes;
};

void returnPooledFrame(void* info)
{
    auto* frame = static_cast<PooledFrame*>(info);
    framePool().give(frame->data, frame->bytes);
    delete frame;
}

} // namespace

QImage recycled(QSize size)
{
    if (size.isEmpty())
        return QImage();
    const qsizetype line = qsizetype(size.width()) * 4;
    const std::size_t bytes = std::size_t(line) * std::size_t(size.height());
    void* data = framePool().take(bytes);
    if (!data)
        return QImage(size, format);
    return QImage(static_cast<uchar*>(data), size.width(), size.height(), line, format,
                  returnPooledFrame, new PooledFrame{data, bytes});
}

QImage copied(const QImage& image)
{
    const QImage source = prepared(image);
    QImage out = recycled(source.size());
    if (out.isNull() || source.isNull())
        return source.copy();
    const auto width = std::size_t(source.width()) * 4;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(out.scanLine(y), source.constScanLine(y), width);
    return out;
}

void parallel(int count, int minimum, const std::function<void(int, int)>& rows)
{
    if (count <= 0)
        return;
    RowPool& pool = rowPool();
    const int slices = std::clamp(count / std::max(minimum, 1), 1, pool.helpers() + 1);
    if (slices == 1) {
        rows(0, count);
        return;
    }
    auto run = std::make_shared<SliceRun>();
    run->slices = slices;
    run->count = count;
    run->work = &rows;
    // A helper that comes to the run after every slice is taken does nothing and never touches
    // `rows`, which is gone by then; one that took a slice is waited for below.
    pool.post(run);
    run->drain();
    std::unique_lock<std::mutex> hold(run->lock);
    run->allDone.wait(hold, [&] { return run->done == run->slices; });
}

} // namespace zevrin::ImageOps
