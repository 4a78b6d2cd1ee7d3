#include "Platform/Audio/PulseCapture.h"

#include "Platform/Audio/PulseConnection.h"
#include "Platform/Runtime/Clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <span>

namespace zevrin {

namespace {

constexpr int kCaptureRate = 48000;
constexpr int kCaptureChannels = 2;
constexpr int kCaptureFrameBytes = kCaptureChannels * int(sizeof(float));
// How much the server gathers before handing a run over: short enough for the screen frames'
// pace, long enough not to wake the loop for every few samples.
constexpr double kFragmentSeconds = 0.02;
// A run whose measured time lies further than this after where the runs before it end starts a
// new time line (samples were lost to an overrun).
constexpr double kResyncSeconds = 0.04;

class PulseCaptureStream final : public PulseCapture
{
public:
    PulseCaptureStream(OnSamples onSamples, OnFailed onFailed)
        : onSamples_(std::move(onSamples)), onFailed_(std::move(onFailed))
    {
    }

    ~PulseCaptureStream() override
    {
        if (!connection_)
            return;
        // Disconnecting under the lock ends the callbacks; the connection then stops the loop.
        pulse::Locked lock(connection_->loop());
        failed_ = true;
        pa_context_set_state_callback(connection_->context(), nullptr, nullptr);
        if (stream_) {
            pa_stream_set_state_callback(stream_.get(), nullptr, nullptr);
            pa_stream_set_read_callback(stream_.get(), nullptr, nullptr);
        }
        stream_.reset();
    }

    bool start(PulseCapture::Source source, const std::string& device, double connectSeconds,
               std::string* error)
    {
        const auto deadline = pulse::deadlineAfter(connectSeconds);
        connection_ = pulse::Connection::open("Zevrin", deadline, error);
        if (!connection_)
            return false;
        auto fail = [error](const std::string& why) {
            if (error)
                *error = why;
            return false;
        };
        pulse::Locked lock(connection_->loop());
        pa_context* context = connection_->context();

        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_FLOAT32LE;
        spec.rate = kCaptureRate;
        spec.channels = kCaptureChannels;
        const bool system = source == PulseCapture::Source::systemSound;
        stream_.reset(
            pa_stream_new(context, system ? "system sound" : "microphone", &spec, nullptr));
        if (!stream_)
            return fail(connection_->lastError());
        pa_stream* stream = stream_.get();
        pa_stream_set_read_callback(stream, &PulseCaptureStream::readCallback, this);
        pa_context_set_state_callback(context, &PulseCaptureStream::contextStateCallback, this);

        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(kFragmentSeconds * 1e6), &spec));
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
            PA_STREAM_DONT_MOVE);
        // The monitor of whichever sink is the default when the stream starts; an empty name is
        // the server's default source.
        const char* name =
            system ? "@DEFAULT_MONITOR@" : (device.empty() ? nullptr : device.c_str());
        if (pa_stream_connect_record(stream, name, &attr, flags) < 0)
            return fail(connection_->lastError());
        if (!connection_->waitForStream(stream, deadline))
            return fail(pa_stream_get_state(stream) == PA_STREAM_FAILED ? connection_->lastError()
                                                                        : "no answer");
        // Only now: a failure while starting is `open`'s answer, not a report.
        pa_stream_set_state_callback(stream, &PulseCaptureStream::streamStateCallback, this);
        return true;
    }

private:
    // Every callback runs on the loop's thread with its lock held.
    static void readCallback(pa_stream* stream, std::size_t, void* self)
    {
        static_cast<PulseCaptureStream*>(self)->read(stream);
    }
    static void streamStateCallback(pa_stream* stream, void* self)
    {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        auto* capture = static_cast<PulseCaptureStream*>(self);
        if (state == PA_STREAM_FAILED)
            capture->fail("the sound stream failed: " + streamError(stream));
        else if (state == PA_STREAM_TERMINATED)
            capture->fail("the sound device went away");
    }
    // The server's last error, reached through the stream: `connection_` is set only after the
    // loop's thread has started, and the lock that orders the two lives in libpulse, out of
    // ThreadSanitizer's sight.
    static std::string streamError(pa_stream* stream)
    {
        return pa_strerror(pa_context_errno(pa_stream_get_context(stream)));
    }
    static void contextStateCallback(pa_context* context, void* self)
    {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            static_cast<PulseCaptureStream*>(self)->fail(
                "the sound server connection ended: " +
                std::string(pa_strerror(pa_context_errno(context))));
    }

    void fail(const std::string& reason)
    {
        if (failed_)
            return;
        failed_ = true;
        if (onFailed_)
            onFailed_(reason);
    }

    void read(pa_stream* stream)
    {
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0) {
                fail("the sound stream could not be read: " + streamError(stream));
                return;
            }
            if (bytes == 0)
                return;
            const double start = startOfRun(stream);
            const auto frames = static_cast<std::int64_t>(bytes / kCaptureFrameBytes);
            // A hole (no data) is silence the server did not keep; the time line still moves on.
            if (data && frames > 0 && !failed_) {
                const std::span<const float> values(static_cast<const float*>(data),
                                                    std::size_t(frames) * kCaptureChannels);
                if (onSamples_)
                    onSamples_(MediaSample::audio(
                        AudioPcm::fromFloat(values, kCaptureRate, kCaptureChannels), start));
            }
            nextStart_ = start + double(frames) / kCaptureRate;
            pa_stream_drop(stream);
        }
    }

    // When the first frame of the run now at the stream's read index was heard: now less the
    // record latency (what the source and the stream still hold before and including this run).
    // The server's figure is held to what can be true: the frames waiting to be read were all
    // heard before now, and apart from them at most a fragment on its way and the source's own
    // delay can be older. (A stream that started on an idle sink's monitor keeps that sink's
    // latency in its figure long after, which put its sound up to 0.7 s early against a stream
    // opened later.)
    // Runs follow on from the one before so that their times neither jitter nor overlap; the
    // measurement takes over again when it runs ahead (samples the server did not keep).
    double startOfRun(pa_stream* stream)
    {
        const double now = Clock::system().now();
        const double waiting =
            double(pa_stream_readable_size(stream)) / double(kCaptureRate * kCaptureFrameBytes);
        double most = waiting + kFragmentSeconds;
        if (const pa_timing_info* timing = pa_stream_get_timing_info(stream))
            most += double(timing->source_usec + timing->transport_usec) / 1e6;
        pa_usec_t latency = 0;
        int negative = 0;
        double held = waiting;
        if (pa_stream_get_latency(stream, &latency, &negative) == 0 && !negative)
            held = std::clamp(double(latency) / 1e6, waiting, most);
        const double measured = now - held;
        if (!nextStart_)
            return measured;
        // Only ever forwards: a run never overlaps the one before.
        if (measured - *nextStart_ > kResyncSeconds)
            return measured;
        return *nextStart_;
    }

    OnSamples onSamples_;
    OnFailed onFailed_;
    // Owner's thread only.
    std::unique_ptr<pulse::Connection> connection_;
    pulse::StreamPtr stream_;
    // Loop thread (under the loop's lock) only.
    std::optional<double> nextStart_;
    // Also set by the owner's thread as it closes, under the loop's lock; that lock lives in
    // libpulse out of ThreadSanitizer's sight, so the flag is atomic to show the order.
    std::atomic<bool> failed_{false};
};

} // namespace

std::unique_ptr<PulseCapture> PulseCapture::open(Source source, const std::string& device,
                                                 OnSamples onSamples, OnFailed onFailed,
                                                 double connectSeconds, std::string* error)
{
    auto capture = std::make_unique<PulseCaptureStream>(std::move(onSamples), std::move(onFailed));
    if (!capture->start(source, device, connectSeconds, error))
        return nullptr;
    return capture;
}

} // namespace zevrin
