#pragma once
// The part every stream of ours on the sound server shares: a connection of its own on its own
// threaded main loop, the owners of the server's handles, and waits that always have a deadline.
//
// The server's callbacks run on the loop's thread with the loop's lock held; everything else
// that touches the context or a stream takes the lock (`Locked`) first. Waiting polls with the
// lock released, so a server that never answers costs at most the deadline. The connection never
// starts a sound server of its own. Only App/Platform/Audio includes this header, and the sound
// tests' own connection to the test server (tests/audio/PulseTestServer).
//
// A stream made on the connection must be released (under the lock) before the connection goes:
// the connection's destructor disconnects the context and stops the loop's thread.

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace zevrin::pulse {

struct StreamUnref
{
    void operator()(pa_stream* stream) const
    {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};
struct OperationUnref
{
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
using StreamPtr = std::unique_ptr<pa_stream, StreamUnref>;
using OperationPtr = std::unique_ptr<pa_operation, OperationUnref>;

using Steady = std::chrono::steady_clock;
Steady::time_point deadlineAfter(double seconds);

class Locked
{
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

class Connection
{
public:
    // A ready connection named `name`, or nothing with the server's reason in `error`.
    static std::unique_ptr<Connection> open(const char* name, Steady::time_point deadline,
                                            std::string* error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    pa_threaded_mainloop* loop() const { return loop_.get(); }
    pa_context* context() const { return context_.get(); }
    // The context's last error as the server's text.
    std::string lastError() const;

    // With the lock held: waits until `ready()` answers 1 (true) or -1 (false), or the deadline
    // passes (false).
    template <class Ready> bool waitUntil(Steady::time_point deadline, Ready&& ready)
    {
        while (true) {
            const int state = ready();
            if (state != 0)
                return state > 0;
            if (Steady::now() >= deadline)
                return false;
            pa_threaded_mainloop_unlock(loop_.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pa_threaded_mainloop_lock(loop_.get());
        }
    }
    // With the lock held: waits until the stream is ready (true), has failed or the deadline
    // passed (false).
    bool waitForStream(pa_stream* stream, Steady::time_point deadline);

private:
    struct LoopFree
    {
        void operator()(pa_threaded_mainloop* loop) const { pa_threaded_mainloop_free(loop); }
    };
    struct ContextUnref
    {
        void operator()(pa_context* context) const
        {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
    };
    Connection() = default;

    std::unique_ptr<pa_threaded_mainloop, LoopFree> loop_;
    std::unique_ptr<pa_context, ContextUnref> context_;
    bool started_ = false;
};

} // namespace zevrin::pulse
