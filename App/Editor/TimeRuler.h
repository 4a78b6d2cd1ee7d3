#pragma once
// The thin strip at the top of the editor's timeline: ticks, half-step ticks and time labels for
// the visible slice of the video, and a small triangle at the bottom edge that points down at the
// playhead. Pressing or dragging on it scrubs.
//
// The playhead moves with every preview tick (up to 60 a second), so a playhead change marks only
// the two small areas under the old and the new triangle for repainting, and the labels outside
// the repainted area are skipped. Setting `range` or `shown` does not repaint: the owner asks.
//
// Main thread only.

#include "Core/Edit/TimeWindow.h"
#include "Core/Edit/TrimRange.h"
#include "Foundation/Controls/BrandControls.h"

#include <array>
#include <functional>

namespace zevrin {

class TimeRuler : public BrandView
{
    Q_OBJECT
public:
    static constexpr double minGap = 64;
    static constexpr std::array<double, 14> steps{0.5, 1,   2,   5,   10,  15,   30,
                                                  60,  120, 300, 600, 900, 1800, 3600};

    explicit TimeRuler(QWidget* parent = nullptr);

    // Only its duration (the whole video's length) is read.
    TrimRange range;
    TimeWindow shown;
    std::function<void(double)> onScrub;
    std::function<void()> onScrubEnd;

    double playhead() const { return playhead_; }
    // Marks the old and the new marker area for repainting, nothing when the time is unchanged.
    void setPlayhead(double seconds);

    // The tick spacing in seconds that keeps neighbouring ticks at least gapPoints apart (the
    // ruler asks with minGap).
    static double step(double duration, double width, double gapPoints);
    // The label of a tick: "m:ss", with a tenths digit ("m:ss.t") when the step is below 1 s.
    static QString label(double t, double step);

    double x(double t) const { return shown.x(t, 0, width()); }
    double time(double x) const { return shown.time(x, 0, width()); }
    // The area a playhead marker at time t covers.
    QRectF markerRect(double t) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void scrub(QMouseEvent* event);

    double playhead_ = 0;
};

} // namespace zevrin
