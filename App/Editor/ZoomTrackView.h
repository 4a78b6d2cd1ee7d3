#pragma once
// One row of the editor's timeline showing timed spans (zooms, blurs or captions) as labelled
// pills. The row lets the user select a span, move it, drag either edge, double-click empty space
// to add one, press or drag on empty space to scrub and right-click for a menu. It changes no
// model: every gesture is reported and the owner applies it (keeping spans apart, inside the
// video and at their minimum length is the owner's track's work).
//
// Setting a property does not repaint; the owner asks. A playhead step marks only the 6-point
// bands under the old and the new line.
//
// Main thread only.

#include "Core/Edit/TimeWindow.h"
#include "Core/Edit/TrimRange.h"
#include "Foundation/Controls/BrandControls.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QMouseEvent;

namespace zevrin {

class ZoomTrackView : public BrandView
{
    Q_OBJECT
public:
    struct Span
    {
        double start = 0;
        double end = 0;
        QString label;
        friend bool operator==(const Span&, const Span&) = default;
    };

    // The gesture in progress.
    struct Move
    {
        size_t index = 0;
        double offset = 0; // pointer time − span start at the press
        friend bool operator==(const Move&, const Move&) = default;
    };
    struct StartEdge
    {
        size_t index = 0;
        friend bool operator==(const StartEdge&, const StartEdge&) = default;
    };
    struct EndEdge
    {
        size_t index = 0;
        friend bool operator==(const EndEdge&, const EndEdge&) = default;
    };
    struct Scrub
    {
        friend bool operator==(const Scrub&, const Scrub&) = default;
    };
    using Grab = std::variant<Move, StartEdge, EndEdge, Scrub>;

    explicit ZoomTrackView(QWidget* parent = nullptr);

    std::vector<Span> spans;
    QString emptyHint;
    // Shortens a label too long for its pill with an ellipsis instead of leaving it out.
    bool truncates = false;
    std::function<void(QMouseEvent*)> onMenu;
    // 0 disables the row.
    double duration = 0;
    // Spans outside the kept range are drawn faded.
    TrimRange range;
    std::optional<size_t> selected;
    // False ignores presses and right-clicks; a gesture already under way still ends normally.
    bool enabled = true;
    std::function<void(std::optional<size_t>)> onSelect;
    std::function<void()> onBegin;
    std::function<void()> onFinish;
    std::function<void(size_t, double)> onMove;
    std::function<void(size_t, double)> onResizeStart;
    std::function<void(size_t, double)> onResizeEnd;
    std::function<void(double)> onAdd;
    std::function<void(double)> onScrub;
    std::function<void()> onScrubEnd;
    TimeWindow shown;

    double playhead() const { return playhead_; }
    // Marks lineRect(old) and lineRect(new) for repainting, nothing when the time is unchanged.
    void setPlayhead(double seconds);

    const std::optional<Grab>& grab() const { return grab_; }

    // The pill of a span, at least 6 points wide.
    QRectF rect(const Span& span) const;
    // The band the playhead line at time t covers.
    QRectF lineRect(double t) const;
    // The cursor the row shows at a point when no gesture is under way.
    Qt::CursorShape cursorAt(QPointF p) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double x(double t) const { return shown.x(t, 0, width()); }
    double time(double x) const { return shown.rawTime(x, 0, width()); }
    double clampedX(double t) const;
    void press(QMouseEvent* event, int clickCount);
    void drawSpan(QPainter& painter, size_t index, const QRectF& r) const;

    double playhead_ = 0;
    std::optional<Grab> grab_;
};

} // namespace zevrin
