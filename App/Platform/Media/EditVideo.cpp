#include "Platform/Media/EditVideo.h"

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FrameImage.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Media/VideoFrameConverter.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <QTransform>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <thread>

namespace zevrin {

namespace {

// Two frames of the same time are one and the same.
constexpr double sameTime = 1e-9;

struct FrameTask
{
    int index = 0;
    FrameHandle frame;
    double t = 0;   // source time the picture is made at
    double out = 0; // output time
    std::optional<double> duration;
};

// The workers and the ordered hand-off. Tasks and results are guarded by `lock_`; each worker
// owns its scaler and converter.
class FramePool
{
public:
    FramePool(int workers, int rotation, const EditVideo::Picture& picture)
        : rotation_(rotation), picture_(picture)
    {
        for (int i = 0; i < workers; ++i)
            threads_.push_back(
                std::make_unique<StoppableThread>("zevrin-export" + std::to_string(i),
                                                  [this](StoppableThread::Control&) { work(); }));
    }

    ~FramePool()
    {
        {
            MutexLock lock(lock_);
            closing_ = true;
        }
        taskAdded_.notify_all();
        for (auto& thread : threads_)
            thread->join();
    }

    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    void submit(FrameTask task)
    {
        {
            MutexLock lock(lock_);
            tasks_.push_back(std::move(task));
        }
        taskAdded_.notify_one();
    }

    struct Finished
    {
        MediaSample sample;
        QSize size; // the edited picture's
    };

    // The finished frame `index`, waiting for it; rethrows what its worker threw.
    Finished take(int index)
    {
        MutexLock lock(lock_);
        lock.wait(frameDone_, [&]() ZEVRIN_REQUIRES(lock_) {
            return done_.contains(index) || failed_.contains(index);
        });
        if (auto failed = failed_.find(index); failed != failed_.end())
            std::rethrow_exception(failed->second);
        Finished finished = std::move(done_.at(index));
        done_.erase(index);
        return finished;
    }

private:
    void work()
    {
        SwsHandle scaler;
        // The direct loop: the encoder's colours at about half the scaler's cost, each chroma
        // sample the mean of its four pixels.
        VideoFrameConverter converter(VideoFrameConverter::Method::directRows);
        // The last source picture, written over by the next frame once the edited picture no
        // longer shares it.
        QImage spare;
        for (;;) {
            FrameTask task;
            {
                MutexLock lock(lock_);
                lock.wait(taskAdded_,
                          [&]() ZEVRIN_REQUIRES(lock_) { return closing_ || !tasks_.empty(); });
                if (closing_)
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            try {
                QImage frame = frameImage(*task.frame.get(), QSize(), scaler, std::move(spare));
                task.frame.reset();
                if (rotation_ != 0)
                    frame = frame.transformed(QTransform().rotate(rotation_));
                // In the format the frame functions work in, converted in place (only the alpha
                // bytes are set), before they would convert it into a copy.
                frame = std::move(frame).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QImage picture = picture_(frame, task.t);
                spare = std::move(frame);
                const QSize size = picture.size();
                // Once converted, the encoder reads only the converted picture: the edited one
                // lets go of its memory now rather than after waiting in the queues, so the
                // next frames draw on memory already in use instead of fresh pages.
                std::shared_ptr<const YuvPicture> yuv = converter.convert(picture);
                if (yuv)
                    picture = QImage();
                MediaSample sample =
                    MediaSample::video(std::move(picture), task.out, task.duration);
                if (yuv)
                    sample = sample.withConverted(std::move(yuv));
                MutexLock lock(lock_);
                done_.emplace(task.index, Finished{std::move(sample), size});
            } catch (...) {
                MutexLock lock(lock_);
                failed_.emplace(task.index, std::current_exception());
            }
            frameDone_.notify_all();
        }
    }

    const int rotation_;
    const EditVideo::Picture& picture_;
    Mutex lock_;
    std::condition_variable taskAdded_;
    std::condition_variable frameDone_;
    std::deque<FrameTask> tasks_ ZEVRIN_GUARDED_BY(lock_);
    std::map<int, Finished> done_ ZEVRIN_GUARDED_BY(lock_);
    std::map<int, std::exception_ptr> failed_ ZEVRIN_GUARDED_BY(lock_);
    bool closing_ ZEVRIN_GUARDED_BY(lock_) = false;
    std::vector<std::unique_ptr<StoppableThread>> threads_; // the driver's
};

FrameHandle copyOf(const AVFrame* frame)
{
    FrameHandle copy(av_frame_clone(frame));
    if (!copy)
        throw MediaError("out of memory for a frame", AVERROR(ENOMEM));
    return copy;
}

} // namespace

EditVideo::EditVideo(QString path, int streamIndex, int rotationDegrees, int workers,
                     const std::atomic<bool>* cancel)
    : path_(std::move(path)), streamIndex_(streamIndex), rotation_(rotationDegrees),
      workers_(std::max(1, workers)), cancel_(cancel)
{
}

int EditVideo::defaultWorkers()
{
    // The edited picture costs more than its encoding (x264 spreads itself over the cores with
    // frame threads of its own), so the workers take all cores but one. The cores this process
    // may run on, not the machine's: on two of eight, seven workers only took turns, each frame
    // in flight holding pictures that the next ones could not reuse.
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof(set), &set) == 0
                          ? CPU_COUNT(&set)
                          : int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 2, 8);
}

std::int64_t EditVideo::frameCount(double length, double frameDuration)
{
    if (!(frameDuration > 0))
        return 1;
    return std::max<std::int64_t>(1, std::llround(length / frameDuration));
}

bool EditVideo::run(const Timing& timing, const Picture& picture, const Open& open,
                    const Progress& progress) const
{
    TrackDecoder decoder(path_, streamIndex_, cancel_);
    FramePool pool(workers_, rotation_, picture);
    MediaWriterInput* input = nullptr;
    int submitted = 0;
    int written = 0;
    const int inFlight = 2 * workers_ + 2;

    const auto cancelled = [&] { return cancel_ && cancel_->load(); };
    // Hands the oldest finished frame to the writer; false when the writer takes no more.
    const auto writeOne = [&] {
        const FramePool::Finished finished = pool.take(written);
        if (!input && !(input = open(finished.size)))
            return false;
        if (!input->waitUntilReadyForMoreMediaData() || !input->append(finished.sample))
            return false;
        ++written;
        if (progress)
            progress(finished.sample.presentationTime());
        return true;
    };
    const auto handOver = [&](const AVFrame* frame, double t, double out,
                              std::optional<double> duration) {
        if (cancelled())
            throw MediaCancelled();
        while (submitted - written >= inFlight)
            if (!writeOne())
                return false;
        pool.submit(FrameTask{submitted++, copyOf(frame), t, out, duration});
        return true;
    };

    bool going = true;
    if (timing.kind == Timing::Kind::source) {
        // Whole frames at both edges: the movie starts with the frame whose start lies nearest
        // the span's start and ends at the frame boundary nearest the span's end, each frame
        // keeping its own length. A frame of a few milliseconds at either edge is no frame to
        // see, and at the end it left the encoder two frames at nearly one time, which came
        // out with one decoding time twice. The picture moves by at most half a frame against
        // the sound, which is cut at the span itself.
        decoder.seek(timing.src0);
        FrameHandle held; // the latest frame at or before the start
        double heldT = 0;
        FrameHandle pending; // the latest frame kept, written once the next one is known
        double pendingT = 0;
        double base = 0; // the source time of the movie's zero
        std::optional<double> interval;
        bool pastEnd = false;
        const auto pictureTime = [&](double t) { return std::max(t, timing.src0); };
        for (AVFrame* frame; going && (frame = decoder.next());) {
            const double t = decoder.secondsOf(frame);
            if (!pending && t <= timing.src0 + sameTime) {
                held = copyOf(frame);
                heldT = t;
                continue;
            }
            if (!pending) {
                if (held &&
                    (timing.src0 - heldT <= t - timing.src0 || t >= timing.src1 - sameTime)) {
                    pending = std::move(held);
                    pendingT = base = heldT;
                } else {
                    held.reset();
                    pending = copyOf(frame);
                    pendingT = base = t;
                    continue;
                }
            }
            if (t >= timing.src1 - sameTime) {
                // The last frame before the end stays when the end lies nearer its end than its
                // start; the only frame always stays.
                if (submitted == 0 || timing.src1 - pendingT >= t - timing.src1)
                    going = handOver(pending.get(), pictureTime(pendingT), pendingT - base,
                                     t - pendingT);
                pending.reset();
                pastEnd = true;
                break;
            }
            interval = t - pendingT;
            going = handOver(pending.get(), pictureTime(pendingT), pendingT - base, interval);
            pending = copyOf(frame);
            pendingT = t;
        }
        if (going && !pastEnd && !pending && held) {
            pending = std::move(held);
            pendingT = base = heldT;
        }
        // At the end of the file the last frame lasts as long as the one before it.
        if (going && !pastEnd && pending)
            going = handOver(pending.get(), pictureTime(pendingT), pendingT - base, interval);
    } else {
        const double step = timing.frameDuration;
        const double length = timing.map.duration();
        const std::int64_t frames = frameCount(length, step);
        FrameHandle current;
        double currentT = 0;
        FrameHandle ahead;
        double aheadT = 0;
        const auto pull = [&] {
            const AVFrame* frame = decoder.next();
            ahead = frame ? copyOf(frame) : FrameHandle();
            aheadT = frame ? decoder.secondsOf(frame) : 0;
        };
        const auto jumpTo = [&](double s) {
            decoder.seek(s);
            pull();
            if (ahead) {
                current = std::move(ahead);
                currentT = aheadT;
                pull();
            }
        };
        jumpTo(timing.map.source(0));
        if (!current)
            throw MediaReadError("The video has no picture.");
        for (std::int64_t k = 0; going && k < frames; ++k) {
            const double out = double(k) * step;
            const double s = timing.map.source(out);
            if (ahead && s - currentT > seekGap && aheadT < s)
                jumpTo(s);
            while (ahead && aheadT <= s + sameTime) {
                current = std::move(ahead);
                currentT = aheadT;
                pull();
            }
            going = handOver(current.get(), s, out, step);
        }
    }
    while (going && written < submitted)
        going = writeOne();
    return going;
}

} // namespace zevrin
