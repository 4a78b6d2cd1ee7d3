#include "Recorder/RecordingEngineCapture.h"

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Recorder/CaptureDevices.h"

#include <cmath>

namespace zevrin {

namespace {

class X11ScreenSource final : public RecordingScreenSource
{
public:
    X11ScreenSource(const Spec& spec, OnFrame onFrame, Clock& clock)
        : spec_(spec), clock_(clock), onFrame_(std::move(onFrame))
    {
        thread_ = std::make_unique<StoppableThread>(
            "recorder grab", [this](StoppableThread::Control& control) { run(control); });
    }

    ~X11ScreenSource() override
    {
        thread_->stop();
        thread_->join();
    }

private:
    // A grab whose picture may hold a window of ours that it did not know is done again, at
    // most this often; after that the tick repeats the last picture.
    static constexpr int maxGrabsPerTick = 3;

    // Capture thread: grabs on the schedule until stopped.
    void run(StoppableThread::Control& control)
    {
        Clock& clock = clock_;
        const double interval = 1.0 / (spec_.framesPerSecond > 0 ? spec_.framesPerSecond : 30.0);
        const double start = clock.now();
        std::int64_t tick = 0;
        bool delivered = false;
        const auto cursor = spec_.withCursor ? CursorInPicture::shown : CursorInPicture::hidden;
        while (!control.stopRequested()) {
            const double due = start + double(tick) * interval;
            if (!control.waitUntil(clock, due))
                return;
            if (spec_.wanted && !spec_.wanted()) {
                // The movie would drop this picture: grabbing and converting it would only take
                // time from the encoders that are behind.
                countSkipped();
            } else {
                grabOnce(due, cursor, delivered);
            }
            // Ticks that passed during a slow grab are not caught up: the next frame is due at
            // the next tick still ahead.
            const auto passed = std::int64_t(std::floor((clock.now() - start) / interval));
            if (passed > tick)
                countMissed(passed - tick);
            tick = std::max(tick + 1, passed + 1);
        }
    }

    OwnWindows ownWindows() const { return spec_.ownWindows ? spec_.ownWindows() : OwnWindows{}; }

    // One tick's grab, its pixels lent to `onFrame_` where the server wrote them.
    void grabOnce(double due, CursorInPicture cursor, bool& delivered)
    {
        const double at = clock_.now();
        // A busy server may answer late: the frame then simply comes late and the ticks that
        // passed are skipped. Only a server that does not answer for a second gives up the
        // grab (and its connection, which the grabber opens again).
        const auto deadline = ScreenGrabber::deadlineIn(1.0);
        GrabFailure failure = GrabFailure::none;
        bool handedOn = false;
        for (int grabs = 0; grabs < maxGrabsPerTick && !handedOn; ++grabs) {
            // Our windows are named before they are mapped: when the list is the same after
            // the server answered, no window of ours that the picture holds was unknown to it.
            const OwnWindows own = ownWindows();
            const auto look = [&](const ScreenPixels& pixels) {
                if (ownWindows().generation != own.generation)
                    return;
                const QImage lent(pixels.bits, pixels.size.width(), pixels.size.height(),
                                  pixels.bytesPerLine, QImage::Format_RGB32);
                deliver(onFrame_, MediaSample::video(lent, at), Pixels::lent);
                handedOn = true;
            };
            failure = spec_.window != 0
                          ? grabber_.lookAtWindow(spec_.area, spec_.window, own.kept, cursor,
                                                  deadline, look)
                          : grabber_.lookAtScreen(spec_.area, own.leftOut, cursor, deadline, look);
            if (failure != GrabFailure::none)
                break;
        }
        if (handedOn) {
            delivered = true;
            return;
        }
        if (!delivered)
            return;
        countRepeat();
        deliver(onFrame_, MediaSample::still(QImage(), due), Pixels::repeat);
        if (failure != GrabFailure::none && !loggedFailure_) {
            loggedFailure_ = true;
            Log::error("recorder: screen grab failed, repeating the last picture");
        }
    }

    const Spec spec_;
    // Schedules and stamps the frames; the engine's clock, so pauses and frames share one time.
    Clock& clock_;
    // Its own connection, so that grabs never wait behind the application's X traffic.
    ScreenGrabber grabber_;
    const OnFrame onFrame_;
    bool loggedFailure_ = false; // capture thread
    std::unique_ptr<StoppableThread> thread_;
};

} // namespace

RecordingSources RecordingSources::system(const UserDefaults& settings, Clock& clock,
                                          ScreenGrabber& screen)
{
    RecordingSources sources;
    sources.makeCapture = [&clock,
                           &screen](const RecordingScreenSource::Spec& spec,
                                    RecordingScreenSource::OnFrame onFrame,
                                    std::string* error) -> std::unique_ptr<RecordingScreenSource> {
        if (screen.rootSize().isEmpty()) {
            if (error)
                *error = "no X server answers";
            return nullptr;
        }
        return std::make_unique<X11ScreenSource>(spec, std::move(onFrame), clock);
    };
    sources.openSound = [&settings](PulseCapture::Source source, const std::string& device,
                                    PulseCapture::OnSamples onSamples,
                                    PulseCapture::OnFailed onFailed,
                                    std::string* error) -> std::unique_ptr<PulseCapture> {
        std::string name = device;
        // The microphone is the one the user picked while it is there, else the system's
        // default; with neither the recording has no microphone track.
        if (source == PulseCapture::Source::microphone && name.empty()) {
            const std::optional<CaptureDevices::Device> mic = CaptureDevices::current(
                CaptureDevices::Kind::microphone, CaptureDevices::systemProvider(), settings);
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
    sources.windowExists = [&screen](std::uint32_t window) { return screen.windowExists(window); };
    sources.canLeaveWindowsOut = [&screen] { return screen.canLeaveWindowsOut(); };
    return sources;
}

} // namespace zevrin
