#pragma once
// One record stream on the sound server: the microphone (a source) or the system sound (the
// default sink's monitor), with its own connection and threaded main loop, delivering 48 kHz
// stereo float PCM stamped on the monotonic clock (SystemClock's seconds) with the stream's
// latency taken off, so the samples line up with the screen frames captured at the same moment.
//
// `onSamples` runs on the stream's own thread (the main loop's); it must not block for long and
// must not call back into this object. The stream never starts a sound server of its own; a
// server that does not answer within `connectSeconds` makes `open` fail with its reason.
// Destroying the object stops the stream and joins its thread; after that no call comes.

#include "Platform/Media/MediaSample.h"

#include <functional>
#include <memory>
#include <string>

namespace zevrin {

class PulseCapture
{
public:
    enum class Source {
        microphone, // `device` names a source; empty = the server's default source
        systemSound // the monitor of the default sink (`device` ignored)
    };
    // One run of frames; the sample's time is when its first frame was heard.
    using OnSamples = std::function<void(const MediaSample& audio)>;
    // Told on the stream's thread, once, when the stream fails or its device goes away.
    using OnFailed = std::function<void(const std::string& reason)>;

    static std::unique_ptr<PulseCapture> open(Source source, const std::string& device,
                                              OnSamples onSamples, OnFailed onFailed,
                                              double connectSeconds, std::string* error);
    virtual ~PulseCapture() = default;
};

} // namespace zevrin
