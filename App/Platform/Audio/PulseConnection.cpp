/*
 * Connects to the PulseAudio server on a threaded main loop and waits for the connection, or a
 * stream on it, to become ready. Both waits give waitUntil() a test that answers 1 for ready, 0
 * for not yet and -1 for failed.
 */
#include "Platform/Audio/PulseConnection.h"

namespace zevrin::pulse {

// A point in time rather than a span, so that several waits in a row can share one limit.
Steady::time_point deadlineAfter(double seconds)
{
    return Steady::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

std::unique_ptr<Connection> Connection::open(const char* name, Steady::time_point deadline,
                                             std::string* error)
{
    auto fail = [error](const std::string& why) -> std::unique_ptr<Connection> {
        if (error)
            *error = why;
        return nullptr;
    };
    // Early returns destroy this half-built object; the destructor goes by loop_ and started_ to
    // see how far it got.
    std::unique_ptr<Connection> connection(new Connection);
    connection->loop_.reset(pa_threaded_mainloop_new());
    if (!connection->loop_)
        return fail("no main loop");
    connection->context_.reset(
        pa_context_new(pa_threaded_mainloop_get_api(connection->loop_.get()), name));
    if (!connection->context_)
        return fail("no context");
    pa_context* context = connection->context_.get();
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(connection->lastError());
    if (pa_threaded_mainloop_start(connection->loop_.get()) < 0)
        return fail("main loop did not start");
    connection->started_ = true;

    // Declared after `connection`, so a failed wait releases it first: the destructor stops the
    // loop, which would deadlock with the lock still held.
    Locked lock(connection->loop());
    const bool connected = connection->waitUntil(deadline, [context] {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            return 1;
        return PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
    });
    // A state that is still good means that the deadline passed.
    if (!connected)
        return fail(PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ? "no answer"
                                                                      : connection->lastError());
    return connection;
}

Connection::~Connection()
{
    if (!loop_)
        return;
    if (started_)
        pa_threaded_mainloop_lock(loop_.get());
    // The context uses the loop's API, so it goes first, under the lock while the thread runs.
    context_.reset();
    if (started_) {
        pa_threaded_mainloop_unlock(loop_.get());
        pa_threaded_mainloop_stop(loop_.get());
    }
}

std::string Connection::lastError() const
{
    return pa_strerror(pa_context_errno(context_.get()));
}

// Call with the loop's lock held. False means failure or a passed deadline; the stream's state
// tells which.
bool Connection::waitForStream(pa_stream* stream, Steady::time_point deadline)
{
    return waitUntil(deadline, [stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return 1;
        return PA_STREAM_IS_GOOD(state) ? 0 : -1;
    });
}

} // namespace zevrin::pulse
