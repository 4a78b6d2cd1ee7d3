#pragma once
// The pictures of an edited movie: one forward decoder over the source's video track picks the
// frame on screen at each output frame's source time, a few workers turn those frames into the
// edited pictures (through the caller's `Picture`, which must be safe to run on several threads
// at once) and convert them for the encoder, and the finished frames go to the writer's video
// input strictly in order.
//
// Two timings, both of whole frames only (no frame at either edge lasts a sliver):
// - `source`: every frame of a source span at its own time and with its own length, shifted so
//   that the frame starting nearest the span's start comes first, at 0, and ending at the frame
//   boundary nearest the span's end (the picture may move by up to half a frame against the
//   span; the last frame's length is handed to the writer, so give it no session end);
// - `constantRate`: `frameCount` frames, one every `frameDuration` seconds of the output, each
//   taken from the source time that the time map gives for it, the last one as long as the
//   others. The decoder runs forward, decoding what lies between, and seeks only over a cut
//   long enough to make a seek cheaper.
//
// Threads: `run` blocks on the caller's thread (the driver, which decodes and hands frames to
// the writer) and owns the workers, which it stops and joins before it returns or throws. The
// cancel flag is read before every frame. Throws MediaReadError (source), MediaError (writer),
// MediaCancelled.

#include "Core/Edit/TimeMap.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace zevrin {

class MediaWriterInput;

class EditVideo
{
public:
    // The edited picture of a source frame at source time `t`. The frame is lent: it may be
    // drawn on in place (its holder alone), and is not looked at again.
    using Picture = std::function<QImage(QImage& frame, double t)>;
    // The writer's video input for frames of this size, asked once before the first frame;
    // null stops the run (the writer says why).
    using Open = std::function<MediaWriterInput*(QSize size)>;
    // Output time reached, in seconds.
    using Progress = std::function<void(double seconds)>;

    struct Timing
    {
        enum class Kind { source, constantRate } kind = Kind::source;
        double src0 = 0;          // source: the span
        double src1 = 0;          //
        TimeMap map;              // constantRate: output time to source time
        double frameDuration = 0; // constantRate: seconds between frames
    };

    // A cut shorter than this is decoded through rather than sought over.
    static constexpr double seekGap = 1.0;

    EditVideo(QString path, int streamIndex, int rotationDegrees, int workers,
              const std::atomic<bool>* cancel);

    // The frames of a `constantRate` run over `length` seconds of output: the length in whole
    // frames, rounded to the nearest, at least one.
    static std::int64_t frameCount(double length, double frameDuration);

    // Workers for the cores this process may run on.
    static int defaultWorkers();

    // False when `open` gave no input (nothing was written).
    bool run(const Timing& timing, const Picture& picture, const Open& open,
             const Progress& progress) const;

private:
    QString path_;
    int streamIndex_;
    int rotation_;
    int workers_;
    const std::atomic<bool>* cancel_;
};

} // namespace zevrin
