#pragma once
// The pointer of a recording, sampled 60 times a second while it runs: where it is over the
// recorded area, which cursor picture it shows and where the webcam bubble sits. Each sample
// goes two ways: into the feeds the engine draws from (the latest pointer, the bubble's place)
// and, while the movie clock runs, into the pointer track and camera track the editor later
// redraws from the copy without the pointer. Both tracks are written as side files when the
// recording is saved.
//
// The pointer counts as inside while it is within 40 points of the area; beyond that the feed
// draws nothing and the track stores the sample with shape −1. The cursor picture is examined
// (scaled to the area's screen, encoded as PNG and compared with the known ones) only when its
// size or hot spot changed or half a second passed, never at every sample; each distinct
// picture is stored once, by its PNG bytes, so a picture seen again with another hot spot keeps
// the first one's hot spot.
//
// Positions are global points with the origin at the bottom-left of the primary screen
// (ScreenSpace); recorded positions are points from the area's top-left corner, y downwards.
//
// Main thread only; the feeds are the lock-guarded hand-over to the engine's queue. The static
// side-file functions touch only files and run on any thread.

#include "Core/Recording/CameraTrack.h"
#include "Core/Recording/PointerTrack.h"
#include "Platform/Runtime/Clock.h"
#include "Recorder/RecorderHooks.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zevrin {

class PointerRecorder final : public PointerRecorderHook
{
public:
    static constexpr double sampleSeconds = 1.0 / 60;
    static constexpr double outsideMargin = 40;
    static constexpr double recheckSeconds = 0.5;
    // Side copies older than this are deleted at launch.
    static constexpr double keepSeconds = 2'592'000;

    // The cursor as the system shows it: its picture in device pixels, and its size and hot
    // spot in points.
    struct Cursor
    {
        QImage image;
        double w = 0;
        double h = 0;
        double hotX = 0;
        double hotY = 0;
    };

    // Where the recorder reads the world; each left empty takes the real one.
    struct Sources
    {
        // The pointer in global bottom-left points.
        std::function<Point()> pointer;
        // The current cursor; nothing when the system gives none (the arrow is used then).
        std::function<std::optional<Cursor>()> cursor;
        // The backing scale of the first screen that meets the area, or nothing.
        std::function<std::optional<double>(Rect area)> scale;
        // The side-file folders (the user's by default).
        std::filesystem::path eventsFolder;
    };

    explicit PointerRecorder(Clock& clock, Sources sources = {});
    ~PointerRecorder() override;
    PointerRecorder(const PointerRecorder&) = delete;
    PointerRecorder& operator=(const PointerRecorder&) = delete;

    bool start(Rect area) override;
    void stop() override;
    void setBubble(Bubble bubble) override { bubble_ = std::move(bubble); }
    void setVideoTime(VideoTime videoTime) override;
    bool save(const QString& video) override;
    bool saveCamera(const QString& video) override;

    // One sample now; the timer calls it 60 times a second.
    void sample();
    bool isSampling() const { return timer_.isActive(); }
    const PointerTrack& track() const { return track_; }
    const CameraTrack& camTrack() const { return camTrack_; }

    // Deletes the movies ("*.mov", which covers "*.cam.mov") of `cleanFolder` last changed
    // more than 30 days before `now`; every failure is silent.
    static void tidy(const std::filesystem::path& cleanFolder, std::filesystem::file_time_type now);
    // The same over the user's "rec-clean" folder, now.
    static void tidy();

private:
    int shapeIndex(const Cursor& cursor);
    std::filesystem::path eventsFolder() const;

    Clock& clock_;
    Sources sources_;
    Bubble bubble_;
    CameraTrack camTrack_;
    Rect area_;
    VideoTime videoTime_;
    PointerTrack track_;
    QTimer timer_;
    std::string lastKey_;
    int lastShape_ = -1;
    double lastCheck_ = 0;
    // Parallel to the track's shapes: the picture of shape i, ready for the engine.
    std::vector<QImage> shapeImages_;
};

} // namespace zevrin
