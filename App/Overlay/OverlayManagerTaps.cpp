// The overlay's system-wide input: Esc while a board shows, and the right click that grabs ink
// from any program while draw mode is off. Both listen on the event-tap thread and hand their
// work to the main thread, where everything here runs.

#include "Input/RightClickGrab.h"
#include "Overlay/BoardEscape.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"

namespace zevrin {

void OverlayManager::makeSystemInput()
{
    boardEsc_ = std::make_unique<BoardEscape>(
        BoardEscape::Overlay{[this] {
                                 for (InkCanvasView* canvas : canvases()) {
                                     if (canvas->isEditingText()) {
                                         canvas->commitText();
                                         return true;
                                     }
                                 }
                                 return false;
                             },
                             [this] { return drawMode(); }, [this](bool on) { setDrawMode(on); },
                             [this] { closeBoard(); }},
        *environment_.systemInput);
    // A board already showing (it cannot be yet, but the listener must follow the state).
    if (state_.board != Board::none)
        boardEsc_->start();
    rightGrab_ = std::make_unique<RightClickGrab>(
        RightClickGrab::Overlay{[this](QPoint global) { return grabAt(global); },
                                [this](QPoint global) { grabDragTo(global); },
                                [this](QPoint global) { grabReleaseAt(global); }},
        *environment_.systemInput);
}

bool OverlayManager::grabAt(QPoint global)
{
    const auto found = canvasForGrab(QPointF(global));
    if (!found)
        return false;
    auto [canvas, local] = *found;
    setDrawMode(true);
    const bool hit = canvas->tools().rightGrab.grab(local);
    state_.editFromMouse = hit;
    if (!hit) {
        setDrawMode(false);
        return false;
    }
    if (!canvas->hasSelection())
        return false;
    grabbing_ = canvas;
    return true;
}

void OverlayManager::grabDragTo(QPoint global)
{
    InkCanvasView* canvas = grabbing_.data();
    if (canvas == nullptr)
        return;
    CanvasPointerEvent event;
    event.location = canvas->localPoint(QPointF(global)).value_or(Point{0, 0});
    event.time = now();
    canvas->tools().rightGrab.rightMouseDragged(event);
}

void OverlayManager::grabReleaseAt(QPoint global)
{
    InkCanvasView* canvas = grabbing_.data();
    grabbing_ = nullptr;
    if (canvas == nullptr)
        return;
    CanvasPointerEvent event;
    event.location = canvas->localPoint(QPointF(global)).value_or(Point{0, 0});
    event.time = now();
    canvas->tools().rightGrab.rightMouseUp(event);
}

} // namespace zevrin
