/*
 * Turns ink changes into pairs of undo and redo closures in the shared history. The did... methods
 * expect the change to be on the canvas already and just record it, while clear and move carry it
 * out themselves. The canvas and its panel are looked up when a step is recorded, not when it
 * replays, and the closures carry the result by value. A move between displays leaves no undo
 * step, just an entry in homes_ through which later calls find the item.
 */
#include "Overlay/InkCommands.h"

#include "Core/Ink/UndoHistory.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/DisplayPanels.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/TextItem.h"

#include <cstdint>
#include <memory>

namespace zevrin {

namespace {

// Where an undo step replays: a canvas and, held strongly, the panel that owns it, so that ink
// the step brings back while the display is away is not lost with an emptied panel.
struct Target
{
    // Stays 0, with a null panel, when the canvas belongs to no listed panel.
    std::uint32_t number = 0;
    std::shared_ptr<OverlayPanel> panel;
    // Turns null once the canvas is destroyed, so replays test it before use.
    QPointer<InkCanvasView> canvas;
    DisplayPanels* panels = nullptr;

    // After a replay: ink back on a canvas whose display is away waits for the display.
    void keep() const
    {
        // A replay that leaves the canvas empty has nothing to hold on to, so the panel is not
        // kept for it.
        if (canvas && !canvas->content().isEmpty())
            panels->keep(number, panel);
    }
};

// Attached panels are searched before detached ones. If neither list has the canvas, the target
// still carries it, so its steps work for as long as the canvas exists.
Target targetOf(DisplayPanels& panels, InkCanvasView* canvas)
{
    Target out{0, nullptr, canvas, &panels};
    for (const auto* list : {&panels.entries(), &panels.detached()}) {
        for (const auto& [number, entry] : *list) {
            if (entry.canvas == canvas) {
                out.number = number;
                out.panel = entry.panel;
                return out;
            }
        }
    }
    return out;
}

} // namespace

void InkCommands::didAdd(const std::vector<InkStrokePtr>& strokes, InkCanvasView* canvas)
{
    // An empty list would otherwise leave an undo step that changes nothing.
    if (strokes.empty() || !canvas)
        return;
    // Disappearing ink leaves no undo step: the strokes fade away instead.
    if (overlay_.fadeInk()) {
        canvas->startFading(strokes);
        return;
    }
    const Target at = targetOf(panels_, canvas);
    history_.record(
        [at, strokes] {
            if (at.canvas) {
                for (const InkStrokePtr& s : strokes)
                    at.canvas->remove(s);
            }
        },
        [at, strokes] {
            if (at.canvas) {
                // Strokes go back in their recorded order, and the panel is kept once, after the
                // canvas has content again.
                for (const InkStrokePtr& s : strokes)
                    at.canvas->add(s);
                at.keep();
            }
        });
}

// Unlike strokes, texts and steps are recorded even while disappearing ink is on.
void InkCommands::didAddText(const TextItemPtr& item, InkCanvasView* canvas)
{
    const Target at = targetOf(panels_, canvas);
    history_.record(
        [at, item] {
            if (at.canvas)
                at.canvas->removeText(item);
        },
        [at, item] {
            if (at.canvas) {
                at.canvas->addText(item);
                at.keep();
            }
        });
}

void InkCommands::didMove(const TextItemPtr& item, Point from, Point to, InkCanvasView* canvas)
{
    const Target at = targetOf(panels_, canvas);
    history_.record(
        [at, item, from, to] {
            // Undo shifts with the two ends swapped: after a move from (10, 20) to (50, 20) it
            // goes from (50, 20) to (10, 20). Neither direction brings ink back, so the panel need
            // not be kept.
            if (at.canvas)
                at.canvas->tools().text.shift(item, to, from);
        },
        [at, item, from, to] {
            if (at.canvas)
                at.canvas->tools().text.shift(item, from, to);
        });
    // Told when the move is recorded; undo and redo do not report here.
    if (StickyInkServices* sticky = overlay_.sticky())
        sticky->placed({item});
}

void InkCommands::didReplace(InkCanvasView* canvas, const std::vector<InkStrokePtr>& before,
                             const std::vector<InkStrokePtr>& after)
{
    if (!canvas)
        return;
    // The first list comes in and the second goes out, so undo passes before, after and redo the
    // reverse. The target is captured once and copied into both closures.
    auto swap = [at = targetOf(panels_, canvas)](const std::vector<InkStrokePtr>& with,
                                                 const std::vector<InkStrokePtr>& other) {
        if (!at.canvas)
            return;
        // The selection may hold strokes that are about to be swapped out, so it is dropped first.
        at.canvas->clearSelection();
        at.canvas->change(
            [&](CanvasContent& content) { return content.replaceStrokes(with, other); });
        at.keep();
    };
    history_.record([swap, before, after] { swap(before, after); },
                    [swap, before, after] { swap(after, before); });
}

void InkCommands::empty(InkCanvasView& canvas)
{
    // Waiting highlights live in the highlighter, not in the canvas content, so clearing the
    // content would not reach them.
    canvas.tools().highlighter.pendingHighlights().clear();
    // Comes before the content is cleared, so no fade timer goes on working on strokes that have
    // left the canvas.
    canvas.stopFading();
    canvas.clearSelection();
    canvas.change([](CanvasContent& content) { return content.clear(); });
    canvas.update();
}

void InkCommands::clear()
{
    // The record keeps the cleared panels (and so their canvases) alive, so undo can bring
    // their ink back even after their display has gone.
    struct Cleared
    {
        std::uint32_t number;
        std::shared_ptr<OverlayPanel> panel;
        InkCanvasView* canvas;
        CanvasContent::Snapshot before;
    };
    std::vector<Cleared> record;
    auto clearEntries = [&record](const auto& entries) {
        for (const auto& [number, entry] : entries) {
            // Taken before the canvas is emptied, as this is what undo restores. Canvases without
            // content are emptied too, since they may hold waiting highlights, but get no record:
            // with three displays and ink on one, the step holds one entry.
            CanvasContent::Snapshot before = entry.canvas->content().snapshot();
            empty(*entry.canvas);
            if (!before.isEmpty())
                record.push_back(Cleared{number, entry.panel, entry.canvas, std::move(before)});
        }
    };
    clearEntries(panels_.entries());
    clearEntries(panels_.detached());
    if (record.empty())
        return;
    // Both closures share one read-only record instead of each copying the snapshots.
    auto shared = std::make_shared<const std::vector<Cleared>>(std::move(record));
    DisplayPanels* panels = &panels_;
    history_.record(
        [shared, panels] {
            for (const Cleared& c : *shared) {
                c.canvas->change([&](CanvasContent& content) { return content.restore(c.before); });
                c.canvas->update();
                // Ink whose display went away meanwhile waits for the display to return.
                panels->keep(c.number, c.panel);
            }
        },
        [shared] {
            for (const Cleared& c : *shared)
                empty(*c.canvas);
        });
}

void InkCommands::move(const DrawingItem& item, InkCanvasView* from, InkCanvasView* to)
{
    if (!from || !to || !from->window() || !to->window())
        return;
    // Adding d to a point of the source display gives the same screen place on the target.
    const QPoint source = from->window()->geometry().topLeft();
    const QPoint target = to->window()->geometry().topLeft();
    // With the source at x = 0 and the target at x = 1920, dx is -1920, so a point at 2000 becomes
    // 80 and keeps its place on the screen.
    const double dx = source.x() - target.x();
    const double dy = source.y() - target.y();
    if (const auto* stroke = std::get_if<InkStrokePtr>(&item)) {
        from->remove(*stroke);
        (*stroke)->transform(AffineTransform::translation(dx, dy));
        homes_[ItemIdentity(*stroke)] = Home{ItemIdentity(*stroke), to};
        to->add(*stroke);
    } else if (const auto* text = std::get_if<TextItemPtr>(&item)) {
        // Removal comes before the origin changes, because removeText marks the item's current
        // bounds for repainting.
        from->removeText(*text);
        (*text)->origin = (*text)->origin + Point{dx, dy};
        // The home must be updated before addText, which passes an item on to its home when that
        // is another canvas. With an old home still set, an item moved back would be sent away
        // again.
        homes_[ItemIdentity(*text)] = Home{ItemIdentity(*text), to};
        to->addText(*text);
    }
    pruneHomes();
}

void InkCommands::pruneHomes()
{
    std::erase_if(homes_, [](const auto& record) { return record.second.item.expired(); });
}

InkCanvasView* InkCommands::home(const DrawingItem& item) const
{
    const auto found = homes_.find(identityOf(item));
    // Records of freed items linger until the next move prunes them, so expiry is checked here
    // too.
    if (found == homes_.end() || found->second.item.expired())
        return nullptr;
    // Null if the home canvas has been destroyed.
    return found->second.canvas.data();
}

} // namespace zevrin
