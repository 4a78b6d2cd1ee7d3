#pragma once
// The preview player's sound output on the sound server: its default sink, 32-bit float stereo
// at 48 kHz as `AudioSink` asks. Null when the server cannot be reached.

#include "Platform/Media/AudioSink.h"

#include <memory>

namespace zevrin {

std::unique_ptr<AudioSink> openPulseAudioSink();

} // namespace zevrin
