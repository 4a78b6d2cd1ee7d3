#pragma once
// Sources for the recording engine that the test drives by hand: a screen capture that delivers
// the frames the test pushes, sound streams that deliver tones of known pitch, and a manual
// clock both are stamped on. The engine sees them through the same bundle as the real capture.

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Recorder/RecordingEngineCapture.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <vector>

namespace zevrin::test {

class FakeRecordingSources
{
public:
    static constexpr double systemTone = 440;
    static constexpr double microphoneTone = 1000;

    ManualClock clock;

    double now() const { return clock.now(); }

    RecordingSources bundle()
    {
        RecordingSources sources;
        sources.makeCapture = [this](const RecordingScreenSource::Spec& spec,
                                     RecordingScreenSource::OnFrame on,
                                     std::string*) -> std::unique_ptr<RecordingScreenSource> {
            std::unique_lock lock(mutex_);
            asked_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !hold_; });
            auto capture = std::make_unique<Capture>(*this);
            size_ = spec.area.size();
            wanted_ = spec.wanted;
            onFrame_ = std::move(on);
            return capture;
        };
        sources.openSound = [this](PulseCapture::Source source, const std::string&,
                                   PulseCapture::OnSamples onSamples, PulseCapture::OnFailed,
                                   std::string*) -> std::unique_ptr<PulseCapture> {
            std::lock_guard lock(mutex_);
            auto stream = std::make_unique<Sound>(*this, source, std::move(onSamples));
            sounds_.push_back(stream.get());
            return stream;
        };
        sources.windowExists = [this](std::uint32_t) { return std::optional<bool>(windowExists_); };
        sources.canLeaveWindowsOut = [] { return true; };
        return sources;
    }

    void setWindowExists(bool exists) { windowExists_ = exists; }

    // While held, the engine's request for a capture waits (a preparation in progress).
    void holdCapture(bool hold)
    {
        std::lock_guard lock(mutex_);
        hold_ = hold;
        changed_.notify_all();
    }
    bool waitUntilCaptureAsked()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return asked_; });
    }

    // Frames lent as the real capture lends them: valid only during the call, after which
    // their memory is painted over in `scribble`, so a frame kept past the call shows it.
    bool lendFrames = false;
    QColor scribble = Qt::black;
    // Frames of this size instead of the captured area's (a screen whose pixels the movie
    // scales).
    QSize frameSize;

    // A frame whose colour changes with its time, stamped `at`.
    void pushFrame(double at)
    {
        std::lock_guard lock(mutex_);
        if (!onFrame_)
            return;
        QImage image(!frameSize.isEmpty() ? frameSize
                     : size_.isEmpty()    ? QSize(320, 240)
                                          : size_,
                     QImage::Format_RGB32);
        image.fill(QColor::fromHsv(int(std::fmod(at * 90, 360.0)), 200, 200));
        if (!lendFrames) {
            onFrame_(MediaSample::video(std::move(image), at), RecordingScreenSource::Pixels::owned,
                     nullptr);
            return;
        }
        const QImage lent(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                          image.format());
        onFrame_(MediaSample::video(lent, at), RecordingScreenSource::Pixels::lent, nullptr);
        image.fill(scribble);
    }

    // A tick whose grab failed: the last picture again, stamped `at`.
    void pushRepeat(double at)
    {
        std::lock_guard lock(mutex_);
        if (onFrame_)
            onFrame_(MediaSample::still(QImage(), at), RecordingScreenSource::Pixels::repeat,
                     nullptr);
    }

    // Whether the capture would grab now (the engine's `wanted`).
    bool wanted()
    {
        std::lock_guard lock(mutex_);
        return !wanted_ || wanted_();
    }

    // `seconds` of each open stream's tone, stamped `at`.
    void pushSound(double at, double seconds)
    {
        std::lock_guard lock(mutex_);
        const int frames = int(std::lround(seconds * 48000));
        for (Sound* sound : sounds_) {
            const double f =
                sound->source == PulseCapture::Source::systemSound ? systemTone : microphoneTone;
            std::vector<float> pcm(std::size_t(frames) * 2);
            for (int i = 0; i < frames; ++i) {
                const double t = at + i / 48000.0;
                const auto v = float(0.4 * std::sin(2 * std::numbers::pi * f * t));
                pcm[std::size_t(2 * i)] = v;
                pcm[std::size_t(2 * i + 1)] = v;
            }
            sound->onSamples(MediaSample::audio(AudioPcm::fromFloat(pcm, 48000, 2), at));
        }
    }

private:
    class Capture final : public RecordingScreenSource
    {
    public:
        explicit Capture(FakeRecordingSources& owner) : owner_(owner) {}
        ~Capture() override
        {
            std::lock_guard lock(owner_.mutex_);
            owner_.onFrame_ = {};
            owner_.wanted_ = {};
        }

    private:
        FakeRecordingSources& owner_;
    };

    class Sound final : public PulseCapture
    {
    public:
        Sound(FakeRecordingSources& owner, Source s, OnSamples on)
            : source(s), onSamples(std::move(on)), owner_(owner)
        {
        }
        ~Sound() override
        {
            std::lock_guard lock(owner_.mutex_);
            auto& list = owner_.sounds_;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        const Source source;
        const OnSamples onSamples;

    private:
        FakeRecordingSources& owner_;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool asked_ = false;
    bool windowExists_ = true;
    QSize size_;
    RecordingScreenSource::OnFrame onFrame_;
    std::function<bool()> wanted_;
    std::vector<Sound*> sounds_;
};

// A sound stream: 20 ms of a tone each time 20 ms have passed on `clock`, stamped like the sound
// server's, for tests that record the real screen. `until` follows the end of what was handed on,
// so a test on a manual clock knows when the sound up to its time is out.
class LiveTone final : public PulseCapture
{
public:
    LiveTone(double frequency, OnSamples onSamples, Clock& clock,
             std::shared_ptr<std::atomic<double>> until)
    {
        thread_ = std::make_unique<StoppableThread>(
            "test tone", [frequency, on = std::move(onSamples), &clock,
                          until = std::move(until)](StoppableThread::Control& c) {
                const double start = clock.now();
                for (int k = 0;; ++k) {
                    const double at = start + k * 0.02;
                    if (!c.waitUntil(clock, at + 0.02))
                        return;
                    std::vector<float> pcm(960 * 2);
                    for (std::size_t i = 0; i < 960; ++i) {
                        const auto v = float(0.4 * std::sin(2 * std::numbers::pi * frequency *
                                                            (at + double(i) / 48000.0)));
                        pcm[2 * i] = v;
                        pcm[2 * i + 1] = v;
                    }
                    on(MediaSample::audio(AudioPcm::fromFloat(pcm, 48000, 2), at));
                    if (until)
                        until->store(at + 0.02);
                }
            });
    }
    ~LiveTone() override { thread_.reset(); }

    // Opens tones in place of the sound server: the system sound at 440 Hz, the microphone at
    // 1000 Hz. `until`, when given, follows the last tone opened.
    static RecordingSources::OpenSound opener(Clock& clock = Clock::system(),
                                              std::shared_ptr<std::atomic<double>> until = {})
    {
        return [&clock, until](Source source, const std::string&, OnSamples onSamples, OnFailed,
                               std::string*) -> std::unique_ptr<PulseCapture> {
            return std::make_unique<LiveTone>(source == Source::systemSound
                                                  ? FakeRecordingSources::systemTone
                                                  : FakeRecordingSources::microphoneTone,
                                              std::move(onSamples), clock, until);
        };
    }

private:
    std::unique_ptr<StoppableThread> thread_;
};

} // namespace zevrin::test
