#pragma once
// The finished ink of one canvas: strokes and texts in drawing order (later on top) and the clip
// rectangles sticky ink sets on items. Everything that changes a canvas's ink (its own tools,
// undo and redo, clearing, moves between displays, sticky ink, drawing files) goes through the
// operations here, and each reports the area it touched, so the canvas repaints only that.
//
// Invariants: an item appears at most once; a stroke or text is found by identity, never by
// content. A reported area is Rect::null() when nothing changed.
//
// Plain C++ with no Qt: a text item is only named here (its bounds are measured in the source
// file). Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Core/Ink/InkStroke.h"
#include "Overlay/DrawingItem.h"

#include <vector>

namespace zevrin {

class CanvasContent
{
public:
    // What clearing keeps for its undo step, and what a restore puts back.
    struct Snapshot
    {
        std::vector<InkStrokePtr> strokes;
        std::vector<TextItemPtr> texts;
        bool isEmpty() const { return strokes.empty() && texts.empty(); }
    };

    const std::vector<InkStrokePtr>& strokes() const { return strokes_; }
    const std::vector<TextItemPtr>& texts() const { return texts_; }
    bool isEmpty() const { return strokes_.empty() && texts_.empty(); }
    bool contains(const InkStrokePtr& stroke) const;
    bool contains(const TextItemPtr& item) const;

    // Puts an item on top; an item already here is left where it is (null area).
    Rect add(const InkStrokePtr& stroke);
    Rect add(const TextItemPtr& item);
    // Takes an item off; an item not here changes nothing (null area).
    Rect remove(const InkStrokePtr& stroke);
    Rect remove(const TextItemPtr& item);
    // Takes off every stroke in `gone`.
    Rect removeStrokes(const std::vector<InkStrokePtr>& gone);

    // Swaps the stroke list to `with`, keeping on top, in their order, the strokes in neither
    // `with` nor `other` (drawn after the recorded change, or fading): the undo and redo of an
    // erase.
    Rect replaceStrokes(std::vector<InkStrokePtr> with, const std::vector<InkStrokePtr>& other);

    Snapshot snapshot() const { return {strokes_, texts_}; }
    // Replaces all strokes and texts with the snapshot's.
    Rect restore(Snapshot snapshot);
    // Takes every stroke and text off. Clips stay: an undone clear brings their items back.
    Rect clear();

    // Clip rectangles of items, applied when an item is drawn.
    const Rect* clipOf(const DrawingItem& item) const;
    Rect setClip(const DrawingItem& item, const Rect& clip);
    Rect removeClip(const DrawingItem& item);
    const ItemMap<Rect>& clips() const { return clips_; }
    // Replaces every clip at once (sticky ink's tracking); true when the table changed.
    bool replaceClips(ItemMap<Rect> clips);

    // The area an item covers on the canvas: render bounds of a stroke, hit bounds of a text.
    static Rect areaOf(const InkStrokePtr& stroke);
    static Rect areaOf(const TextItemPtr& item);
    static Rect areaOf(const DrawingItem& item);

private:
    Rect areaOfAll() const;

    std::vector<InkStrokePtr> strokes_;
    std::vector<TextItemPtr> texts_;
    ItemMap<Rect> clips_;
};

} // namespace zevrin
