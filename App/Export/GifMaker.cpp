/*
 * Samples a movie's frames at a steady rate and writes them as a GIF through an atomic file.
 * Decoded frames pass through the sampling test and the scaler into `GifFrames`, which holds each
 * one back until the next frame's time settles its delay. The writer sends its bytes to the file,
 * and the file is committed only after the writer has finished. Errors from decoding and writing
 * are turned into `Failure`, while a cancel passes through as `MediaCancelled`.
 */
#include "Export/GifMaker.h"

#include "Export/TrimFrames.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/Media/GifWriter.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/TrackDecoder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

namespace zevrin::GifMaker {

namespace {

void checkCancel(const std::atomic<bool>* cancel)
{
    if (cancel && cancel->load())
        throw MediaCancelled();
}

// A GIF frame: the picture waiting for its delay, and what is known of the ones before it.
class GifFrames
{
public:
    GifFrames(GifWriter& writer, double step) : writer_(writer), step_(step) {}

    // The time `t` of the new frame is the end of the waiting one, so each call writes the
    // previous frame and keeps this one.
    void push(QImage frame, double t)
    {
        if (!waiting_.isNull())
            add(t);
        waiting_ = std::move(frame);
    }
    // The last frame lasts until the movie's end, and at least one step.
    void finish(double duration)
    {
        // The second bound covers a duration at or before the last frame: with 195 hundredths
        // written and a step of 1/12 s, it ends at about 2.03 s, a delay of 8.
        if (!waiting_.isNull())
            add(std::max(duration, total_ / 100.0 + step_));
    }
    int added() const { return added_; }

private:
    void add(double end)
    {
        const int delay = delayHundredths(end, total_);
        writer_.add(waiting_, delay);
        total_ += delay;
        ++added_;
        waiting_ = QImage();
    }

    GifWriter& writer_;
    double step_;
    QImage waiting_;
    int total_ = 0;
    int added_ = 0;
};

} // namespace

const char* englishText(FailureCase c)
{
    switch (c) {
    case Failure::Case::read:
        return "The video couldn't be read.";
    case Failure::Case::write:
        return "The GIF couldn't be written.";
    }
    return "";
}

// At 12 frames per second the ends 0.083, 0.167 and 0.25 s round to 8, 17 and 25, giving delays of
// 8, 9 and 8 that add up exactly.
int delayHundredths(double endSeconds, int totalHundredths)
{
    const double target = std::round(endSeconds * 100);
    const double delay = target - totalHundredths;
    // NaN fails the comparison too and gets the minimum of 2.
    if (!(delay >= 3))
        return 2;
    // A GIF stores the delay in 16 bits, hence the cap.
    return static_cast<int>(std::min(delay, 65535.0));
}

void make(const QString& source, const QString& destination, int width, int height, int fps,
          const Progress& progress, const std::atomic<bool>* cancel)
{
    checkCancel(cancel);
    // A size no GIF can hold, or more pixels than any movie we decode, is refused before a
    // single frame is allocated.
    if (width < 1 || height < 1 || width > GifWriter::maxSide || height > GifWriter::maxSide ||
        static_cast<std::int64_t>(width) * height > TrackDecoder::maxPixels || fps < 1)
        throw Failure(Failure::Case::write);

    const MediaProbe::Result probe = MediaProbe::read(source);
    checkCancel(cancel);
    if (!probe.info)
        throw Failure(Failure::Case::read);
    const MediaTrack* video = probe.info->firstVideo();
    const double duration = probe.info->duration;
    if (!video || !(duration > 0))
        throw Failure(Failure::Case::read);

    std::unique_ptr<TrackDecoder> decoder;
    try {
        decoder = std::make_unique<TrackDecoder>(source, video->streamIndex, cancel);
    } catch (const MediaCancelled&) {
        // Caught ahead of `MediaError` so that a cancel is not reported as a read failure.
        throw;
    } catch (const MediaError&) {
        throw Failure(Failure::Case::read);
    }

    std::optional<AtomicFile> file;
    std::optional<GifWriter> writer;
    try {
        file.emplace(destination.toStdString(), Replace::allowed);
        // The writer's output function refers to `file`, which is declared first and so is
        // destroyed after the writer.
        writer.emplace(
            width, height,
            [&file](const std::uint8_t* bytes, std::size_t count) {
                file->write(std::string_view(reinterpret_cast<const char*>(bytes), count));
            },
            GifWriter::Options{});
    } catch (const std::system_error&) {
        throw Failure(Failure::Case::write);
    } catch (const GifWriteError&) {
        throw Failure(Failure::Case::write);
    }

    const double step = 1.0 / fps;
    double next = 0;
    GifFrames frames(*writer, step);
    const QSize size(width, height);
    try {
        for (;;) {
            checkCancel(cancel);
            const AVFrame* frame = decoder->next();
            if (!frame)
                break;
            const double t = decoder->secondsOf(frame);
            // The small tolerance keeps a frame whose time falls just short of its step through
            // rounding.
            if (!(next <= t + 0.0001))
                continue;
            next += step;
            // Skips the steps a gap in the movie ran over: with a step of 0.1, `next` at 0.2 and a
            // frame at 0.57, `next` moves on to 0.6, and one frame stands for the gap.
            while (t >= next)
                next += step;
            const QImage picture =
                TrimFrames::scaled(decoder->image(frame, QSize(), video->rotationDegrees), size);
            // `next` has already moved on, so a picture dropped here is not replaced within its
            // step; the waiting frame is shown for longer instead.
            if (picture.isNull() || picture.size() != size)
                continue;
            frames.push(picture, t);
            if (progress)
                progress(std::min(t / duration, 1.0));
        }
        frames.finish(duration);
        checkCancel(cancel);
        if (frames.added() == 0)
            throw Failure(Failure::Case::write);
        // The order matters: `finish` may still write through the file, the writer is then let go,
        // and the last cancel check comes before the commit replaces the destination.
        writer->finish();
        writer.reset();
        checkCancel(cancel);
        file->commit();
    } catch (const MediaCancelled&) {
        throw;
    } catch (const MediaError&) {
        throw Failure(Failure::Case::read);
    } catch (const GifWriteError&) {
        throw Failure(Failure::Case::write);
    } catch (const std::system_error&) {
        throw Failure(Failure::Case::write);
    }
}

} // namespace zevrin::GifMaker
