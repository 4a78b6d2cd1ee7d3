// The overlay manager's drawing commands: tool, colour and size, undo, redo and clear, the
// board and its pattern, disappearing and hidden ink, select-all and the start of an edit. The
// ink's own undo steps are InkCommands'.

#include "Overlay/OverlayManager.h"

#include "Foundation/Localization/L10n.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/OverlaySettings.h"
#include "Overlay/TextItem.h"
#include "Platform/Settings/UserDefaults.h"

#include <cmath>

namespace zevrin {

// Ends the stroke in progress and commits the open text on each canvas. Tool changes, undo, clear,
// saving and screenshots call this first, so they work on settled ink rather than on something
// half drawn.
void OverlayManager::finishPendingInk()
{
    for (InkCanvasView* canvas : canvases()) {
        canvas->finishActive();
        canvas->commitText();
    }
}

void OverlayManager::setTool(Tool newTool)
{
    // Pending ink is settled while the old tool is still the current one; after the assignment
    // below it would be finished under the new tool.
    finishPendingInk();
    state_.tool = newTool;
    OverlaySettings::setTool(services_.settings, newTool);
    for (InkCanvasView* canvas : canvases())
        canvas->toolChanged();
    // Choosing a tool also turns draw mode on. When it is already on, only the change has to be
    // posted.
    if (state_.drawMode)
        post();
    else
        setDrawMode(true);
    // These two tools follow the pointer, so they are placed where it is now instead of waiting
    // for the next mouse move.
    if (state_.tool == Tool::magnifier) {
        if (InkCanvasView* canvas = panels_.canvasAt(pointerLocation())) {
            canvas->tools().magnifier.lensMoved(canvas->localPoint(pointerLocation()));
            canvas->tools().magnifier.refreshLens();
        }
    } else if (state_.tool == Tool::spotlight) {
        spotlightMoved();
    }
}

void OverlayManager::setColor(const RGBA& color)
{
    // The first canvas with a selection takes the colour, which also becomes the pen colour. The
    // early return keeps the current tool, since the code further down may switch to the pen.
    for (InkCanvasView* canvas : canvases()) {
        if (canvas->hasSelection()) {
            canvas->tools().select.recolorSelection(color);
            state_.penColor = color;
            OverlaySettings::setPenColor(services_.settings, color);
            post();
            return;
        }
    }
    state_.penColor = color;
    OverlaySettings::setPenColor(services_.settings, color);
    const QPointF pointer = pointerLocation();
    for (InkCanvasView* canvas : canvases()) {
        canvas->moveRing(canvas->localPoint(pointer));
        canvas->tools().text.setEditorColor(color);
    }
    // A tool that does not draw cannot show the new colour, so picking one switches to the pen;
    // setTool then does the posting.
    if (isDrawingTool(state_.tool))
        post();
    else
        setTool(Tool::pen);
}

void OverlayManager::setSize(double size)
{
    // A size that penSizeFor rejects, or one equal to the current size, ends here: nothing is
    // stored, resized or posted.
    const std::optional<double> next = DrawingState::penSizeFor(size);
    if (!next || *next == state_.penSize)
        return;
    state_.penSize = *next;
    OverlaySettings::setPenSize(services_.settings, state_.penSize);
    for (InkCanvasView* canvas : canvases()) {
        if (canvas->hasSelection()) {
            canvas->tools().select.resizeSelection(state_.penSize);
            break;
        }
    }
    for (InkCanvasView* canvas : canvases())
        canvas->toolChanged();
    post();
}

void OverlayManager::undo()
{
    // Ink still being drawn is committed before the history steps back. Selections are dropped as
    // well, because the step may remove the items they hold.
    finishPendingInk();
    for (InkCanvasView* canvas : canvases())
        canvas->clearSelection();
    history_.undo();
}

void OverlayManager::redo()
{
    for (InkCanvasView* canvas : canvases())
        canvas->clearSelection();
    history_.redo();
}

void OverlayManager::clear()
{
    finishPendingInk();
    commands_.clear();
}

void OverlayManager::redrawAll()
{
    for (InkCanvasView* canvas : canvases())
        canvas->update();
}

void OverlayManager::spotlightMoved()
{
    // The pointer goes to each canvas unconverted, unlike the magnifier in setTool, which gets a
    // canvas-local point.
    const QPointF pointer = pointerLocation();
    for (InkCanvasView* canvas : canvases())
        canvas->tools().spotlight.moveHole(pointer);
}

void OverlayManager::beginEdit()
{
    // The tool is remembered before setTool overwrites it, and only if it is not select. Starting
    // from the pen, a second call finds select active and keeps the pen as the remembered tool.
    if (state_.tool != Tool::select)
        state_.toolBeforeEdit = state_.tool;
    for (InkCanvasView* canvas : canvases())
        canvas->clearSelection();
    if (state_.tool != Tool::select)
        setTool(Tool::select);
}

void OverlayManager::didAdd(const InkStrokePtr& stroke, InkCanvasView* canvas)
{
    didAdd(std::vector<InkStrokePtr>{stroke}, canvas);
}

void OverlayManager::didAdd(const std::vector<InkStrokePtr>& strokes, InkCanvasView* canvas)
{
    commands_.didAdd(strokes, canvas);
}

void OverlayManager::didReplace(InkCanvasView* canvas, const std::vector<InkStrokePtr>& before,
                                const std::vector<InkStrokePtr>& after)
{
    commands_.didReplace(canvas, before, after);
}

// Changes the state and starts or stops boardEsc_ to match, but neither redraws nor posts;
// closeBoard and cycleBoard do both afterwards. An unchanged board returns early, so boardEsc_ is
// not started twice in a row.
void OverlayManager::setBoard(Board newBoard)
{
    if (newBoard == state_.board)
        return;
    state_.board = newBoard;
    if (!boardEsc_)
        return;
    if (state_.board == Board::none)
        boardEsc_->stop();
    else
        boardEsc_->start();
}

void OverlayManager::closeBoard()
{
    if (state_.board == Board::none)
        return;
    setBoard(Board::none);
    redrawAll();
    // With draw mode off, a panel that is still key gives up that role once the board is gone, and
    // is then ordered to the front again.
    if (!state_.drawMode) {
        for (const auto& [number, entry] : entries()) {
            if (entry.panel->isKey()) {
                entry.panel->resignKey();
                entry.panel->orderFront();
            }
        }
    }
    post();
}

void OverlayManager::selectAll()
{
    if (state_.tool != Tool::select) {
        // Unlike beginEdit, this forgets the remembered tool, so select-all leaves no earlier one
        // to go back to.
        state_.toolBeforeEdit.reset();
        setTool(Tool::select);
    }
    // The canvas under the pointer is used, else the first one; without canvases nothing is
    // selected.
    InkCanvasView* canvas = panels_.canvasAt(pointerLocation());
    if (!canvas) {
        const auto all = canvases();
        if (all.empty())
            return;
        canvas = all.front();
    }
    // The negative inset grows the canvas by 2000 on each side: a 1920 by 1080 canvas at 0,0
    // accepts items from -2000 to 3920 across and from -2000 to 3080 down.
    const QRect bounds = canvas->rect();
    // Parked sticky items lie far off the display and stay out.
    const Rect area =
        Rect(bounds.x(), bounds.y(), bounds.width(), bounds.height()).insetBy(-2000, -2000);
    std::vector<InkStrokePtr> selectedStrokes;
    // A straight horizontal or vertical stroke has flat point bounds, which never "intersect"
    // anything; meeting the area is what counts.
    for (const InkStrokePtr& s : canvas->strokes()) {
        if (!s->pointBounds().intersection(area).isNull())
            selectedStrokes.push_back(s);
    }
    std::vector<TextItemPtr> selectedTexts;
    for (const TextItemPtr& t : canvas->texts()) {
        if (!t->bounds().intersection(area).isNull())
            selectedTexts.push_back(t);
    }
    canvas->select(std::move(selectedStrokes), std::move(selectedTexts));
}

void OverlayManager::cycleBoard()
{
    setBoard(DrawingState::nextBoard(state_.board));
    redrawAll();
    // A board that appears while draw mode is off turns it on; in the other cases the change is
    // just posted.
    if (state_.board != Board::none && !state_.drawMode)
        setDrawMode(true);
    else
        post();
}

void OverlayManager::cycleBoardPattern()
{
    // Without a board, the first call only brings one up and keeps the stored pattern; later calls
    // advance it.
    if (state_.board == Board::none) {
        cycleBoard();
        return;
    }
    // The remainder wraps the last pattern, patternCount - 1, back to 0. The toast below reads the
    // state after this call and so names the new pattern.
    setBoardPattern((state_.boardPattern + 1) % DrawingState::patternCount);
    if (toastPresenter_)
        toastPresenter_(
            Toast{L10n::text(QStringLiteral("Board: ")) +
                      L10n::text(QString::fromUtf8(DrawingState::patternName(state_.boardPattern))),
                  std::nullopt, QStringLiteral("square.grid.3x3"), 1.8});
}

void OverlayManager::setBoardPattern(int pattern)
{
    // The clamped value is what gets kept and saved, so an out-of-range argument does not reach
    // the settings.
    state_.boardPattern = DrawingState::clampedPattern(pattern);
    OverlaySettings::setBoardPattern(services_.settings, state_.boardPattern);
    redrawAll();
    post();
}

void OverlayManager::toggleFadeInk()
{
    // The state flips before the toast is built, so its text describes the new setting; the detail
    // line appears only when fading was turned on.
    setFadeInk(!state_.fadeInk);
    if (!toastPresenter_)
        return;
    std::optional<QString> detail;
    if (state_.fadeInk)
        detail = L10n::text(QStringLiteral("Lines fade a few seconds after you stop drawing"));
    toastPresenter_(Toast{L10n::text(state_.fadeInk ? QStringLiteral("Disappearing ink on")
                                                    : QStringLiteral("Disappearing ink off")),
                          detail, QStringLiteral("timer"), 2});
}

void OverlayManager::setFadeInk(bool on)
{
    state_.fadeInk = on;
    OverlaySettings::setFadeInk(services_.settings, on);
    // The strokes stay, fully visible again and still without undo steps.
    if (!on) {
        for (InkCanvasView* canvas : canvases())
            canvas->stopFading();
    }
    post();
}

void OverlayManager::setInkHidden(bool hidden)
{
    // Hides the canvases, not their panels, and unlike setFadeInk writes nothing to the settings.
    // Opening a drawing calls this with false so that the placed ink can be seen.
    state_.inkHidden = hidden;
    for (InkCanvasView* canvas : canvases())
        canvas->setVisible(!hidden);
    post();
}

} // namespace zevrin
