#pragma once
// What happens to every sample of a recording between `go` and the stop: which samples are
// written, how their times move across pauses, the pointer and bubble drawn into the main movie,
// the clean copy fed with exactly the frames the main movie took, and the webcam movie.
//
// Times. Capture times are seconds on the monotonic clock (screen frames, sound, camera frames
// all use it). The file time of a capture time is `timeline.fileTime` of it: the capture time
// less every pause that ended by then; nothing while paused. The first written video frame's
// file time is the movies' zero (`startedAt`); sound and camera frames older than it are dropped.
// Each writer input takes only strictly later times (`lastVideo`, `lastAudio`, `lastCam`).
//
// Nothing is written while `live` is false (before `go`, after a writer failure, after the
// stop); the latest complete frame is kept all the same, so `go` starts the movie with it.
//
// Lent frames (the real capture's pixels, valid only during the call) are converted for the
// encoders while they are there, and the last picture is then kept as those conversions, not as
// pixels. So is a lent frame before `go`: the countdown's last one is the movies' first frame,
// which `go` then only hands on, and the converter's pictures are in use before the first
// frames need them. A lent frame that is not written while paused is kept as a copy.
//
// Threads: every member runs on the engine's queue "net.zevrin.recorder", and every field
// belongs to it. The writers it is handed are owned by the engine, which sets them up before the
// first sample can be written and finishes them only after `finish` returned. The webcam writer
// is made here, on the first admitted camera frame, and handed back by `takeCamWriter`.

#include "Core/Recording/RecordingMath.h"
#include "Platform/Media/MediaSample.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/VideoFrameConverter.h"
#include "Recorder/CameraFeed.h"
#include "Recorder/FrameCompositor.h"
#include "Recorder/PointerFeed.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace zevrin {

class RecordingSamplePath
{
public:
    struct Writers
    {
        MediaWriter* main = nullptr;
        MediaWriterInput* video = nullptr;
        MediaWriterInput* system = nullptr;
        MediaWriterInput* mic = nullptr;
        MediaWriter* clean = nullptr;
        MediaWriterInput* cleanVideo = nullptr;
        // Present: draw the own pointer (and the bubble, with a camera) into the main movie.
        std::shared_ptr<PointerFeed> pointer;
        std::shared_ptr<CameraFeed> camera;
        // Present: write the webcam movie there.
        std::optional<std::filesystem::path> camTemp;
        Size areaPoints;
        // The movies' picture size: frames of exactly that size are converted once for both
        // movies.
        QSize videoSize;
    };

    // What the stop needs to know, taken on the queue.
    struct Snapshot
    {
        std::optional<double> startedAt;
        std::optional<double> lastVideo;
        // Where the movies end: the last frame's time plus its whole length, so that the last
        // frame lasts as long as any other and the movie ends on the capture's schedule.
        std::optional<double> endAt;
        bool wroteSystem = false;
        bool wroteMic = false;
        // The first failure of the main writer: its own text, or "writer".
        std::optional<QString> failed;
    };

    struct Counts
    {
        std::int64_t videoWritten = 0;
        // Frames the main movie's input had no room for.
        std::int64_t videoDropped = 0;
        // The same for the clean copy, of the frames the main movie took.
        std::int64_t cleanWritten = 0;
        std::int64_t cleanDropped = 0;
        std::int64_t camWritten = 0;
    };

    // Told once, on the queue, when the main writer failed while recording.
    using OnWriterFailed = std::function<void(const QString& text)>;

    explicit RecordingSamplePath(OnWriterFailed onWriterFailed);

    void setWriters(Writers writers);

    // Entries, each with a sample stamped on the monotonic clock. A screen frame without an
    // image asks for the last picture again at its time.
    void screenFrame(const MediaSample& frame, bool lent = false);
    void systemSound(const MediaSample& audio);
    void microphone(const MediaSample& audio);
    void cameraFrame(const MediaSample& frame);

    void go(double now);
    void pause(double at) { timeline_.pause(at); }
    void resume(double at) { timeline_.resume(at); }

    // The stop's snapshot: pads the video with the last picture so that it lasts until the end
    // of the sound, then stops writing and forgets the last picture.
    Snapshot finish();
    // Stops writing (the discard).
    void halt();
    // Stops writing but keeps the last picture (the capture stopped by itself).
    void stopWriting() { live_ = false; }
    // Looks whether the main writer failed, as a sample arriving would, and reports it once.
    void checkWriter() { note(); }
    std::unique_ptr<MediaWriter> takeCamWriter();
    Counts counts() const { return counts_; }
    bool isLive() const { return live_; }

private:
    // A frame as the two movies take it.
    struct Converted
    {
        std::shared_ptr<const YuvPicture> captured;
        std::shared_ptr<const YuvPicture> drawn;
    };

    void appendVideo(const MediaSample& frame, bool lent = false);
    void writeVideo(const MediaSample& frame, bool lent = false);
    bool hasLast() const { return !lastFrame_.isNull() || lastConverted_.has_value(); }
    // A still of the last picture at `at`: its pixels, or without an image when it is kept
    // converted.
    MediaSample stillOfLast(double at) const;
    // Keeps a copy of lent pixels as the last picture.
    void keepCopy(const QImage& lent);
    // Keeps lent pixels as the last picture converted for the movies, as a written frame would
    // be, pointer drawn in; false when they cannot be converted here.
    bool keepConverted(const QImage& lent);
    // The frame with the pointer and bubble drawn in; nothing without a pointer to draw.
    std::optional<ComposedFrame> drawn(const QImage& image, FrameCompositor::Extent extent) const;
    // The frame as both movies take it: as captured, and with `composed` converted in.
    std::optional<Converted> converted(const QImage& image,
                                       const std::optional<ComposedFrame>& composed);
    void forgetLast();
    bool appendAudio(const MediaSample& audio, MediaWriterInput* input,
                     std::optional<double>& last);
    void note();
    bool mainWriting() const;

    OnWriterFailed onWriterFailed_;
    Writers w_;
    std::optional<FrameCompositor> compositor_;
    VideoFrameConverter converter_{VideoFrameConverter::Method::directRows};
    RecordingMath::Timeline timeline_;
    bool live_ = false;
    QImage lastFrame_;
    // The last picture as the two movies took it, when its pixels were lent.
    std::optional<Converted> lastConverted_;
    std::optional<double> startedAt_;
    std::optional<double> lastVideo_;
    // The length of the last written frame: its own, or one tick of the 30 fps schedule.
    double lastVideoLength_ = MediaSample::stillSeconds;
    std::optional<double> audioEnd_;
    std::optional<double> lastSystem_;
    std::optional<double> lastMic_;
    std::optional<double> lastCam_;
    bool wroteSystem_ = false;
    bool wroteMic_ = false;
    std::optional<QString> failed_;
    std::unique_ptr<MediaWriter> camWriter_;
    MediaWriterInput* camIn_ = nullptr;
    Counts counts_;
};

} // namespace zevrin
