/*
 * Receives FFmpeg's log calls, drops unwanted levels before any formatting, and gathers the
 * remaining pieces in thread-local state until a newline completes a line for Log. Because each
 * thread has its own buffer, level and prefix flag, the callback needs no lock.
 */
#include "Platform/Media/FFmpegLog.h"

#include "Platform/Runtime/Log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <array>
#include <cstdarg>
#include <mutex>
#include <string>

namespace zevrin {

namespace FFmpegLogLevel {
Target targetFor(int ffmpegLevel)
{
    if (ffmpegLevel <= AV_LOG_ERROR)
        return Target::error;
    if (ffmpegLevel <= AV_LOG_INFO)
        return Target::debug;
    return Target::none;
}
} // namespace FFmpegLogLevel

namespace {

void onFFmpegLog(void* component, int level, const char* format, va_list args)
{
    const auto target = FFmpegLogLevel::targetFor(level);
    if (target == FFmpegLogLevel::Target::none)
        return;
    if (target == FFmpegLogLevel::Target::debug && !Log::debugEnabled())
        return;

    // FFmpeg prints one line in several calls; keep the pieces per thread until the newline.
    thread_local std::string pending;
    thread_local int pendingLevel = AV_LOG_QUIET;
    // av_log_format_line2 reads and updates this flag between calls, so that only a piece that
    // starts a line gets the component prefix.
    thread_local int printPrefix = 1;

    std::array<char, 1024> piece{};
    av_log_format_line2(component, level, format, args, piece.data(), int(piece.size()),
                        &printPrefix);
    // Lower numbers are more severe, and a line takes its most severe piece's level: AV_LOG_INFO
    // (32) followed by AV_LOG_ERROR (16) is logged as an error.
    if (pending.empty())
        pendingLevel = level;
    else if (level < pendingLevel)
        pendingLevel = level;
    pending += piece.data();
    if (pending.empty() || pending.back() != '\n')
        return;
    pending.pop_back();
    std::string line = "ffmpeg: " + pending;
    pending.clear();
    if (FFmpegLogLevel::targetFor(pendingLevel) == FFmpegLogLevel::Target::error)
        Log::error(line);
    else
        Log::debug(line);
}

} // namespace

void routeFFmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Below info nothing is written anyway; sparing FFmpeg the formatting is cheaper.
        av_log_set_level(Log::debugEnabled() ? AV_LOG_INFO : AV_LOG_ERROR);
        av_log_set_callback(onFFmpegLog);
    });
}

} // namespace zevrin
