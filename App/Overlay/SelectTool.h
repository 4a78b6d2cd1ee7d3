#pragma once
// Selection on the canvas: the strokes and texts picked by a click, a marquee (the band) or
// select-all, and their editing. A drag inside the selection moves it, a drag on one of its
// eight handles resizes it; the selection can be recoloured, given a new pen size or deleted.
// Every edit is one undo step in the overlay's history.
//
// The selection holds the canvas's own items (identity, not content). Moves and resizes are
// recomputed on every drag event from a snapshot taken at the press, so rounding never builds
// up over a long drag.
//
// Main thread only.

#include "Core/Geometry/RGBA.h"
#include "Overlay/CanvasTool.h"
#include "Overlay/DrawingItem.h"

#include <array>
#include <optional>
#include <vector>

namespace zevrin {

class SelectTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    // The selected items as they were at one moment: each stroke with a copy of its points,
    // each text with its origin and font size, in selection order.
    struct Snapshot
    {
        struct Stroke
        {
            InkStrokePtr item;
            std::vector<InkPoint> points;
        };
        struct Text
        {
            TextItemPtr item;
            Point origin;
            double fontSize = 0;
        };
        std::vector<Stroke> strokes;
        std::vector<Text> texts;
    };

    // The selection drag in progress.
    struct Drag
    {
        enum class Kind { move, resize, band };
        Kind kind = Kind::band;
        Point start;    // move, band: the press point
        Rect box;       // move, resize: the content box at the press
        int handle = 0; // resize: 0 to 7, clockwise from the top-left corner
    };

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    void draw(QPainter& painter, DrawingContext& context, const Rect& dirty) const override;
    void toolChanged() override;

    bool hasSelection() const { return !strokes_.empty() || !texts_.empty(); }
    const std::vector<InkStrokePtr>& selectedStrokes() const { return strokes_; }
    const std::vector<TextItemPtr>& selectedTexts() const { return texts_; }
    void select(std::vector<InkStrokePtr> strokes, std::vector<TextItemPtr> texts);
    void clearSelection();

    // The content box grown by a margin that clears the widest selected stroke; null with
    // nothing selected. The frame, the handles and the edit bar sit on it.
    Rect selectionBox() const;
    // The colour every selected item shares in all four components; none otherwise.
    std::optional<RGBA> selectionColor() const;
    std::optional<Rect> bandRect() const { return bandRect_; }
    const std::optional<Drag>& selectDrag() const { return selectDrag_; }
    // The eight 9 × 9 handle squares of a box, numbered as Drag::handle.
    static std::array<Rect, 8> handleRects(const Rect& box);

    // Selection editing, each one undo step.
    void recolorSelection(const RGBA& color);
    void resizeSelection(double size);
    void deleteSelection();

    void mouseDown(const CanvasPointerEvent& event);
    void mouseDragged(const CanvasPointerEvent& event);
    void mouseUp(const CanvasPointerEvent& event);
    // Ends a drag that lost its release (a command, a second press): a move or resize is
    // committed as on release; a band selects what it caught but changes no tool or mode.
    void finishDrag();
    // Starts moving the current selection from `at` (a grab picks an item and drags it).
    void startMove(Point at);

    // Puts the items of `target` where it had them, keeping whatever they moved since `source`
    // was taken: the undo and redo of a move or resize.
    void applyMove(const Snapshot& target, const Snapshot& source);

    void drawSelection(QPainter& painter) const;

private:
    Snapshot snapshot() const;
    Rect contentBox() const;
    Rect selectionDirty() const;
    void moveOrResize(const Snapshot& snap, const Rect& from, const Rect& to,
                      std::optional<int> handle);
    void endBand(bool byRelease);
    void postChanged() const;
    void postMoving() const;

    std::vector<InkStrokePtr> strokes_;
    std::vector<TextItemPtr> texts_;
    std::optional<Drag> selectDrag_;
    std::optional<Snapshot> selectBefore_;
    std::optional<Rect> bandRect_;
};

} // namespace zevrin
