#pragma once
// The main row of the editor's timeline: twelve thumbnails of the video under the time ruler,
// the kept range framed by two trim handles with everything outside it dimmed, the clips shown
// by split lines, cut hatching and speed badges, the selected clip outlined and the playhead
// across it all. Dragging a handle trims, a press elsewhere selects a clip and scrubs, a right
// press asks for the clip menu. It changes no model: every gesture is reported and the owner
// applies it (clamping trims through its TrimRange).
//
// Thumbnails come from a FrameGrabber the strip owns; they arrive on the main thread in any
// order and fill the slot whose requested time they answer. Replacing or destroying the strip
// drops the grabber and with it every picture not yet delivered.
//
// Setting a property does not repaint; the owner asks. A playhead step marks only lineRect(old)
// and lineRect(new).
//
// Main thread only.

#include "Core/Edit/ClipList.h"
#include "Core/Edit/TimeWindow.h"
#include "Core/Edit/TrimRange.h"
#include "Foundation/Controls/BrandControls.h"

#include <QImage>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QMouseEvent;

namespace zevrin {

class FrameGrabber;
class MediaComposition;

class TrimStrip : public BrandView
{
    Q_OBJECT
public:
    static constexpr int thumbCount = 12;
    static constexpr double handleWidth = 14;
    static constexpr double grabSlop = 6;   // a handle is grabbed this far beside it
    static constexpr double cursorSlop = 4; // the resize cursor shows this far beside it

    // What the current mouse gesture holds; the handles carry the time between the handle and
    // the pointer at the press, so a handle grabbed off-centre does not jump.
    struct StartHandle
    {
        double offset = 0;
        friend bool operator==(const StartHandle&, const StartHandle&) = default;
    };
    struct EndHandle
    {
        double offset = 0;
        friend bool operator==(const EndHandle&, const EndHandle&) = default;
    };
    struct Scrub
    {
        friend bool operator==(const Scrub&, const Scrub&) = default;
    };
    using Grab = std::variant<StartHandle, EndHandle, Scrub>;

    explicit TrimStrip(QWidget* parent = nullptr);
    ~TrimStrip() override;

    TrimRange range;
    ClipList clips{0};
    std::optional<size_t> selectedClip;
    std::function<void(double)> onClick;
    std::function<void(QMouseEvent*, double)> onMenu;
    // False ignores presses and right-clicks; a drag already under way still ends normally.
    bool enabled = true;
    std::function<void(double, bool)> onStart; // time, done
    std::function<void(double, bool)> onEnd;
    std::function<void(double)> onScrub;
    std::function<void()> onScrubEnd;
    std::function<void()> onDragBegan;
    TimeWindow shown;

    double playhead() const { return playhead_; }
    void setPlayhead(double seconds);

    const std::optional<Grab>& grab() const { return grab_; }
    // The slots, null until their picture arrives.
    const std::vector<QImage>& thumbs() const { return thumbs_; }

    // The content rectangle everything is placed in: bounds less 14 at the sides, 6 above and
    // below.
    QRectF content() const;
    double x(double t) const;
    QRectF lineRect(double t) const;
    // The start and the end handle, outside the kept range.
    std::pair<QRectF, QRectF> handleRects() const;
    Qt::CursorShape cursorAt(QPointF p) const;

    // Starts the twelve thumbnails of the composition's video at (i + 0.5) × duration ÷ 12 on the
    // 1/600-second grid; set `range` first. A second call replaces the first.
    void loadThumbnails(const MediaComposition& composition);

    // A small label pill inside `r`, drawn only when `r` is wide enough for it plus 6 points.
    // Answers whether it was drawn.
    bool badge(QPainter& painter, const QString& text, const QRectF& r, bool centered) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double rawTime(double x) const;
    double clickTime(double x) const;
    double scrubTime(double x) const;
    void handleDrag(double pointerX, bool done);
    void drawThumbnails(QPainter& painter, const QRectF& dirty) const;
    void drawClips(QPainter& painter) const;
    void drawFrame(QPainter& painter) const;

    double playhead_ = 0;
    std::optional<Grab> grab_;
    std::vector<QImage> thumbs_;
    std::vector<double> thumbTimes_;
    std::unique_ptr<FrameGrabber> generator_;
};

} // namespace zevrin
