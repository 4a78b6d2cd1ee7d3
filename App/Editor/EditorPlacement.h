#pragma once
// Puts the editor's children where `EditorLayout` says, and keeps what the layout depends on:
// the timeline's extra height (the split bar's drag, kept per user), the timeline's zoom and
// scroll (its controls, keys, wheel and pinch, and every view that shows the view's time
// window), and the editor's own full-screen layout, which hides everything but the
// picture and its control row and brings back afterwards exactly what was shown before.
//
// The geometry itself is `EditorLayout`'s, checked without a window; this object only feeds it
// the sizes of the views that size themselves and places the views at the frames it answers.
//
// Main thread only.

#include "Core/Edit/TimeWindow.h"
#include "Editor/EditorLayout.h"

#include <QPointF>

#include <map>
#include <optional>

class QNativeGestureEvent;
class QString;
class QWheelEvent;
class QWidget;

namespace zevrin {

struct EditorChrome;
class TrimView;

class EditorPlacement
{
public:
    // Takes the stored timeline height from the view's settings.
    EditorPlacement(TrimView& view, EditorChrome& ui);
    EditorPlacement(const EditorPlacement&) = delete;
    EditorPlacement& operator=(const EditorPlacement&) = delete;

    // Connects the timeline's zoom slider and buttons, its scroller and the split bar.
    void wire();
    // The span rows shown: a row with spans, and the caption row while captions are being made.
    EditorLayout::Rows rows() const;
    double timelineExtra() const { return timelineExtra_; }
    void relayout();
    void layoutInspector(double y);
    void hideChrome();
    // `save` keeps the height for the next editors (not without a file).
    void setTimelineExtra(double extra, bool save);
    // Around `around`, else around the playhead when it is in view, else the window's middle.
    void setTimelineZoom(double zoom, std::optional<double> around);
    // Shows `window` on the ruler, the rows, the scroller and the zoom controls when it differs
    // from the view's; `timeWindowChanged` shows the view's own again.
    void setTimeWindow(const TimeWindow& window);
    void timeWindowChanged();
    // The Ctrl keys of the timeline (+ = zoom in, - out, 0 the whole); false for any other, and
    // while a save is written.
    bool zoomKey(const QString& characters);
    // Over the timeline the wheel pans a zoomed timeline and zooms with Ctrl or Alt, and a pinch
    // zooms around the time under it; false when the event is not the timeline's.
    bool wheel(QWheelEvent* event);
    bool pinch(const QNativeGestureEvent* gesture);
    void toggleFullScreen();

private:
    double extraNow() const;
    bool overTimeline(QPointF at) const;
    // The time under `x` on the ruler.
    double timeAt(double x) const;

    TrimView& view_;
    EditorChrome& ui_;
    double timelineExtra_ = 0;
    // The extra in effect when a split-bar drag began.
    double dragExtra_ = 0;
    // Which views were hidden when full screen began.
    std::map<QWidget*, bool> hiddenBefore_;
};

} // namespace zevrin
