/*
 * Opens a playback stream, feeds it bytes and reads its state and position back. `open` connects,
 * then creates the stream under the loop's lock and builds the object only once the stream is
 * ready, so the other methods use both without testing for null. Those that touch the stream hold
 * the lock for their whole body; of them only `confirmPlaying` waits for a reply, through a poll
 * that lets go of the lock between looks. Failures come back as null, false, zero or an empty
 * optional.
 */
#include "Platform/Audio/PulsePlayback.h"

#include "Platform/Audio/PulseConnection.h"

#include <algorithm>
#include <mutex>

namespace zevrin {

using pulse::Locked;
using pulse::OperationPtr;

namespace {

// The timing answer is set on the loop's thread while the asking thread waits under the loop's
// lock. That lock lives in libpulse, out of ThreadSanitizer's sight, and so does the hand-over of
// the answer's address, so the answer also passes under this lock. It is a static one: a lock
// allocated with the answer would itself look raced on its first use by the loop's thread.
std::mutex timingAnswerLock;

} // namespace

struct PulsePlayback::Impl
{
    std::unique_ptr<pulse::Connection> connection;
    pulse::StreamPtr stream;

    pa_threaded_mainloop* loop() const { return connection->loop(); }

    // The stream has to go while the lock is held and the connection still lives, so it is reset
    // here and not left to member destruction, which would run without the lock. The lock is
    // released at the end of this body, before the connection is destroyed. `connection` is null
    // when `open` could not connect.
    ~Impl()
    {
        if (!connection)
            return;
        Locked lock(connection->loop());
        stream.reset();
    }
};

PulsePlayback::PulsePlayback(std::unique_ptr<Impl> impl, Format format)
    : impl_(std::move(impl)), format_(format)
{
}

PulsePlayback::~PulsePlayback() = default;

std::unique_ptr<PulsePlayback> PulsePlayback::open(const Format& format, const std::string& name,
                                                   Volume volume, double bufferSeconds, Start start,
                                                   double connectSeconds, std::string* error)
{
    auto fail = [error](const std::string& why) -> std::unique_ptr<PulsePlayback> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (format.rate <= 0 || format.channels <= 0 ||
        format.channels > static_cast<int>(PA_CHANNELS_MAX))
        return fail("unsupported audio format");
    // Connecting and starting the stream share this one deadline, so a slow connect leaves less
    // time for the stream.
    const auto deadline = pulse::deadlineAfter(connectSeconds);
    auto impl = std::make_unique<Impl>();
    impl->connection = pulse::Connection::open("Zevrin", deadline, error);
    if (!impl->connection)
        return nullptr;
    Locked lock(impl->loop());
    pa_context* context = impl->connection->context();

    pa_sample_spec spec{};
    spec.format = format.sample == Sample::s16 ? PA_SAMPLE_S16LE : PA_SAMPLE_FLOAT32LE;
    spec.rate = static_cast<std::uint32_t>(format.rate);
    spec.channels = static_cast<std::uint8_t>(format.channels);
    impl->stream.reset(pa_stream_new(context, name.c_str(), &spec, nullptr));
    if (!impl->stream)
        return fail(pa_strerror(pa_context_errno(context)));

    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // At least 5 ms: 0.001 s asked at 48000 Hz stereo float becomes 5000 microseconds, 240 frames,
    // 1920 bytes. The fields set to -1 leave the choice to the server.
    attr.tlength = static_cast<std::uint32_t>(
        pa_usec_to_bytes(static_cast<pa_usec_t>(std::max(0.005, bufferSeconds) * 1e6), &spec));
    attr.prebuf = start == Start::atOnce ? 0 : static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    pa_cvolume muted;
    pa_cvolume_set(&muted, spec.channels, PA_VOLUME_MUTED);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(impl->stream.get(), nullptr, &attr, flags,
                                   volume == Volume::muted ? &muted : nullptr, nullptr) < 0)
        return fail(pa_strerror(pa_context_errno(context)));
    if (!impl->connection->waitForStream(impl->stream.get(), deadline))
        return fail("the playback stream did not start");
    return std::unique_ptr<PulsePlayback>(new PulsePlayback(std::move(impl), format));
}

std::size_t PulsePlayback::bytesPerSecond() const
{
    const std::size_t sampleBytes = format_.sample == Sample::s16 ? 2 : 4;
    return static_cast<std::size_t>(format_.rate) * static_cast<std::size_t>(format_.channels) *
           sampleBytes;
}

std::size_t PulsePlayback::writableBytes()
{
    Locked lock(impl_->loop());
    // libpulse reports an error as the largest size, which would read as endless room. Zero
    // therefore means a full buffer or a failed stream, and `healthy` tells them apart.
    const std::size_t size = pa_stream_writable_size(impl_->stream.get());
    return size == static_cast<std::size_t>(-1) ? 0 : size;
}

bool PulsePlayback::write(const void* data, std::size_t bytes)
{
    Locked lock(impl_->loop());
    // Without a free callback libpulse copies the bytes, so the caller may reuse `data` at once.
    // True means queued, not heard.
    return pa_stream_write(impl_->stream.get(), data, bytes, nullptr, 0, PA_SEEK_RELATIVE) == 0;
}

bool PulsePlayback::confirmPlaying(double timeoutSeconds)
{
    const auto deadline = pulse::deadlineAfter(timeoutSeconds);
    Locked lock(impl_->loop());
    pa_stream* stream = impl_->stream.get();
    OperationPtr trigger(pa_stream_trigger(stream, nullptr, nullptr));
    // 0 while pending, then 1 or -1, the form `waitUntil` reads. It must outlive the request,
    // since the callback writes through its bare address.
    auto updated = std::make_unique<int>(0);
    OperationPtr operation(pa_stream_update_timing_info(
        stream,
        [](pa_stream*, int success, void* flag) {
            const std::lock_guard hold(timingAnswerLock);
            *static_cast<int*>(flag) = success ? 1 : -1;
        },
        updated.get()));
    if (!operation)
        return false;
    int* flag = updated.get();
    const bool answered = impl_->connection->waitUntil(deadline, [flag] {
        const std::lock_guard hold(timingAnswerLock);
        return *flag;
    });
    // After a timeout the request may still be open. Cancelling it, with the lock held since the
    // last look, keeps a late callback from writing to `updated` once that is freed.
    if (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING)
        pa_operation_cancel(operation.get());
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    return answered && timing && pa_stream_get_state(stream) == PA_STREAM_READY &&
           pa_context_get_state(impl_->connection->context()) == PA_CONTEXT_READY;
}

void PulsePlayback::trigger()
{
    Locked lock(impl_->loop());
    // Releasing the operation drops only this handle; the request still runs, and its outcome is
    // not waited for.
    OperationPtr operation(pa_stream_trigger(impl_->stream.get(), nullptr, nullptr));
}

void PulsePlayback::setCorked(bool corked)
{
    Locked lock(impl_->loop());
    OperationPtr operation(pa_stream_cork(impl_->stream.get(), corked ? 1 : 0, nullptr, nullptr));
}

std::optional<double> PulsePlayback::playedSeconds()
{
    Locked lock(impl_->loop());
    pa_usec_t usec = 0;
    // Fails until timing has arrived, which is kept apart from a real position of 0 s.
    if (pa_stream_get_time(impl_->stream.get(), &usec) < 0)
        return std::nullopt;
    return static_cast<double>(usec) / 1e6;
}

bool PulsePlayback::healthy()
{
    Locked lock(impl_->loop());
    return pa_context_get_state(impl_->connection->context()) == PA_CONTEXT_READY &&
           pa_stream_get_state(impl_->stream.get()) == PA_STREAM_READY;
}

} // namespace zevrin
