#pragma once
// Selection on the canvas: the strokes and texts picked by select-all or a marquee, moved,
// resized, recoloured and deleted together. Holding and dropping a selection exists; selection
// editing (marquee, move, resize, recolour, delete and their undo) fills in the seams below.

#include "Overlay/CanvasTool.h"
#include "Overlay/DrawingItem.h"

#include <vector>

namespace zevrin {

class SelectTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    void draw(QPainter& painter, DrawingContext& context, const Rect& dirty) const override;
    void toolChanged() override;

    bool hasSelection() const { return !strokes_.empty() || !texts_.empty(); }
    const std::vector<InkStrokePtr>& selectedStrokes() const { return strokes_; }
    const std::vector<TextItemPtr>& selectedTexts() const { return texts_; }
    void select(std::vector<InkStrokePtr> strokes, std::vector<TextItemPtr> texts);
    void clearSelection();

    // Selection editing.
    void recolorSelection(const RGBA& color);
    void resizeSelection(double size);
    void deleteSelection();
    void mouseDown(const CanvasPointerEvent& event);
    void mouseDragged(const CanvasPointerEvent& event);
    void mouseUp(const CanvasPointerEvent& event);
    void drawSelection(DrawingContext& context) const;

private:
    std::vector<InkStrokePtr> strokes_;
    std::vector<TextItemPtr> texts_;
};

} // namespace zevrin
