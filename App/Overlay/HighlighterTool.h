#pragma once
// The highlighter: wide translucent freehand strokes.
//
// The smart highlighter: a sweep over lines of text is handed over here instead of going onto
// the canvas. It waits in `pendingHighlights()`, drawn as it was drawn, while the screen around
// its lines is captured without any window of the application (so without ink) off the main
// thread; SmartHighlight then fits one band to each row of text it finds in the picture, and
// the bands replace the sweep as flat-ended highlighter strokes with one undo step (or a fade,
// with disappearing ink). Without a picture (no screen, an area off the display, a failed
// capture) the bands are fitted to the lines alone. The sweep itself never reaches the
// canvas's strokes or the undo history.
//
// Several sweeps may wait at once; each capture finishes its own. A sweep that is no longer
// waiting when its answer comes (the drawing was cleared) gets nothing. The answer comes on
// the main thread with the canvas as its context, so it never reaches a canvas that is gone.
//
// Main thread only.

#include "Core/Ink/SmartHighlight.h"
#include "Overlay/CanvasTool.h"
#include "Overlay/ScreenCapture.h"

#include <vector>

namespace zevrin {

class HighlighterTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    std::optional<BrushRing::Look> ringLook() const override;

    // A finished freehand highlighter stroke: handed to the smart highlighter when it covers
    // lines of text (the setting on, no board), else put on the canvas as drawn.
    void finishStroke(InkStrokePtr stroke);

    // Strokes waiting for the smart-highlighter hand-off, drawn under the texts.
    std::vector<InkStrokePtr>& pendingHighlights() { return pending_; }
    void drawPending(DrawingContext& context) const;

    // The hand-off: keeps the sweep waiting and captures the screen around its lines.
    void smartHighlight(const InkStrokePtr& stroke, const std::vector<SmartHighlight::Line>& lines);
    // Replaces a waiting sweep by one band stroke per band, as one undo step; nothing when the
    // sweep no longer waits.
    void finishHighlight(const InkStrokePtr& stroke,
                         const std::vector<SmartHighlight::Band>& bands);

    // The flat-ended highlighter stroke that paints one band in the sweep's colour.
    static InkStrokePtr bandStroke(const InkStroke& sweep, const SmartHighlight::Band& band);

    // Replaceable for tests.
    ScreenCapture::Function capture = ScreenCapture::capture;

private:
    std::vector<InkStrokePtr> pending_;
};

} // namespace zevrin
