#pragma once
// One playback stream on the sound server, with its own connection and threaded main loop.
//
// Used by the sound check (a silent buffer, played and confirmed) and by the preview player (its
// audio output and master clock). `playedSeconds` is the server's latency-corrected playback
// position of this stream: how much of what was written has actually been heard, interpolated
// between the server's timing updates, and frozen while the stream is corked.
//
// Every call may block for at most the time it is given or a short round trip to the server,
// and a server that never answers makes `open` fail after `connectSeconds`. The connection never
// starts a sound server of its own. Safe from any one thread at a time.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace zevrin {

class PulsePlayback
{
public:
    enum class Sample { s16, float32 };
    struct Format
    {
        int rate = 48000;
        int channels = 2;
        Sample sample = Sample::float32;
    };
    enum class Volume { normal, muted };

    // Nothing (with the server's reason in `error`) when the server cannot be reached in time.
    enum class Start {
        whenBuffered, // once the whole buffer is filled, and again after running dry
        atOnce        // as soon as anything is written
    };
    // `bufferSeconds` is the server-side buffer the stream asks for.
    static std::unique_ptr<PulsePlayback> open(const Format& format, const std::string& name,
                                               Volume volume, double bufferSeconds, Start start,
                                               double connectSeconds, std::string* error);
    ~PulsePlayback();
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    const Format& format() const { return format_; }
    std::size_t bytesPerSecond() const;

    // How many bytes the server takes now without growing its buffer.
    std::size_t writableBytes();
    bool write(const void* data, std::size_t bytes);
    // Starts playback of what was written and asks the server for the stream's timing: true
    // when the server answers in time with the stream playing on its sink. This is as far as a
    // client can follow a buffer without waiting out the sink's latency, which some sinks (a
    // null sink) keep at seconds.
    bool confirmPlaying(double timeoutSeconds);
    // Plays what is buffered even when it is less than the buffer (the end of a sound).
    void trigger();
    void setCorked(bool corked);
    // Seconds of this stream heard so far; nothing before the server reported timing.
    std::optional<double> playedSeconds();
    // False once the connection or the stream failed.
    bool healthy();

private:
    struct Impl;
    explicit PulsePlayback(std::unique_ptr<Impl> impl, Format format);
    std::unique_ptr<Impl> impl_;
    Format format_;
};

} // namespace zevrin
