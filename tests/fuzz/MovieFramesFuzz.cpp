// Decoding a movie the user opens: every track of a damaged file read frame by frame as the
// player does, and the video track's pictures grabbed at a few times as the film strip does.
// Each input is written to one temporary file first (the decoders read files by name). A run
// decodes at most `frameBudget` frames of each track by itself, so one input stays fast.
//
// The decoders pick their number of threads from the processors they see, and on a large
// machine starting and stopping nine threads for every track opened cost more than all the
// decoding of a small damaged file. The program sees two processors: each decoder still runs
// three threads, so the threaded pipeline's frame delays and drains are fuzzed as on a user's
// machine, at a third of the cost.
//
// Whatever the bytes, opening and decoding end in frames or in an error; every picture has the
// frame's size turned as the track says and no more pixels than the decoders allow, a picture
// asked to fit a box fits it, and a grab answers with a picture or with why not.

#include "FuzzFile.h"
#include "Platform/Media/FrameGrabber.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/TrackDecoder.h"

extern "C" {
#include <libavutil/cpu.h>
}

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace zevrin;
using zevrin::fuzz::require;

namespace {

constexpr int frameBudget = 8;
const QSize box(64, 48);

bool sideways(int rotationDegrees)
{
    return rotationDegrees == 90 || rotationDegrees == 270;
}

void checkPicture(TrackDecoder& decoder, const AVFrame* frame, const MediaTrack& track)
{
    const QImage stored = decoder.image(frame, QSize(), 0);
    if (stored.isNull())
        return;
    require(std::int64_t{stored.width()} * stored.height() <= TrackDecoder::maxPixels,
            "no picture is larger than the decoders allow");
    const QImage upright = decoder.image(frame, QSize(), track.rotationDegrees);
    require(upright.isNull() ||
                upright.size() ==
                    (sideways(track.rotationDegrees) ? stored.size().transposed() : stored.size()),
            "the upright picture is the frame turned");
    const QImage small = decoder.image(frame, box, track.rotationDegrees);
    require(small.isNull() || (small.width() <= box.width() && small.height() <= box.height()),
            "a picture asked to fit a box fits it");
}

void readTrack(const QString& path, const MediaTrack& track)
{
    std::unique_ptr<TrackDecoder> decoder;
    try {
        decoder = std::make_unique<TrackDecoder>(path, track.streamIndex);
        for (int i = 0; i < frameBudget; ++i) {
            const AVFrame* frame = decoder->next();
            if (!frame)
                break;
            require(std::isfinite(decoder->secondsOf(frame)), "a frame's time is a number");
            if (track.kind == TrackKind::video)
                checkPicture(*decoder, frame, track);
        }
    } catch (const MediaReadError&) {
        return;
    }
    if (track.kind != TrackKind::video)
        return;
    FrameGrabber::Options options;
    options.maximumSize = box;
    for (const double seconds : {track.start, track.start + track.duration / 2, track.end()}) {
        const FrameGrabber::Image grabbed = FrameGrabber::grab(*decoder, track, seconds, options);
        require(grabbed.image.isNull() != grabbed.error.isEmpty(), "either a picture or why not");
        require(grabbed.image.isNull() || (grabbed.image.width() <= box.width() &&
                                           grabbed.image.height() <= box.height()),
                "a grabbed picture fits the box asked for");
        require(std::isfinite(grabbed.actualTime), "a grab's time is a number");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString movie = zevrin::fuzz::fileHolding(data, size, QStringLiteral(".mov"));
    // Decoders as on a two-core machine: the threaded decode paths are still taken, without
    // setting up a thread context for every core of this one on each input.
    static const bool twoProcessors = (av_cpu_force_count(2), true);
    (void)twoProcessors;

    const MediaProbe::Result probed = MediaProbe::read(movie);
    if (!probed.info)
        return 0;
    for (const MediaTrack& track : probed.info->tracks)
        readTrack(movie, track);
    return 0;
}
