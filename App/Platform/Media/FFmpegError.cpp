/*
 * Formats an FFmpeg error code in a zeroed local buffer and returns a string copy, sharing nothing
 * between threads.
 */
#include "Platform/Media/FFmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

#include <array>

namespace zevrin {

std::string ffmpegErrorText(int code)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    if (av_strerror(code, text.data(), text.size()) < 0)
        return "error " + std::to_string(code);
    return text.data();
}

} // namespace zevrin
