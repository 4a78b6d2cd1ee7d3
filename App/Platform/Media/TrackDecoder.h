#pragma once
// Reads and decodes one track of a movie file: the building block of the probe, the frame
// grabber and the preview player, each of which owns its decoders on its own thread.
//
// Files are outside input. Every file is opened through the "file" protocol only and with a
// short list of container demuxers (no playlists, no concat, nothing that opens other files or
// the network); reads are bounded (a track that yields no frame within a fixed number of packets
// is damaged) and can be interrupted through the cancel flag. Failures throw `MediaReadError`
// whose text can be shown to the user.
//
// Not thread-safe: one thread at a time.

#include "Platform/Media/FFmpegError.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVStream;

namespace zevrin {

// A file that cannot be read; the text says why in words for the user.
class MediaReadError : public MediaError
{
public:
    using MediaError::MediaError;
};

class TrackDecoder
{
public:
    // The demuxers a movie, recording or music file may be read with.
    static const char* const allowedFormats;

    // Opens `path` and the decoder of stream `streamIndex` (-1: only the container).
    TrackDecoder(const QString& path, int streamIndex, const std::atomic<bool>* cancel = nullptr);
    ~TrackDecoder();
    TrackDecoder(const TrackDecoder&) = delete;
    TrackDecoder& operator=(const TrackDecoder&) = delete;

    AVFormatContext* format() const;
    AVStream* stream() const;
    AVCodecContext* codec() const;

    // Positions the reader at the last key frame at or before `seconds`; the next frame comes
    // from there. Skips the seek when `seconds` lies ahead in the GOP being decoded.
    void seek(double seconds);
    // The next decoded frame (owned by the decoder, valid until the next call), or null at the
    // end of the track.
    AVFrame* next();
    // Presentation time of a frame in seconds.
    double secondsOf(const AVFrame* frame) const;
    // Seeks and decodes to the frame shown at some time in [seconds - toleranceBefore,
    // seconds + toleranceAfter]: with no tolerance the frame on screen at `seconds` (the last
    // one starting at or before it), with tolerance the first acceptable frame decoded, which
    // saves decoding up to the exact one. Before the first frame the first, after the last the
    // last. Null when the track has no frame at all. Valid until the next call.
    const AVFrame* frameAt(double seconds, double toleranceBefore, double toleranceAfter);
    // Drops frames that nothing else refers to (B-frames), for playback that falls behind.
    void setSkipNonReference(bool skip);

    // A video frame as an upright-able picture: converted to 32-bit RGB and scaled to fit
    // `maximum` (an empty size: stored size), then turned by `rotationDegrees` (clockwise).
    QImage image(const AVFrame* frame, QSize maximum, int rotationDegrees);

private:
    // next() without going back after a grab ended the input early.
    AVFrame* pull();
    // The decoder's next frame, without the frame a grab kept back.
    AVFrame* decode();
    // The track's end in seconds; 0 when the file does not say.
    double trackDuration() const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zevrin
