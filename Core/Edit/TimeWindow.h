#pragma once
// The slice of a video that the timeline shows (timeline zoom and scroll), with the conversions
// between times and horizontal positions inside that slice. The shown span never gets shorter
// than the larger of duration / maxZoom and minLength, nor longer than the video.

namespace zevrin {

struct TimeWindow
{
    static constexpr double minLength = 1;
    static constexpr double maxZoom = 64;

    double duration = 0;
    double start = 0;
    double length = 0;

    TimeWindow() = default;
    // A negative duration or one that is not a number becomes 0; the whole video is shown.
    explicit TimeWindow(double videoDuration);

    friend bool operator==(const TimeWindow&, const TimeWindow&) = default;

    double end() const { return start + length; }
    double zoom() const { return length <= 0 ? 1 : duration / length; }
    // The largest zoom factor this video allows: 64 from 64 seconds on, the duration in seconds
    // between 1 and 64 seconds, 1 below a second.
    double videoMaxZoom() const;
    bool isWhole() const { return length >= duration - 0.000000001; }

    // Zooms to factor z, keeping the time `around` at its place on the timeline.
    void setZoom(double z, double around);
    void scrollBy(double delta);
    void scrollTo(double t);
    // Keeps the play head t in view while playing.
    void follow(double t);

    // Times outside the window map outside x0 … x0 + width.
    double x(double t, double x0, double width) const;
    double rawTime(double x, double x0, double width) const;
    double time(double x, double x0, double width) const;

private:
    double shortest() const;
    void clampStart();
};

} // namespace zevrin
