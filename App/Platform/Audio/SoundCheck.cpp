/*
 * Answers whether sound output works, from a cached result or from a fresh check made of two
 * detached threads. One runs the probe, the other waits for it with a time limit, and they share
 * an `Answer` that lives as long as either holds it. The waiter hands its result to the main
 * thread, where `finish` caches it before the caller's callback runs. The standard probe opens a
 * muted stream, writes silence and asks for confirmation.
 */
#include "Platform/Audio/SoundCheck.h"

#include "Platform/Audio/PulsePlayback.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"

#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zevrin {

namespace {

// One per check: the probe thread and the waiter meet here, and whoever answers the caller
// first (the waiter in time, or nobody after the wait gave up) sets `done`.
struct Answer
{
    std::mutex lock;
    std::condition_variable changed;
    std::optional<bool> probed;
    bool done = false;
};

} // namespace

SoundCheck& SoundCheck::shared()
{
    static SoundCheck check(Clock::system(), &SoundCheck::pulseAudioProbe);
    return check;
}

SoundCheck::SoundCheck(Clock& clock, Probe probe) : clock_(clock), probe_(std::move(probe)) {}

void SoundCheck::works(QObject* context, std::function<void(bool ok)> done)
{
    // An answer stored at 100 s serves calls before 130 s; at exactly 130 s a new check starts.
    if (cached_ && clock_.now() - cached_->at < cacheSeconds) {
        const bool ok = cached_->ok;
        Dispatch::main(context, [done = std::move(done), ok] { done(ok); });
        return;
    }

    // The cache is filled only in `finish`, so calls that get here while a check is running each
    // start their own.
    auto answer = std::make_shared<Answer>();
    // Detached: a probe stuck in the sound server must not hold anyone; it keeps only the
    // shared answer alive, which nobody reads once the wait is over.
    std::thread([answer, probe = probe_] {
        // Every problem reads as false; nothing may leave a thread nobody joins.
        bool ok = false;
        try {
            ok = probe();
        } catch (const std::exception& e) {
            Log::error(std::string("sound check: the probe failed: ") + e.what());
        } catch (...) {
            Log::error("sound check: the probe failed");
        }
        std::lock_guard lock(answer->lock);
        answer->probed = ok;
        answer->changed.notify_all();
    }).detach();

    QPointer<QObject> receiver(context);
    // A null `receiver` later could mean a destroyed context or one never given; this flag keeps
    // the second case answered.
    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(&guard_);
    std::thread([this, guard, answer, receiver, hadContext, done = std::move(done)]() mutable {
        bool ok = false;
        {
            std::unique_lock lock(answer->lock);
            // The predicate covers a probe that finished before the wait began, and wake-ups
            // without an answer.
            answer->changed.wait_for(
                lock, std::chrono::microseconds(static_cast<long long>(waitSeconds * 1e6)),
                [&] { return answer->probed.has_value(); });
            ok = answer->probed.value_or(false);
            if (answer->done)
                return;
            answer->done = true;
        }
        // Posted without the caller's context so that the result is cached even when that context
        // is gone; only the callback is then skipped. `this` is used only after `guard` shows that
        // the check still exists.
        Dispatch::main(nullptr, [this, guard, ok, receiver, hadContext, done = std::move(done)] {
            if (!guard)
                return;
            finish(ok);
            if (!hadContext || receiver)
                done(ok);
        });
    }).detach();
}

void SoundCheck::finish(bool ok)
{
    cached_ = Cached{clock_.now(), ok};
    if (!ok)
        Log::error("sound check: this computer's sound output does not answer; videos play "
                   "without sound");
}

bool SoundCheck::pulseAudioProbe()
{
    const auto started = std::chrono::steady_clock::now();
    PulsePlayback::Format format;
    format.rate = 44100;
    format.channels = 1;
    format.sample = PulsePlayback::Sample::s16;
    std::string error;
    // 20 ms at 44100 Hz mono s16 is 882 frames, 1764 bytes, so the 2048 bytes written below more
    // than fill the requested buffer.
    auto playback = PulsePlayback::open(format, "sound check", PulsePlayback::Volume::muted, 0.02,
                                        PulsePlayback::Start::atOnce, probeSeconds, &error);
    if (!playback) {
        Log::debug("sound check: no playback stream: " + error);
        return false;
    }
    Log::debugLazy([&] {
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return "sound check: stream open after " + std::to_string(static_cast<int>(took * 1000)) +
               " ms";
    });
    const std::vector<char> silence(2048, 0);
    if (!playback->write(silence.data(), silence.size()))
        return false;
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Opening and confirming draw on the same 0.9 s: if 0.3 s are spent, 0.6 s remain here. The
    // budget is shorter than `waitSeconds`, which leaves the probe room to report before the
    // waiter gives up.
    const bool played = spent < probeSeconds && playback->confirmPlaying(probeSeconds - spent);
    Log::debugLazy([&] {
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return std::string("sound check: silent buffer ") + (played ? "played" : "not played") +
               " after " + std::to_string(static_cast<int>(took * 1000)) + " ms";
    });
    return played;
}

} // namespace zevrin
