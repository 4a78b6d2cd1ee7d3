#pragma once
// The panels of the displays, followed by display number. A display seen for the first time
// gets a new panel and canvas; one that goes away while its canvas holds ink is detached (panel
// hidden, ink kept) and gets its panel back when a display with the same number returns. One
// that goes away empty is forgotten, unless something still holds its panel (a clear's undo
// step that can bring its ink back): then the same panel comes back with the display, and ink
// an undo restores in the meantime is kept as a detached display's.
//
// Detached canvases take no part in anything but clearing. Main thread only.

#include "Overlay/OverlayEnvironment.h"

#include <QPointF>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace zevrin {

class InkCanvasView;
class OverlayManager;
class OverlayPanel;

class DisplayPanels
{
public:
    struct Entry
    {
        std::shared_ptr<OverlayPanel> panel;
        InkCanvasView* canvas = nullptr; // the panel's content, owned by it
    };

    explicit DisplayPanels(OverlayManager& overlay) : overlay_(overlay) {}
    ~DisplayPanels();
    DisplayPanels(const DisplayPanels&) = delete;
    DisplayPanels& operator=(const DisplayPanels&) = delete;

    const std::map<std::uint32_t, Entry>& entries() const { return entries_; }
    const std::map<std::uint32_t, Entry>& detached() const { return detached_; }
    // The canvases of the attached displays, in display-number order.
    std::vector<InkCanvasView*> canvases() const;
    std::vector<InkCanvasView*> detachedCanvases() const;

    // Follows the displays as the system reports them; an empty list (mid-change) changes
    // nothing.
    void rebuild(const std::vector<OverlayDisplay>& displays);
    // Keeps a panel whose canvas just got ink back while its display is away.
    void keep(std::uint32_t number, const std::shared_ptr<OverlayPanel>& panel);

    // Click-through and background for the current draw mode.
    void applyDrawModeLook(OverlayPanel& panel) const;

    // The attached panel and canvas under a global point (Qt coordinates).
    OverlayPanel* panelAt(QPointF global) const;
    InkCanvasView* canvasAt(QPointF global) const;
    // X window ids of the attached panels.
    std::vector<std::uint32_t> windowIDs() const;

private:
    Entry makeEntry(const OverlayDisplay& display);
    void attach(std::uint32_t number, Entry entry);
    void detach(std::uint32_t number);

    OverlayManager& overlay_;
    std::map<std::uint32_t, Entry> entries_;
    std::map<std::uint32_t, Entry> detached_;
    // Panels of displays that went away empty, while something else still holds them.
    std::map<std::uint32_t, std::weak_ptr<OverlayPanel>> dropped_;
};

} // namespace zevrin
