#pragma once
// Whether the sound output answers at all, asked before the editor's preview plays a recording.
//
// A probe plays a short silent buffer through the sound server on a thread of its own and waits
// for the server to confirm the stream plays on its sink. It does not wait for the buffer to be
// heard: some sinks (a null sink, network sinks) keep a latency of seconds, and a server that
// answers is what the preview needs, since it falls back to the host clock on its own. The caller
// waits at most one second on a helper thread: a sound server that hangs in connect or in a request
// holds neither the main thread nor the waiter, and its probe thread finds nobody waiting when it
// finally returns. The answer is cached for 30 seconds so that opening several editors in a row
// costs one check; a false answer is cached too.
//
// Threads: `works`, the cache and the log line belong to the main thread. Each check runs its own
// probe thread; the waiting happens on a detached waiter thread, and `Answer` makes sure the
// caller is answered exactly once. Both are detached on purpose, not StoppableThreads: a probe
// stuck in the sound server must be left behind, never joined. A probe that throws reads as
// false.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace zevrin {

class Clock;

class SoundCheck
{
public:
    // Blocking: true when the silent buffer was played within `probeSeconds`.
    using Probe = std::function<bool()>;

    static constexpr double cacheSeconds = 30;
    static constexpr double waitSeconds = 1;
    static constexpr double probeSeconds = 0.9;

    // The application's check: the system clock and the PulseAudio probe.
    static SoundCheck& shared();

    SoundCheck(Clock& clock, Probe probe);

    // Answers `done(ok)` on the main thread, at once from the cache or after at most about one
    // second; never fails, every problem reads as false. Dropped when `context` dies first.
    void works(QObject* context, std::function<void(bool ok)> done);

    // Plays 1024 silent mono frames through the default sink of the sound server at volume 0.
    static bool pulseAudioProbe();

private:
    struct Cached
    {
        double at = 0;
        bool ok = false;
    };
    void finish(bool ok);

    // Late answers reach the check through this object, so that they are dropped when the
    // check is gone.
    QObject guard_;
    Clock& clock_;
    Probe probe_;
    std::optional<Cached> cached_; // main thread
};

} // namespace zevrin
