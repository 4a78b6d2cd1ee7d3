#pragma once
// The commands that change ink on behalf of the user and their undo steps: finished strokes,
// numbered steps and text moves recorded as they happen, erase swaps, clearing every display,
// and moving items between displays.
//
// Undo steps hold their items and the panel of their canvas strongly, so that undo and redo can
// bring ink back even after its display has gone, also when the display went away empty (the
// same panel then comes back with the display, showing that ink). A step whose canvas is no
// panel's does nothing once the canvas has gone.
//
// An item moved to another display keeps a record of its new canvas (its home), so undo and
// redo steps made on the old canvas reach it there. Records are keyed by the item's identity
// and pruned once the item is freed.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Core/Ink/InkStroke.h"
#include "Overlay/DrawingItem.h"

#include <QPointer>

#include <vector>

namespace zevrin {

class DisplayPanels;
class InkCanvasView;
class OverlayManager;
class UndoHistory;

class InkCommands
{
public:
    InkCommands(OverlayManager& overlay, UndoHistory& history, DisplayPanels& panels)
        : overlay_(overlay), history_(history), panels_(panels)
    {
    }
    InkCommands(const InkCommands&) = delete;
    InkCommands& operator=(const InkCommands&) = delete;

    // Finished strokes of a canvas: one undo step, or fading without one as disappearing ink.
    void didAdd(const std::vector<InkStrokePtr>& strokes, InkCanvasView* canvas);
    // A text or step put on a canvas.
    void didAddText(const TextItemPtr& item, InkCanvasView* canvas);
    // A text moved by hand from `from` to `to`.
    void didMove(const TextItemPtr& item, Point from, Point to, InkCanvasView* canvas);
    // The stroke list of a canvas changed from `before` to `after` (an erase).
    void didReplace(InkCanvasView* canvas, const std::vector<InkStrokePtr>& before,
                    const std::vector<InkStrokePtr>& after);

    // Empties every canvas, attached or detached, as one undo step; nothing when all are empty.
    void clear();
    // Empties a canvas: waiting highlights, fading, selection, strokes, texts.
    static void empty(InkCanvasView& canvas);

    // Moves a stroke or text to another display's canvas, keeping its place on the screen.
    void move(const DrawingItem& item, InkCanvasView* from, InkCanvasView* to);
    // The canvas that now holds an item moved to another display; none when it never moved.
    InkCanvasView* home(const DrawingItem& item) const;

private:
    struct Home
    {
        ItemIdentity item;
        QPointer<InkCanvasView> canvas;
    };

    void pruneHomes();

    OverlayManager& overlay_;
    UndoHistory& history_;
    DisplayPanels& panels_;
    ItemMap<Home> homes_;
};

} // namespace zevrin
