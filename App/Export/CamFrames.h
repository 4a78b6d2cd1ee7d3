#pragma once
// The webcam bubble of an edited recording: `CamFrames` reads the separately recorded webcam
// movie and answers which camera picture belongs to a source time, and `CamDraw` draws the bubble
// of one video onto a frame with it.
//
// The frames are asked for in time order almost always (playback, an export), so one running
// decoder reads forward instead of seeking for every frame. It starts again only when time goes
// back by more than a millisecond, jumps more than 2 seconds ahead of a movie not yet read to
// its end, or nothing is being read; a start begins 0.1 seconds before the time asked for, so
// that the frame on screen then is among those read. (A webcam movie shorter than the recording
// is common, a camera unplugged midway for one; the frames after its end keep its last frame
// without starting again for each of them.) At most one frame is held ahead of the time last asked
// for, and only a frame that is read is converted to a picture, once.
//
// Threads: `image` runs on the preview's or the export's compositing threads, `close` on the
// main thread. Every field below `lock_` is guarded by it, held for the whole request including
// the decoding; the movie's description is fixed at creation. The editor's preview has one reader
// and every save opens its own, so a save never waits for the preview.

#include "Core/Recording/CameraLook.h"
#include "Export/FrameRecipe.h"
#include "Platform/Media/MediaComposition.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <QImage>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zevrin {

class TrackDecoder;

class CamFrames
{
public:
    // A frame counts for a time when it starts at most this much after it.
    static constexpr double allowance = 0.001;
    // A request this far ahead of the current frame starts the reader again at the new time.
    static constexpr double jumpAhead = 2;
    // A start begins this much before the time asked for.
    static constexpr double leadIn = 0.1;

    // A reader of the probed webcam movie; nothing when it has no video track. No reading
    // starts until the first request.
    static std::shared_ptr<CamFrames> open(const MediaInfo& movie);
    ~CamFrames();
    CamFrames(const CamFrames&) = delete;
    CamFrames& operator=(const CamFrames&) = delete;

    // The newest frame that starts at most `allowance` after `t`; nothing before the first
    // frame, after `close`, or while the movie cannot be read. After the movie's end the last
    // frame stays the answer. Any thread.
    QImage image(double t) ZEVRIN_EXCLUDES(lock_);
    // Stops reading for good.
    void close() ZEVRIN_EXCLUDES(lock_);

    // Where the running reader started (-1 before the first start) and how many starts there
    // were; what the tests look at.
    double startedAt() const ZEVRIN_EXCLUDES(lock_);
    int starts() const ZEVRIN_EXCLUDES(lock_);

private:
    struct Frame
    {
        double t = 0;
        QImage image;
    };
    explicit CamFrames(MediaTrack track);
    void restart(double t) ZEVRIN_REQUIRES(lock_);
    // Reads forward until the frame ahead starts after `t`.
    void readUpTo(double t) ZEVRIN_REQUIRES(lock_);

    const MediaTrack track_;
    mutable Mutex lock_;
    std::unique_ptr<TrackDecoder> reader_ ZEVRIN_GUARDED_BY(lock_);
    std::optional<Frame> current_ ZEVRIN_GUARDED_BY(lock_);
    std::optional<Frame> next_ ZEVRIN_GUARDED_BY(lock_);
    double startedAt_ ZEVRIN_GUARDED_BY(lock_) = -1;
    int starts_ ZEVRIN_GUARDED_BY(lock_) = 0;
    // The reader has handed out the movie's last frame.
    bool atEnd_ ZEVRIN_GUARDED_BY(lock_) = false;
    bool closed_ ZEVRIN_GUARDED_BY(lock_) = false;
};

// The bubble of one video: where the look puts it, drawn with the recorder's bubble art. Copies
// share one reader, whose lock serialises the reads; everything else is fixed, so `draw` may run
// on several threads at once.
class CamDraw : public FrameLayer
{
public:
    CamDraw(std::shared_ptr<CamFrames> frames, std::optional<CameraTrack> track, CameraLook look,
            std::vector<std::pair<double, double>> hidden);

    // The frame with the bubble at source time `t`; the frame itself inside a hidden span (both
    // ends included), when the look has no rectangle or the camera has no picture then.
    QImage draw(QImage frame, double t) const override;

private:
    std::shared_ptr<CamFrames> frames_;
    std::optional<CameraTrack> track_;
    CameraLook look_;
    std::vector<std::pair<double, double>> hidden_;
};

} // namespace zevrin
