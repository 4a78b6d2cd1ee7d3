#include "audio/PulseTestServer.h"

#include "Platform/Audio/PulseConnection.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace zevrin {

namespace {

constexpr double kPulseTestAnswerSeconds = 5.0;
constexpr int kToneRate = 48000;
constexpr int kToneChannels = 2;

// With the lock held: waits until the server has answered `operation` (its callback set `done`).
// On a server that does not answer in time the operation is cancelled, so its callback cannot
// run later on an answer the caller no longer holds.
bool awaitPulseTestAnswer(pulse::Connection& connection, pa_operation* started, const bool& done)
{
    if (!started)
        return false;
    pulse::OperationPtr operation(started);
    pa_context* context = connection.context();
    const bool answered = connection.waitUntil(pulse::deadlineAfter(kPulseTestAnswerSeconds), [&] {
        if (done)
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
    struct Answer
    {
        bool done = false;
        std::uint32_t index = PA_INVALID_INDEX;
    } answer;
    pulse::Locked lock(connection_->loop());
    pa_operation* operation = pa_context_load_module(
        connection_->context(), name.c_str(), arguments.c_str(),
        [](pa_context*, std::uint32_t index, void* data) {
            auto* to = static_cast<Answer*>(data);
            to->index = index;
            to->done = true;
        },
        &answer);
    if (!awaitPulseTestAnswer(*connection_, operation, answer.done) ||
        answer.index == PA_INVALID_INDEX)
        return std::nullopt;
    return answer.index;
}

bool PulseTestServer::unloadModule(std::uint32_t index)
{
    struct Answer
    {
        bool done = false;
        bool succeeded = false;
    } answer;
    pulse::Locked lock(connection_->loop());
    pa_operation* operation = pa_context_unload_module(
        connection_->context(), index,
        [](pa_context*, int success, void* data) {
            auto* to = static_cast<Answer*>(data);
            to->succeeded = success != 0;
            to->done = true;
        },
        &answer);
    return awaitPulseTestAnswer(*connection_, operation, answer.done) && answer.succeeded;
}

std::string PulseTestServer::defaultSink()
{
    struct Answer
    {
        bool done = false;
        std::string sink;
    } answer;
    pulse::Locked lock(connection_->loop());
    pa_operation* operation = pa_context_get_server_info(
        connection_->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* to = static_cast<Answer*>(data);
            if (info && info->default_sink_name)
                to->sink = info->default_sink_name;
            to->done = true;
        },
        &answer);
    awaitPulseTestAnswer(*connection_, operation, answer.done);
    return answer.sink;
}

// Touched only under the loop's lock: by the server's write requests on the loop's thread, and
// by the test's thread while it opens and closes the stream.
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
    tone->stream_->hz = hz;
    tone->stream_->amplitude = amplitude;
    tone->stream_->framesLeft = std::int64_t(seconds * kToneRate);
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
}

bool PulseTestServer::Tone::started()
{
    pulse::Locked lock(connection_.loop());
    pa_stream* stream = stream_->stream.get();
    return stream &&
           connection_.waitForStream(stream, pulse::deadlineAfter(kPulseTestAnswerSeconds));
}

} // namespace zevrin
