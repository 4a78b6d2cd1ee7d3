// Text items on the canvas: adding and removing them, and the text editor's entry points.

#include "Overlay/InkCanvasView.h"

#include "Overlay/OverlayManager.h"

#include <QTextEdit>

#include <algorithm>

namespace zevrin {

void InkCanvasView::addText(const TextItemPtr& item)
{
    if (InkCanvasView* home = overlay_.home(item); home && home != this) {
        home->addText(item);
        return;
    }
    if (std::find(texts.begin(), texts.end(), item) != texts.end())
        return;
    texts.push_back(item);
    markDirty(item->hitBounds());
}

void InkCanvasView::removeText(const TextItemPtr& item)
{
    if (std::find(texts.begin(), texts.end(), item) != texts.end()) {
        std::erase(texts, item);
        markDirty(item->hitBounds());
        return;
    }
    if (InkCanvasView* home = overlay_.home(item); home && home != this) {
        home->removeText(item);
        return;
    }
    markDirty(item->hitBounds());
}

// Typing texts arrives with the text editor; until then a click with the text tool opens
// nothing and there is never an editor to close.
void InkCanvasView::startEditing(std::optional<Point>, const TextItemPtr&) {}

void InkCanvasView::commitText() {}

void InkCanvasView::setEditorColor(const RGBA& color)
{
    if (!editor_)
        return;
    editorColor_ = color;
}

} // namespace zevrin
