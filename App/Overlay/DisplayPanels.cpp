/*
 * Keeps a panel and canvas for each display and carries drawings across displays going away and
 * returning. A display number moves between three tables: entries_ for present displays, detached_
 * for absent ones whose canvas still has ink, and dropped_ for absent ones without ink, held only
 * weakly. rebuild() drives the moves from the current display list, through attach() and detach(),
 * while keep() takes back a panel that someone else still holds.
 */
#include "Overlay/DisplayPanels.h"

#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/Runtime/Log.h"

#include <set>
#include <string>

namespace zevrin {

DisplayPanels::~DisplayPanels() = default;

std::vector<InkCanvasView*> DisplayPanels::canvases() const
{
    std::vector<InkCanvasView*> out;
    out.reserve(entries_.size());
    for (const auto& [number, entry] : entries_)
        out.push_back(entry.canvas);
    return out;
}

std::vector<InkCanvasView*> DisplayPanels::detachedCanvases() const
{
    std::vector<InkCanvasView*> out;
    for (const auto& [number, entry] : detached_)
        out.push_back(entry.canvas);
    return out;
}

// Outside draw mode the panel lets the mouse through and is fully transparent.
void DisplayPanels::applyDrawModeLook(OverlayPanel& panel) const
{
    const bool drawMode = overlay_.drawMode();
    panel.setIgnoresMouseEvents(!drawMode);
    panel.setBackground(drawMode ? OverlayPanel::drawModeBackground() : QColor(Qt::transparent));
}

DisplayPanels::Entry DisplayPanels::makeEntry(const OverlayDisplay& display)
{
    auto panel = std::make_shared<OverlayPanel>(display.frame);
    auto* canvas =
        new InkCanvasView(QRect(QPoint(0, 0), display.frame.size()), overlay_, panel.get());
    canvas->setVisible(!overlay_.inkHidden());
    panel->setCanvas(canvas);
    applyDrawModeLook(*panel);
    panel->orderFront();
    return Entry{std::move(panel), canvas};
}

void DisplayPanels::attach(std::uint32_t number, Entry entry)
{
    // Ink visibility and draw mode may have changed while the display was away, so both are
    // applied again before the panel is shown.
    entry.canvas->setVisible(!overlay_.inkHidden());
    applyDrawModeLook(*entry.panel);
    entry.panel->orderFront();
    entries_[number] = std::move(entry);
    Log::debug("screen " + std::to_string(number) + " is back: its drawings show again");
}

// Brings back a known panel where there is one, makes a new one otherwise, then detaches displays
// no longer listed. An empty list changes nothing.
void DisplayPanels::rebuild(const std::vector<OverlayDisplay>& displays)
{
    // Mid-change the system may report no display at all; keep everything as it is.
    if (displays.empty())
        return;
    std::erase_if(dropped_, [](const auto& record) { return record.second.expired(); });
    std::set<std::uint32_t> seen;
    for (const OverlayDisplay& display : displays) {
        seen.insert(display.number);
        if (!entries_.contains(display.number)) {
            if (auto back = detached_.find(display.number); back != detached_.end()) {
                Entry entry = std::move(back->second);
                detached_.erase(back);
                attach(display.number, std::move(entry));
            } else if (auto held = dropped_.find(display.number); held != dropped_.end()) {
                // The lock fails if the last outside holder has let the panel go; the display then
                // gets a new entry below.
                std::shared_ptr<OverlayPanel> panel = held->second.lock();
                dropped_.erase(held);
                if (panel)
                    attach(display.number, Entry{panel, panel->canvas()});
            }
        }
        // Looked up again because the block above may just have attached an entry, which still has
        // the geometry from before the display left.
        if (auto found = entries_.find(display.number); found != entries_.end()) {
            found->second.panel->setGeometry(display.frame);
            found->second.canvas->setGeometry(QRect(QPoint(0, 0), display.frame.size()));
        } else {
            entries_[display.number] = makeEntry(display);
        }
    }
    // Numbers are gathered first because detach() erases from entries_, which must not happen
    // while looping over it.
    std::vector<std::uint32_t> gone;
    for (const auto& [number, entry] : entries_) {
        if (!seen.contains(number))
            gone.push_back(number);
    }
    for (std::uint32_t number : gone)
        detach(number);
}

void DisplayPanels::detach(std::uint32_t number)
{
    auto found = entries_.find(number);
    if (found == entries_.end())
        return;
    Entry entry = std::move(found->second);
    entries_.erase(found);
    // The drag and the open text are committed before the content is tested below; ink finished
    // only here would otherwise be missed and the canvas treated as empty.
    entry.canvas->finishActive();
    entry.canvas->commitText();
    entry.canvas->clearSelection();
    entry.panel->orderOut();
    // An inked canvas stays owned here. For an empty one only a weak reference remains, so the
    // panel is freed when this function ends unless somebody else shares it.
    if (!entry.canvas->content().isEmpty())
        detached_[number] = std::move(entry);
    else
        dropped_[number] = entry.panel;
}

// Makes this object an owner of the panel again, so that a drawing put back on an absent display's
// canvas is not lost. Nothing happens for a null panel, one already held here, or a number that
// already has another entry.
void DisplayPanels::keep(std::uint32_t number, const std::shared_ptr<OverlayPanel>& panel)
{
    if (!panel)
        return;
    for (const auto* list : {&entries_, &detached_}) {
        for (const auto& [n, entry] : *list) {
            if (entry.panel == panel)
                return;
        }
    }
    // Its display is away: it waits as a detached display's canvas, and comes back with it.
    if (!entries_.contains(number) && !detached_.contains(number)) {
        // Removes the weak record so that the number stands in one table only.
        dropped_.erase(number);
        detached_[number] = Entry{panel, panel->canvas()};
    }
}

// Falls back to the first entry when the point is on no canvas, and gives null only when there are
// no displays; canvasAt() gives null for any point outside.
OverlayPanel* DisplayPanels::panelAt(QPointF global) const
{
    if (entries_.empty())
        return nullptr;
    for (const auto& [number, entry] : entries_) {
        if (entry.canvas->localPoint(global))
            return entry.panel.get();
    }
    return entries_.begin()->second.panel.get();
}

InkCanvasView* DisplayPanels::canvasAt(QPointF global) const
{
    for (const auto& [number, entry] : entries_) {
        if (entry.canvas->localPoint(global))
            return entry.canvas;
    }
    return nullptr;
}

std::vector<std::uint32_t> DisplayPanels::windowIDs() const
{
    std::vector<std::uint32_t> ids;
    for (const auto& [number, entry] : entries_) {
        // A window number of 0 is left out of the list.
        if (const std::uint32_t id = entry.panel->windowNumber())
            ids.push_back(id);
    }
    return ids;
}

} // namespace zevrin
