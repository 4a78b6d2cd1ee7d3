#pragma once
// The single controller of on-screen drawing. It gives every display a transparent panel above
// all ordinary windows whose content is that display's canvas, and owns what all canvases
// share: draw mode, tool, pen colour and size, board, disappearing and hidden ink, the undo
// history and the sticky-ink engine. The toolbar, menus, shortcuts and Settings read or change
// drawing only through it, and it posts "Zevrin.overlayChanged" (object: the manager) after
// every change of that state.
//
// Displays are followed by number: a display seen for the first time gets a new panel and
// canvas; one that goes away while its canvas holds ink is detached (panel hidden, ink kept)
// and gets its panel back when a display with the same number returns; one that goes away
// empty is forgotten. Detached canvases take no part in anything but clearing.
//
// The canvas and the manager call each other everywhere: canvases read the state here at every
// event and hand finished ink over; the manager finishes pending ink on every canvas before a
// command changes the mode, the tool or the content.
//
// Main thread only. The manager's own files split it by responsibility: panels and state here
// and in OverlayManager.cpp, drawing commands in OverlayManagerCommands.cpp.

#include "Core/Geometry/RGBA.h"
#include "Core/Ink/InkStroke.h"
#include "Core/Ink/Tool.h"
#include "Core/Ink/UndoHistory.h"
#include "Overlay/DrawingItem.h"
#include "Overlay/OverlayEnvironment.h"
#include "Overlay/OverlayServices.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QScreen;

namespace zevrin {

class InkCanvasView;
class OverlayPanel;

class OverlayManager : public QObject
{
    Q_OBJECT

public:
    enum class Board { none = 0, white = 1, black = 2 };
    enum class Creation { withPanels, headless };

    struct Entry
    {
        std::shared_ptr<OverlayPanel> panel;
        InkCanvasView* canvas = nullptr; // the panel's content, owned by it
    };

    // Phone-pen drawing state.
    struct RemoteState
    {
        QPointer<InkCanvasView> canvas;
        std::optional<std::vector<InkStrokePtr>> eraseBefore;
    };

    static inline const QString overlayChanged = QStringLiteral("Zevrin.overlayChanged");
    static inline const QString selectionMoving = QStringLiteral("Zevrin.selectionMoving");

    // A short notice shown on the display under the pointer.
    struct Toast
    {
        QString title;
        std::optional<QString> detail;
        QString symbol;
        double seconds = 0;
    };

    // The spotlight, lens and zoom a run starts with.
    static constexpr double initialSpotRadius = 170;
    static constexpr double initialLensRadius = 150;
    static constexpr double initialZoom = 2.5;

    // With panels, also builds a panel per display and follows display changes; headless, the
    // state alone.
    explicit OverlayManager(Creation creation,
                            OverlayEnvironment environment = OverlayEnvironment::system());
    ~OverlayManager() override;
    OverlayManager(const OverlayManager&) = delete;
    OverlayManager& operator=(const OverlayManager&) = delete;

    // The one undo history of all drawing. Declared first so that it goes last: its steps may
    // hold cleared canvases.
    UndoHistory history;

    // --- State that others read ---
    Tool tool() const { return tool_; }
    Board board() const { return board_; }
    int boardPattern() const { return boardPattern_; }
    bool fadeInk() const { return fadeInk_; }
    RGBA penColor() const { return penColor_; }
    double penSize() const { return penSize_; }
    bool drawMode() const { return drawMode_; }
    bool inkHidden() const { return inkHidden_; }
    const std::map<std::uint32_t, Entry>& entries() const { return entries_; }
    StickyInkServices* sticky() const { return sticky_.get(); }

    // Read and written by the canvases and the shell's hold-to-draw, as their names say.
    double lastInkActivity = 0; // seconds on the overlay clock
    double spotRadius = initialSpotRadius;
    double lensRadius = initialLensRadius;
    double zoom = initialZoom;
    std::optional<Tool> toolBeforeEdit;
    bool temporary = false;
    bool editFromMouse = false;
    RemoteState remoteState;
    // Shows the manager's notices (board pattern, disappearing ink): the application's toast on
    // the display under the pointer unless replaced.
    std::function<void(const Toast&)> toastPresenter;

    // The overlay's clock and the pointer's global location (Qt coordinates).
    double now() const;
    QPointF pointerLocation() const;

    // --- Panels and draw mode ---
    void rebuildPanels();
    void setDrawMode(bool on);

    // The display under the pointer, else the primary one, else the first; none without
    // displays.
    QScreen* screenUnderMouse() const;
    // The canvases of the attached displays, in display-number order.
    std::vector<InkCanvasView*> canvases() const;
    // The canvas and canvas point of ink under a global point (Qt coordinates), for the
    // right-click grab; none in draw mode, with hidden ink or when nothing is hit.
    std::optional<std::pair<InkCanvasView*, Point>> canvasForGrab(QPointF global) const;
    // X window ids of the attached panels, the windows captures keep so the ink shows.
    std::vector<std::uint32_t> overlayWindowIDs() const;
    // Moves a stroke or text to another display's canvas, keeping its place on the screen.
    void move(const DrawingItem& item, InkCanvasView* from, InkCanvasView* to);

    // --- Drawing commands ---
    void setTool(Tool newTool);
    void setColor(const RGBA& color);
    void setSize(double size);
    void undo();
    void redo();
    void clear();
    void redrawAll();
    void spotlightMoved();
    void beginEdit();
    void didAdd(const InkStrokePtr& stroke, InkCanvasView* canvas);
    void didAdd(const std::vector<InkStrokePtr>& strokes, InkCanvasView* canvas);
    void didReplace(InkCanvasView* canvas, const std::vector<InkStrokePtr>& before,
                    const std::vector<InkStrokePtr>& after);
    // The canvas that now holds an item moved to another display; none when it never moved.
    InkCanvasView* home(const DrawingItem& item) const;
    void closeBoard();
    void cancelTextGrab();
    void selectAll();
    void cycleBoard();
    void cycleBoardPattern();
    void setBoardPattern(int pattern);
    void toggleFadeInk();
    void setFadeInk(bool on);
    void setInkHidden(bool hidden);

    // Text grab hands its rectangle over here.
    void finishTextGrab(const Rect& rect, InkCanvasView* canvas);

    // For tests: the detached displays' canvases.
    std::vector<InkCanvasView*> detachedCanvases() const;

private:
    struct Home
    {
        ItemIdentity item;
        QPointer<InkCanvasView> canvas;
    };

    void post();
    void setBoard(Board newBoard);
    // finishActive() then commitText() on every attached canvas.
    void finishPendingInk();
    OverlayPanel* panelUnderMouse() const;
    InkCanvasView* canvasUnderMouse() const;
    void applyDrawModeLook(OverlayPanel& panel) const;
    Entry makeEntry(const OverlayDisplay& display);
    void detach(std::uint32_t number);
    // Empties a canvas for clearing: waiting highlights, fading, selection, strokes, texts.
    static void empty(InkCanvasView& canvas);
    void pruneHomes();
    void watchDisplays();

    OverlayEnvironment environment_;
    Tool tool_ = Tool::pen;
    Tool grabPrevTool_ = Tool::pen;
    bool grabPrevDraw_ = false;
    Board board_ = Board::none;
    std::unique_ptr<BoardEscapeServices> boardEsc_;
    int boardPattern_ = 0;
    bool fadeInk_ = false;
    RGBA penColor_;
    double penSize_ = 6;
    bool drawMode_ = false;
    bool inkHidden_ = false;
    std::map<std::uint32_t, Entry> entries_;
    ItemMap<Home> homes_;
    std::unique_ptr<StickyInkServices> sticky_;
    std::map<std::uint32_t, Entry> detached_;
};

} // namespace zevrin
