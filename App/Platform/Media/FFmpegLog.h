#pragma once
// FFmpeg writes its own diagnostics to stderr by default. `routeFFmpegLog` sends them into our
// `Log` instead: panics, fatal errors and errors as errors, warnings and informational lines as
// debug traces (only when tracing is on), FFmpeg's verbose and debug chatter nowhere. Lines are
// prefixed "ffmpeg: " and the component that wrote them. FFmpeg emits a line in pieces, from any
// of its threads, so pieces are joined per thread until the newline.

namespace zevrin {

// Installs the route once per process; later calls do nothing. Every entry point of the media
// layer calls it, so callers never need to.
void routeFFmpegLog();

namespace FFmpegLogLevel {
enum class Target { error, debug, none };
// Where an FFmpeg log level (AV_LOG_*) goes.
Target targetFor(int ffmpegLevel);
} // namespace FFmpegLogLevel

} // namespace zevrin
