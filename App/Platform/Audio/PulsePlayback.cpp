#include "Platform/Audio/PulsePlayback.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace zevrin {

namespace {

struct MainLoopFree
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
using MainLoopPtr = std::unique_ptr<pa_threaded_mainloop, MainLoopFree>;
using ContextPtr = std::unique_ptr<pa_context, ContextUnref>;
using StreamPtr = std::unique_ptr<pa_stream, StreamUnref>;
using OperationPtr = std::unique_ptr<pa_operation, OperationUnref>;

using Steady = std::chrono::steady_clock;

Steady::time_point deadlineAfter(double seconds)
{
    return Steady::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

} // namespace

struct PulsePlayback::Impl
{
    MainLoopPtr loop;
    ContextPtr context;
    StreamPtr stream;
    bool started = false;

    ~Impl()
    {
        if (!loop)
            return;
        if (started)
            pa_threaded_mainloop_lock(loop.get());
        stream.reset();
        context.reset();
        if (started) {
            pa_threaded_mainloop_unlock(loop.get());
            pa_threaded_mainloop_stop(loop.get());
        }
    }

    // The server's callbacks run on the loop's thread; waiting is done by polling with the lock
    // released, so that every wait has a deadline even when the server never answers.
    template <class Ready> bool waitUntil(Steady::time_point deadline, Ready&& ready)
    {
        while (true) {
            const int state = ready();
            if (state != 0)
                return state > 0;
            if (Steady::now() >= deadline)
                return false;
            pa_threaded_mainloop_unlock(loop.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pa_threaded_mainloop_lock(loop.get());
        }
    }

    class Locked
    {
    public:
        explicit Locked(pa_threaded_mainloop* l) : loop_(l) { pa_threaded_mainloop_lock(loop_); }
        ~Locked() { pa_threaded_mainloop_unlock(loop_); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };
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
    const auto deadline = deadlineAfter(connectSeconds);
    auto impl = std::make_unique<Impl>();
    impl->loop.reset(pa_threaded_mainloop_new());
    if (!impl->loop)
        return fail("no main loop");
    impl->context.reset(pa_context_new(pa_threaded_mainloop_get_api(impl->loop.get()), "Zevrin"));
    if (!impl->context)
        return fail("no context");
    if (pa_context_connect(impl->context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(pa_strerror(pa_context_errno(impl->context.get())));
    if (pa_threaded_mainloop_start(impl->loop.get()) < 0)
        return fail("main loop did not start");
    impl->started = true;

    Impl::Locked lock(impl->loop.get());
    pa_context* context = impl->context.get();
    const bool connected = impl->waitUntil(deadline, [context] {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            return 1;
        return PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
    });
    if (!connected)
        return fail(pa_context_get_state(context) == PA_CONTEXT_READY
                        ? "no answer"
                        : pa_strerror(pa_context_errno(context)));

    pa_sample_spec spec{};
    spec.format = format.sample == Sample::s16 ? PA_SAMPLE_S16LE : PA_SAMPLE_FLOAT32LE;
    spec.rate = static_cast<std::uint32_t>(format.rate);
    spec.channels = static_cast<std::uint8_t>(format.channels);
    impl->stream.reset(pa_stream_new(context, name.c_str(), &spec, nullptr));
    if (!impl->stream)
        return fail(pa_strerror(pa_context_errno(context)));

    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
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
    pa_stream* stream = impl->stream.get();
    const bool ready = impl->waitUntil(deadline, [stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return 1;
        return PA_STREAM_IS_GOOD(state) ? 0 : -1;
    });
    if (!ready)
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
    Impl::Locked lock(impl_->loop.get());
    const std::size_t size = pa_stream_writable_size(impl_->stream.get());
    return size == static_cast<std::size_t>(-1) ? 0 : size;
}

bool PulsePlayback::write(const void* data, std::size_t bytes)
{
    Impl::Locked lock(impl_->loop.get());
    return pa_stream_write(impl_->stream.get(), data, bytes, nullptr, 0, PA_SEEK_RELATIVE) == 0;
}

bool PulsePlayback::confirmPlaying(double timeoutSeconds)
{
    const auto deadline = deadlineAfter(timeoutSeconds);
    Impl::Locked lock(impl_->loop.get());
    pa_stream* stream = impl_->stream.get();
    OperationPtr trigger(pa_stream_trigger(stream, nullptr, nullptr));
    auto updated = std::make_unique<int>(0);
    OperationPtr operation(pa_stream_update_timing_info(
        stream,
        [](pa_stream*, int success, void* flag) { *static_cast<int*>(flag) = success ? 1 : -1; },
        updated.get()));
    if (!operation)
        return false;
    int* flag = updated.get();
    const bool answered = impl_->waitUntil(deadline, [flag] { return *flag; });
    if (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING)
        pa_operation_cancel(operation.get());
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    return answered && timing && pa_stream_get_state(stream) == PA_STREAM_READY &&
           pa_context_get_state(impl_->context.get()) == PA_CONTEXT_READY;
}

void PulsePlayback::trigger()
{
    Impl::Locked lock(impl_->loop.get());
    OperationPtr operation(pa_stream_trigger(impl_->stream.get(), nullptr, nullptr));
}

void PulsePlayback::setCorked(bool corked)
{
    Impl::Locked lock(impl_->loop.get());
    OperationPtr operation(pa_stream_cork(impl_->stream.get(), corked ? 1 : 0, nullptr, nullptr));
}

std::optional<double> PulsePlayback::playedSeconds()
{
    Impl::Locked lock(impl_->loop.get());
    pa_usec_t usec = 0;
    if (pa_stream_get_time(impl_->stream.get(), &usec) < 0)
        return std::nullopt;
    return static_cast<double>(usec) / 1e6;
}

bool PulsePlayback::healthy()
{
    Impl::Locked lock(impl_->loop.get());
    return pa_context_get_state(impl_->context.get()) == PA_CONTEXT_READY &&
           pa_stream_get_state(impl_->stream.get()) == PA_STREAM_READY;
}

} // namespace zevrin
