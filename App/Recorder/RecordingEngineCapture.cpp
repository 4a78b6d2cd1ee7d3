#include "Recorder/RecordingEngineCapture.h"

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Runtime/ThreadAnnotations.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Recorder/CaptureDevices.h"

#include <array>
#include <cmath>

namespace zevrin {

namespace {

// The grabber's pictures are reused once nobody holds them: one for each frame that may wait on
// the engine's queue, one for the last picture kept there and one for the grab under way, so a
// new picture (and its first-touch page faults, some 2,000 for a 1080p frame) is never made
// while frames are handed on. The encoders take converted pictures, not these.
constexpr std::size_t grabBuffers = std::size_t(RecordingScreenSource::maxInFlight) + 2;

class X11ScreenSource final : public RecordingScreenSource
{
public:
    X11ScreenSource(const Spec& spec, OnFrame onFrame)
        : spec_(spec), leftOut_(spec.leftOut), onFrame_(std::move(onFrame))
    {
        thread_ = std::make_unique<StoppableThread>(
            "recorder grab", [this](StoppableThread::Control& control) { run(control); });
    }

    ~X11ScreenSource() override
    {
        thread_->stop();
        thread_->join();
    }

    void setLeftOut(std::vector<std::uint32_t> ids) override
    {
        MutexLock lock(lock_);
        leftOut_ = std::move(ids);
    }

private:
    // Capture thread: grabs on the schedule until stopped.
    void run(StoppableThread::Control& control)
    {
        Clock& clock = Clock::system();
        const double interval = 1.0 / (spec_.framesPerSecond > 0 ? spec_.framesPerSecond : 30.0);
        const double start = clock.now();
        std::int64_t tick = 0;
        std::array<QImage, grabBuffers> buffers;
        std::size_t next = 0;
        QImage last;
        const auto cursor = spec_.withCursor ? CursorInPicture::shown : CursorInPicture::hidden;
        while (!control.stopRequested()) {
            const double due = start + double(tick) * interval;
            const double wait = due - clock.now();
            if (wait > 0 && !control.waitFor(wait))
                return;
            std::vector<std::uint32_t> leftOut;
            {
                MutexLock lock(lock_);
                leftOut = leftOut_;
            }
            const double at = clock.now();
            // A busy server may answer late: the frame then simply comes late and the ticks that
            // passed are skipped. Only a server that does not answer for a second gives up the
            // grab (and its connection, which the grabber opens again).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            // Take the first buffer nobody holds; when all are held a new picture is made.
            QImage* reuse = &buffers[next];
            for (std::size_t i = 0; i < grabBuffers; ++i) {
                QImage& candidate = buffers[(next + i) % grabBuffers];
                if (candidate.isDetached()) {
                    reuse = &candidate;
                    break;
                }
            }
            GrabResult grab = grabber_.grabScreenInto(spec_.area, leftOut, cursor, deadline, reuse);
            if (grab.ok()) {
                *reuse = grab.image;
                next = std::size_t(reuse - buffers.data() + 1) % grabBuffers;
                last = grab.image;
                deliver(onFrame_, MediaSample::video(std::move(grab.image), at));
            } else if (!last.isNull()) {
                countRepeat();
                deliver(onFrame_, MediaSample::still(last, due));
                if (!loggedFailure_) {
                    loggedFailure_ = true;
                    Log::error("recorder: screen grab failed, repeating the last picture");
                }
            }
            // Ticks that passed during a slow grab are not caught up: the next frame is due at
            // the next tick still ahead.
            const auto passed = std::int64_t(std::floor((clock.now() - start) / interval));
            if (passed > tick)
                countMissed(passed - tick);
            tick = std::max(tick + 1, passed + 1);
        }
    }

    const Spec spec_;
    // Its own connection, so that grabs never wait behind the application's X traffic.
    ScreenGrabber grabber_;
    Mutex lock_;
    std::vector<std::uint32_t> leftOut_ ZEVRIN_GUARDED_BY(lock_);
    const OnFrame onFrame_;
    bool loggedFailure_ = false; // capture thread
    std::unique_ptr<StoppableThread> thread_;
};

} // namespace

RecordingSources RecordingSources::system()
{
    RecordingSources sources;
    sources.makeCapture = [](const RecordingScreenSource::Spec& spec,
                             RecordingScreenSource::OnFrame onFrame,
                             std::string* error) -> std::unique_ptr<RecordingScreenSource> {
        if (ScreenGrabber::shared().rootSize().isEmpty()) {
            if (error)
                *error = "no X server answers";
            return nullptr;
        }
        return std::make_unique<X11ScreenSource>(spec, std::move(onFrame));
    };
    sources.openSound = [](PulseCapture::Source source, const std::string& device,
                           PulseCapture::OnSamples onSamples, PulseCapture::OnFailed onFailed,
                           std::string* error) -> std::unique_ptr<PulseCapture> {
        std::string name = device;
        // The microphone is the one the user picked while it is there, else the system's
        // default; with neither the recording has no microphone track.
        if (source == PulseCapture::Source::microphone && name.empty()) {
            const std::optional<CaptureDevices::Device> mic =
                CaptureDevices::current(CaptureDevices::Kind::microphone);
            if (!mic) {
                if (error)
                    *error = "no microphone found";
                return nullptr;
            }
            name = mic->openName;
        }
        return PulseCapture::open(source, name, std::move(onSamples), std::move(onFailed), 3.0,
                                  error);
    };
    sources.windowExists = [](std::uint32_t window) {
        return ScreenGrabber::shared().windowExists(window);
    };
    sources.canLeaveWindowsOut = [] { return ScreenGrabber::shared().canLeaveWindowsOut(); };
    return sources;
}

} // namespace zevrin
