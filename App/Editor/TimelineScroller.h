#pragma once
// The thin scroller under the editor's timeline: a thumb on a capsule track showing which slice
// of the video the timeline shows. Dragging the thumb or clicking the track reports the start
// time asked for; the owner applies it to its time window and writes the result back into
// `shown`, which the scroller never changes itself.
//
// Main thread only.

#include "Core/Edit/TimeWindow.h"
#include "Foundation/Controls/BrandControls.h"

#include <functional>
#include <optional>

namespace zevrin {

class TimelineScroller : public BrandView
{
    Q_OBJECT
public:
    static constexpr double minThumbWidth = 28;

    explicit TimelineScroller(QWidget* parent = nullptr);

    TimeWindow shown;
    std::function<void(double)> onScroll;

    // The thumb in the scroller's coordinates; empty when the video has no duration.
    QRectF thumb() const;
    // The start time that puts the thumb's left edge at `left`, clamped to the video.
    double startFor(double left) const;

    bool isHovered() const { return hover_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void scroll(double left) const;

    // While dragging: from the thumb's left edge to the pointer, in points.
    std::optional<double> grab_;
    bool hover_ = false;
};

} // namespace zevrin
