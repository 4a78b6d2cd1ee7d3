#include "Overlay/TextTool.h"

#include "Overlay/InkCanvasView.h"
#include "Overlay/InkCommands.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/TextItem.h"

#include <cmath>

namespace zevrin {

namespace {

class TextMoveDrag final : public CanvasDrag
{
public:
    TextMoveDrag(TextTool& tool, InkCanvasView& canvas, TextItemPtr item, Point start)
        : tool_(tool), canvas_(canvas), item_(std::move(item)), start_(start), from_(item_->origin)
    {
    }

    void drag(const CanvasPointerEvent& event) override
    {
        const Point d = event.location - start_;
        if (!moved_ && std::hypot(d.x, d.y) < TextTool::moveThreshold)
            return;
        moved_ = true;
        canvas_.markDirty(item_->hitBounds());
        item_->origin = from_ + d;
        canvas_.markDirty(item_->hitBounds());
    }

    void release(const CanvasPointerEvent&) override
    {
        if (finished_)
            return;
        const bool click = !moved_;
        finish();
        if (click)
            tool_.startEditing(std::nullopt, item_);
        canvas_.updateCursor();
    }

    // Without a release a moved text stays where it was dragged; a click opens nothing.
    void finish() override
    {
        if (finished_)
            return;
        finished_ = true;
        if (!moved_)
            return;
        canvas_.overlay().commands().didMove(item_, from_, item_->origin, &canvas_);
    }

private:
    TextTool& tool_;
    InkCanvasView& canvas_;
    TextItemPtr item_;
    Point start_;
    Point from_;
    bool moved_ = false;
    bool finished_ = false;
};

} // namespace

TextItemPtr TextTool::textAt(Point at) const
{
    const auto& texts = canvas().content().texts();
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        if ((*it)->isEditable() && *it != editing_ && (*it)->hitBounds().contains(at))
            return *it;
    }
    return nullptr;
}

std::unique_ptr<CanvasDrag> TextTool::press(const CanvasPointerEvent& event)
{
    const Point p = event.location;
    TextItemPtr hit = textAt(p);
    if (!hit) {
        startEditing(p, nullptr);
        return nullptr;
    }
    commitText();
    canvas().setCursor(Qt::ClosedHandCursor);
    return std::make_unique<TextMoveDrag>(*this, canvas(), std::move(hit), p);
}

Qt::CursorShape TextTool::cursor(Point at) const
{
    return textAt(at) ? Qt::OpenHandCursor : Qt::IBeamCursor;
}

void TextTool::shift(const TextItemPtr& item, Point from, Point to)
{
    StickyInkServices* sticky = overlay().sticky();
    if (sticky)
        sticky->unpark({item});
    canvas().markDirty(item->hitBounds());
    item->origin = item->origin + (to - from);
    canvas().markDirty(item->hitBounds());
    if (sticky)
        sticky->placed({item});
    overlay().redrawAll();
}

// Typing texts arrives with the text editor; until then a click with the text tool opens
// nothing and there is never an editor to close.
void TextTool::startEditing(std::optional<Point>, const TextItemPtr&) {}

void TextTool::commitText() {}

void TextTool::setEditorColor(const RGBA& color)
{
    if (!editor_)
        return;
    editorColor_ = color;
}

} // namespace zevrin
