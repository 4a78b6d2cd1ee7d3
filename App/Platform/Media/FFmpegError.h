#pragma once
// FFmpeg's negative error codes as text, and the one exception the media layer throws for them.
// The texts are FFmpeg's own English; callers that show an error to the user translate their own
// message and keep this text for the log.

#include <stdexcept>
#include <string>

namespace zevrin {

// av_strerror's text for `code`, or "error N" when FFmpeg knows none.
std::string ffmpegErrorText(int code);

class MediaError : public std::runtime_error
{
public:
    // `what` says which step failed; `code`, when an FFmpeg code, is appended as text.
    explicit MediaError(const std::string& what) : std::runtime_error(what) {}
    MediaError(const std::string& what, int code)
        : std::runtime_error(what + ": " + ffmpegErrorText(code)), code_(code)
    {
    }
    // The FFmpeg error code, 0 when the error did not come from FFmpeg.
    int code() const { return code_; }

private:
    int code_ = 0;
};

// Throws MediaError(what, code) when `code` is negative; returns it otherwise.
inline int checkFFmpeg(int code, const char* what)
{
    if (code < 0)
        throw MediaError(what, code);
    return code;
}

} // namespace zevrin
