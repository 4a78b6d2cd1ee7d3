#include "audio/PulseTestServer.h"

#include "Platform/Audio/PulseConnection.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace zevrin {

namespace {

constexpr double kPulseTestAnswerSeconds = 5.0;
constexpr int kToneRate = 48000;
constexpr int kToneChannels = 2;

// What the two threads hand each other (answers, the tone's state) is guarded by this lock too.
// The loop's lock orders them already, but inside libpulse, where ThreadSanitizer does not look
// (see the suppressions). It is one lock for the whole program and made before any thread, as
// the checker also needs to see each handed object made before the other thread's first touch.
constinit std::mutex pulseTestHandOver;

// The server's answer to one request, given by its callback on the loop's thread.
template <class T> class PulseTestAnswer
{
public:
    explicit PulseTestAnswer(T nothing) : value_(std::move(nothing))
    {
        // Published: the loop's thread takes the lock before it gives the answer.
        std::lock_guard lock(pulseTestHandOver);
    }
    void give(T value)
    {
        std::lock_guard lock(pulseTestHandOver);
        value_ = std::move(value);
        done_ = true;
    }
    bool done() const
    {
        std::lock_guard lock(pulseTestHandOver);
        return done_;
    }
    T value() const
    {
        std::lock_guard lock(pulseTestHandOver);
        return value_;
    }

private:
    bool done_ = false;
    T value_;
};

// With the loop's lock held: waits until the server has answered `operation`. On a server that
// does not answer in time the operation is cancelled, so its callback cannot run later on an
// answer the caller no longer holds.
template <class T>
bool awaitPulseTestAnswer(pulse::Connection& connection, pa_operation* started,
                          const PulseTestAnswer<T>& answer)
{
    if (!started)
        return false;
    pulse::OperationPtr operation(started);
    pa_context* context = connection.context();
    const bool answered = connection.waitUntil(pulse::deadlineAfter(kPulseTestAnswerSeconds), [&] {
        if (answer.done())
            return 1;
        return PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ? 0 : -1;
    });
    if (!answered)
        pa_operation_cancel(operation.get());
    return answered;
}

} // namespace

std::unique_ptr<PulseTestServer> PulseTestServer::connect(std::string* error)
{
    auto connection = pulse::Connection::open("zevrin tests",
                                              pulse::deadlineAfter(kPulseTestAnswerSeconds), error);
    if (!connection)
        return nullptr;
    return std::unique_ptr<PulseTestServer>(new PulseTestServer(std::move(connection)));
}

PulseTestServer::PulseTestServer(std::unique_ptr<pulse::Connection> connection)
    : connection_(std::move(connection))
{
}

PulseTestServer::~PulseTestServer() = default;

std::optional<std::uint32_t> PulseTestServer::loadModule(const std::string& name,
                                                         const std::string& arguments)
{
    PulseTestAnswer<std::uint32_t> answer(PA_INVALID_INDEX);
    pulse::Locked lock(connection_->loop());
    pa_operation* operation = pa_context_load_module(
        connection_->context(), name.c_str(), arguments.c_str(),
        [](pa_context*, std::uint32_t index, void* data) {
            static_cast<PulseTestAnswer<std::uint32_t>*>(data)->give(index);
        },
        &answer);
    if (!awaitPulseTestAnswer(*connection_, operation, answer) ||
        answer.value() == PA_INVALID_INDEX)
        return std::nullopt;
    return answer.value();
}

bool PulseTestServer::unloadModule(std::uint32_t index)
{
    PulseTestAnswer<bool> answer(false);
    pulse::Locked lock(connection_->loop());
    pa_operation* operation = pa_context_unload_module(
        connection_->context(), index,
        [](pa_context*, int success, void* data) {
            static_cast<PulseTestAnswer<bool>*>(data)->give(success != 0);
        },
        &answer);
    return awaitPulseTestAnswer(*connection_, operation, answer) && answer.value();
}

std::string PulseTestServer::defaultSink()
{
    PulseTestAnswer<std::string> answer({});
    pulse::Locked lock(connection_->loop());
    pa_operation* operation = pa_context_get_server_info(
        connection_->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            static_cast<PulseTestAnswer<std::string>*>(data)->give(
                info && info->default_sink_name ? info->default_sink_name : "");
        },
        &answer);
    awaitPulseTestAnswer(*connection_, operation, answer);
    return answer.value();
}

// `stream` is touched under the loop's lock only. The tone's fields are written by the test's
// thread before the stream connects and then by the server's write requests on the loop's
// thread, under `pulseTestHandOver` as well.
struct PulseTestServer::Tone::Stream
{
    pulse::StreamPtr stream;
    double hz = 0;
    double amplitude = 0;
    std::int64_t framesLeft = 0;
    std::int64_t framesWritten = 0;

    static void writeRequested(pa_stream* to, std::size_t bytes, void* data)
    {
        auto* self = static_cast<Stream*>(data);
        std::lock_guard lock(pulseTestHandOver);
        const std::int64_t frames = std::min<std::int64_t>(
            self->framesLeft, std::int64_t(bytes / (sizeof(float) * kToneChannels)));
        if (frames <= 0)
            return;
        std::vector<float> samples(std::size_t(frames) * kToneChannels);
        for (std::int64_t i = 0; i < frames; ++i) {
            const double t = double(self->framesWritten + i) / kToneRate;
            const auto value =
                float(self->amplitude * std::sin(2 * std::numbers::pi * self->hz * t));
            for (int c = 0; c < kToneChannels; ++c)
                samples[std::size_t(i * kToneChannels + c)] = value;
        }
        pa_stream_write(to, samples.data(), samples.size() * sizeof(float), nullptr, 0,
                        PA_SEEK_RELATIVE);
        self->framesWritten += frames;
        self->framesLeft -= frames;
    }
};

std::unique_ptr<PulseTestServer::Tone> PulseTestServer::playTone(const std::string& sink, double hz,
                                                                 double seconds, double amplitude)
{
    std::unique_ptr<Tone> tone(new Tone(*connection_));
    {
        std::lock_guard toneLock(pulseTestHandOver);
        tone->stream_->hz = hz;
        tone->stream_->amplitude = amplitude;
        tone->stream_->framesLeft = std::int64_t(seconds * kToneRate);
    }
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kToneRate, kToneChannels};
    pulse::Locked lock(connection_->loop());
    tone->stream_->stream.reset(pa_stream_new(connection_->context(), "tone", &spec, nullptr));
    pa_stream* stream = tone->stream_->stream.get();
    if (!stream)
        return tone;
    pa_stream_set_write_callback(stream, &Tone::Stream::writeRequested, tone->stream_.get());
    if (pa_stream_connect_playback(stream, sink.c_str(), nullptr, PA_STREAM_NOFLAGS, nullptr,
                                   nullptr) < 0)
        tone->stream_->stream.reset();
    return tone;
}

PulseTestServer::Tone::Tone(pulse::Connection& connection)
    : connection_(connection), stream_(std::make_unique<Stream>())
{
}

PulseTestServer::Tone::~Tone()
{
    pulse::Locked lock(connection_.loop());
    if (pa_stream* stream = stream_->stream.get())
        pa_stream_set_write_callback(stream, nullptr, nullptr);
    stream_->stream.reset();
    // The last write request has let go of the tone before it is freed.
    std::lock_guard toneLock(pulseTestHandOver);
}

bool PulseTestServer::Tone::started()
{
    pulse::Locked lock(connection_.loop());
    pa_stream* stream = stream_->stream.get();
    return stream &&
           connection_.waitForStream(stream, pulse::deadlineAfter(kPulseTestAnswerSeconds));
}

} // namespace zevrin
