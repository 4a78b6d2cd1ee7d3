#pragma once
// The test's own hand on the test desktop's sound server: load and unload a module, name the
// default sink, and play a steady tone into a sink. Everything runs in the test process on a
// connection of its own, never through a child program such as pactl or pacat: ThreadSanitizer
// cannot follow a fork from a process with threads, and a child's start-up is one more thing to
// wait for.
//
// All calls come from the test's thread; the tone's samples are written on the connection's
// loop thread, under the loop's lock, and nowhere else.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zevrin {

namespace pulse {
class Connection;
}

class PulseTestServer
{
public:
    // A connection to the server PULSE_SERVER (or the default) names, or nothing with the reason
    // in `error`.
    static std::unique_ptr<PulseTestServer> connect(std::string* error);
    ~PulseTestServer();
    PulseTestServer(const PulseTestServer&) = delete;
    PulseTestServer& operator=(const PulseTestServer&) = delete;

    // The new module's index, or nothing when the server refused it.
    std::optional<std::uint32_t> loadModule(const std::string& name, const std::string& arguments);
    bool unloadModule(std::uint32_t index);
    // Empty when the server did not answer.
    std::string defaultSink();

    // Float stereo at 48 kHz, a sine of `hz` at `amplitude` for `seconds`, then silence until
    // the tone goes (or the server drops the stream).
    class Tone;
    std::unique_ptr<Tone> playTone(const std::string& sink, double hz, double seconds,
                                   double amplitude = 0.4);

private:
    explicit PulseTestServer(std::unique_ptr<pulse::Connection> connection);
    std::unique_ptr<pulse::Connection> connection_;
};

class PulseTestServer::Tone
{
public:
    ~Tone();
    Tone(const Tone&) = delete;
    Tone& operator=(const Tone&) = delete;
    // Whether the server took the stream (waits for its answer, at most five seconds).
    bool started();

private:
    friend class PulseTestServer;
    struct Stream;
    explicit Tone(pulse::Connection& connection);
    pulse::Connection& connection_;
    std::unique_ptr<Stream> stream_;
};

} // namespace zevrin
