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
// Decoders are limited the same way: only the codecs the movie types we open use
// (`allowedCodecs`; no image codecs, whose tiny files can declare huge pictures), and no picture
// above `maxPixels`, also while the container is probed. A movie that declares a larger picture
// is refused before a frame is decoded, so a small hostile file costs neither seconds nor
// gigabytes.
//
// Not thread-safe: one thread at a time.

#include "Platform/Media/FFmpegError.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVStream;
struct AVDictionary;

namespace zevrin {

// A file that cannot be read; the text says why in words for the user.
class MediaReadError : public MediaError
{
public:
    using MediaError::MediaError;
};

// A read that the cancel flag interrupted: says nothing about the file.
class MediaCancelled : public MediaReadError
{
public:
    MediaCancelled() : MediaReadError("Cancelled.") {}
};

// Options for `avformat_find_stream_info` that hold its probing decoders to the same limits as
// ours: one dictionary per stream of `format`, freed with this object.
class ProbeOptions
{
public:
    explicit ProbeOptions(const AVFormatContext& format);
    ~ProbeOptions();
    ProbeOptions(const ProbeOptions&) = delete;
    ProbeOptions& operator=(const ProbeOptions&) = delete;
    AVDictionary** perStream() { return dictionaries_.empty() ? nullptr : dictionaries_.data(); }

private:
    std::vector<AVDictionary*> dictionaries_;
};

class TrackDecoder
{
public:
    // The demuxers a movie, recording or music file may be read with.
    static const char* const allowedFormats;
    // The decoders they may be decoded with (FFmpeg's decoder names).
    static const char* const allowedCodecs;
    // The largest picture decoded: an 8K screen, upright or sideways.
    static constexpr std::int64_t maxPixels = std::int64_t{7680} * 4320;

    // Whether a stream's codec may be decoded at all (in the list, with a picture not above the
    // limit).
    static bool decodable(const AVStream& stream);
    // Holds a decoder about to be opened to the limits above.
    static void limit(AVCodecContext& codec);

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
