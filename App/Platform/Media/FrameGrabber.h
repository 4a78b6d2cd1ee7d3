#pragma once
// Pictures of a video track at given times: the film strip's thumbnails and the editor's paused
// stills. Each grabber has its own decoder on its own thread, so it never waits for the player.
//
// Times are grabbed in the order asked; every picture is handed to the main thread as soon as it
// is made. `cancelAll` drops the pictures not yet handed over (a grab in the middle of decoding
// is interrupted). Destroying the grabber cancels and waits for its thread.
//
// Threads: the public members belong to the main thread; the decoder belongs to the queue.

#include "Platform/Media/MediaComposition.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace zevrin {

class SerialQueue;
class TrackDecoder;

// A grabber's decoder: opened at the first grab and kept. A failed open is kept as well (the
// file will not become readable), unless a cancel interrupted it: then the next grab opens
// again. One thread at a time (the grabber's queue).
class LazyTrackDecoder
{
public:
    LazyTrackDecoder(MediaTrack track, const std::atomic<bool>* cancel);
    ~LazyTrackDecoder();
    LazyTrackDecoder(const LazyTrackDecoder&) = delete;
    LazyTrackDecoder& operator=(const LazyTrackDecoder&) = delete;

    // The decoder, or null with the reason in `error`.
    TrackDecoder* get(QString& error);

private:
    MediaTrack track_;
    const std::atomic<bool>* cancel_;
    std::unique_ptr<TrackDecoder> decoder_;
    QString openError_;
};

class FrameGrabber
{
public:
    struct Options
    {
        // Zero both ways asks for the exact frame on screen at the time.
        double toleranceBefore = 0;
        double toleranceAfter = 0;
        // The upright picture is scaled down to fit; empty: the stored size.
        QSize maximumSize;
        bool appliesDisplayMatrix = true;
    };
    struct Image
    {
        double requestedTime = 0;
        double actualTime = 0;
        QImage image;  // null when the grab failed
        QString error; // why, when it failed
    };

    // Grabs from the composition's first video track; without one every grab fails.
    FrameGrabber(const MediaComposition& composition, Options options);
    ~FrameGrabber();
    FrameGrabber(const FrameGrabber&) = delete;
    FrameGrabber& operator=(const FrameGrabber&) = delete;

    // `each` runs on the main thread once per time (unless cancelled or `context` is gone),
    // then `finished` once.
    void generate(std::vector<double> times, QObject* context,
                  std::function<void(const Image&)> each, std::function<void()> finished = {});
    void cancelAll();

    // The blocking grab the queue runs, for callers already off the main thread.
    static Image grab(TrackDecoder& decoder, const MediaTrack& track, double seconds,
                      const Options& options);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace zevrin
