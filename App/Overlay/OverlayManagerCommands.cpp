// The overlay manager's drawing commands: tool, colour and size, undo, redo and clear, the
// board and its pattern, disappearing and hidden ink, select-all and the start of an edit, and
// the undo records of finished ink.

#include "Overlay/OverlayManager.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/OverlaySettings.h"
#include "Platform/Settings/UserDefaults.h"

#include <cmath>

namespace zevrin {

void OverlayManager::finishPendingInk()
{
    for (InkCanvasView* canvas : canvases()) {
        canvas->finishActive();
        canvas->commitText();
    }
}

void OverlayManager::setTool(Tool newTool)
{
    finishPendingInk();
    tool_ = newTool;
    Preferences::setTool(newTool);
    for (InkCanvasView* canvas : canvases())
        canvas->toolChanged();
    if (drawMode_)
        post();
    else
        setDrawMode(true);
    if (tool_ == Tool::magnifier) {
        if (InkCanvasView* canvas = canvasUnderMouse()) {
            canvas->lensMoved(canvas->localPoint(pointerLocation()));
            canvas->refreshLens();
        }
    } else if (tool_ == Tool::spotlight) {
        spotlightMoved();
    }
}

void OverlayManager::setColor(const RGBA& color)
{
    for (InkCanvasView* canvas : canvases()) {
        if (canvas->hasSelection()) {
            canvas->recolorSelection(color);
            penColor_ = color;
            Preferences::setPenColor(color);
            post();
            return;
        }
    }
    penColor_ = color;
    Preferences::setPenColor(color);
    const QPointF pointer = pointerLocation();
    for (InkCanvasView* canvas : canvases()) {
        canvas->moveRing(canvas->localPoint(pointer));
        canvas->setEditorColor(color);
    }
    if (isDrawingTool(tool_))
        post();
    else
        setTool(Tool::pen);
}

void OverlayManager::setSize(double size)
{
    // Halves round away from zero; a size that is not a number keeps the current one.
    if (!std::isfinite(size))
        return;
    const double next = std::clamp(std::round(size), ToolRules::sizeRange.lowerBound,
                                   ToolRules::sizeRange.upperBound);
    if (next == penSize_)
        return;
    penSize_ = next;
    OverlaySettings::setPenSize(UserDefaults::standard(), penSize_);
    for (InkCanvasView* canvas : canvases()) {
        if (canvas->hasSelection()) {
            canvas->resizeSelection(penSize_);
            break;
        }
    }
    for (InkCanvasView* canvas : canvases())
        canvas->toolChanged();
    post();
}

void OverlayManager::undo()
{
    finishPendingInk();
    for (InkCanvasView* canvas : canvases())
        canvas->clearSelection();
    history.undo();
}

void OverlayManager::redo()
{
    for (InkCanvasView* canvas : canvases())
        canvas->clearSelection();
    history.redo();
}

void OverlayManager::empty(InkCanvasView& canvas)
{
    canvas.pendingHighlights().clear();
    canvas.stopFading();
    canvas.clearSelection();
    canvas.strokes.clear();
    canvas.texts.clear();
    canvas.update();
}

void OverlayManager::clear()
{
    finishPendingInk();
    // The record keeps the cleared canvases alive (with their panels), so undo can bring their
    // ink back even after their display has gone.
    struct Cleared
    {
        std::shared_ptr<OverlayPanel> panel;
        InkCanvasView* canvas;
        InkCanvasView::Content before;
    };
    std::vector<Cleared> record;
    auto clearEntry = [&record](const Entry& entry) {
        InkCanvasView::Content before{entry.canvas->strokes, entry.canvas->texts};
        empty(*entry.canvas);
        if (!before.strokes.empty() || !before.texts.empty())
            record.push_back(Cleared{entry.panel, entry.canvas, std::move(before)});
    };
    for (const auto& [number, entry] : entries_)
        clearEntry(entry);
    for (const auto& [number, entry] : detached_)
        clearEntry(entry);
    if (record.empty())
        return;
    auto shared = std::make_shared<const std::vector<Cleared>>(std::move(record));
    history.record(
        [shared] {
            for (const Cleared& c : *shared) {
                c.canvas->strokes = c.before.strokes;
                c.canvas->texts = c.before.texts;
                c.canvas->update();
            }
        },
        [shared] {
            for (const Cleared& c : *shared)
                empty(*c.canvas);
        });
}

void OverlayManager::redrawAll()
{
    for (InkCanvasView* canvas : canvases())
        canvas->update();
}

void OverlayManager::spotlightMoved()
{
    const QPointF pointer = pointerLocation();
    for (InkCanvasView* canvas : canvases())
        canvas->spotlightMoved(pointer);
}

void OverlayManager::beginEdit()
{
    if (tool_ != Tool::select)
        toolBeforeEdit = tool_;
    for (InkCanvasView* canvas : canvases())
        canvas->clearSelection();
    if (tool_ != Tool::select)
        setTool(Tool::select);
}

void OverlayManager::didAdd(const InkStrokePtr& stroke, InkCanvasView* canvas)
{
    didAdd(std::vector<InkStrokePtr>{stroke}, canvas);
}

void OverlayManager::didAdd(const std::vector<InkStrokePtr>& strokes, InkCanvasView* canvas)
{
    if (strokes.empty() || !canvas)
        return;
    // Disappearing ink leaves no undo step: the strokes fade away instead.
    if (fadeInk_) {
        canvas->startFading(strokes);
        return;
    }
    QPointer<InkCanvasView> weak(canvas);
    history.record(
        [weak, strokes] {
            if (weak) {
                for (const InkStrokePtr& s : strokes)
                    weak->remove(s);
            }
        },
        [weak, strokes] {
            if (weak) {
                for (const InkStrokePtr& s : strokes)
                    weak->add(s);
            }
        });
}

void OverlayManager::didReplace(InkCanvasView* canvas, const std::vector<InkStrokePtr>& before,
                                const std::vector<InkStrokePtr>& after)
{
    if (!canvas)
        return;
    QPointer<InkCanvasView> weak(canvas);
    history.record(
        [weak, before, after] {
            if (weak)
                weak->replaceStrokes(before, after);
        },
        [weak, before, after] {
            if (weak)
                weak->replaceStrokes(after, before);
        });
}

void OverlayManager::setBoard(Board newBoard)
{
    if (newBoard == board_)
        return;
    board_ = newBoard;
    if (!boardEsc_)
        return;
    if (board_ == Board::none)
        boardEsc_->stop();
    else
        boardEsc_->start();
}

void OverlayManager::closeBoard()
{
    if (board_ == Board::none)
        return;
    setBoard(Board::none);
    redrawAll();
    if (!drawMode_) {
        for (const auto& [number, entry] : entries_) {
            if (entry.panel->isKey()) {
                entry.panel->resignKey();
                entry.panel->orderFront();
            }
        }
    }
    post();
}

void OverlayManager::cancelTextGrab()
{
    // Leaving the text-grab tool belongs with text grab, which is not wired yet.
}

void OverlayManager::finishTextGrab(const Rect&, InkCanvasView*)
{
    // Text grab reads the rectangle once screen capture and recognition are wired.
}

void OverlayManager::selectAll()
{
    if (tool_ != Tool::select) {
        toolBeforeEdit.reset();
        setTool(Tool::select);
    }
    InkCanvasView* canvas = canvasUnderMouse();
    if (!canvas) {
        const auto all = canvases();
        if (all.empty())
            return;
        canvas = all.front();
    }
    const QRect bounds = canvas->rect();
    // Parked sticky items lie far off the display and stay out.
    const Rect area =
        Rect(bounds.x(), bounds.y(), bounds.width(), bounds.height()).insetBy(-2000, -2000);
    std::vector<InkStrokePtr> selectedStrokes;
    // A straight horizontal or vertical stroke has flat point bounds, which never "intersect"
    // anything; meeting the area is what counts.
    for (const InkStrokePtr& s : canvas->strokes) {
        if (!s->pointBounds().intersection(area).isNull())
            selectedStrokes.push_back(s);
    }
    std::vector<TextItemPtr> selectedTexts;
    for (const TextItemPtr& t : canvas->texts) {
        if (!t->bounds().intersection(area).isNull())
            selectedTexts.push_back(t);
    }
    canvas->select(std::move(selectedStrokes), std::move(selectedTexts));
}

void OverlayManager::cycleBoard()
{
    setBoard(static_cast<Board>((static_cast<int>(board_) + 1) % 3));
    redrawAll();
    if (board_ != Board::none && !drawMode_)
        setDrawMode(true);
    else
        post();
}

void OverlayManager::cycleBoardPattern()
{
    if (board_ == Board::none) {
        cycleBoard();
        return;
    }
    static const char* const names[] = {"Plain", "Grid", "Lined", "Graph paper"};
    setBoardPattern((boardPattern_ + 1) % 4);
    if (toastPresenter)
        toastPresenter(Toast{L10n::text(QStringLiteral("Board: ")) +
                                 L10n::text(QString::fromUtf8(names[boardPattern_])),
                             std::nullopt, QStringLiteral("square.grid.3x3"), 1.8});
}

void OverlayManager::setBoardPattern(int pattern)
{
    boardPattern_ = std::clamp(pattern, 0, 3);
    OverlaySettings::setBoardPattern(UserDefaults::standard(), boardPattern_);
    redrawAll();
    post();
}

void OverlayManager::toggleFadeInk()
{
    setFadeInk(!fadeInk_);
    if (!toastPresenter)
        return;
    std::optional<QString> detail;
    if (fadeInk_)
        detail = L10n::text(QStringLiteral("Lines fade a few seconds after you stop drawing"));
    toastPresenter(Toast{L10n::text(fadeInk_ ? QStringLiteral("Disappearing ink on")
                                             : QStringLiteral("Disappearing ink off")),
                         detail, QStringLiteral("timer"), 2});
}

void OverlayManager::setFadeInk(bool on)
{
    fadeInk_ = on;
    OverlaySettings::setFadeInk(UserDefaults::standard(), on);
    // The strokes stay, fully visible again and still without undo steps.
    if (!on) {
        for (InkCanvasView* canvas : canvases())
            canvas->stopFading();
    }
    post();
}

void OverlayManager::setInkHidden(bool hidden)
{
    inkHidden_ = hidden;
    for (InkCanvasView* canvas : canvases())
        canvas->setVisible(!hidden);
    post();
}

} // namespace zevrin
