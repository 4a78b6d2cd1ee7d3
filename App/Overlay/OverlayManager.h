#pragma once
// The single controller of on-screen drawing. The toolbar, menus, shortcuts and Settings read or
// change drawing only through it, and it posts "Zevrin.overlayChanged" (object: the manager)
// after every change of the drawing state. It is a façade over three parts:
//   DrawingState    tool, colour, size, draw mode, board and switches (plain values)
//   DisplayPanels   a transparent panel above all ordinary windows on every display, whose
//                   content is that display's canvas, followed as displays come and go
//   InkCommands     the undo steps of ink, clearing, and moves between displays
// and it owns the one undo history and the sticky-ink engine.
//
// The canvases and the manager call each other: canvases read the state here at every event
// and hand finished ink over; the manager finishes pending ink on every canvas before a command
// changes the mode, the tool or the content.
//
// Services (settings, toast, notification centre, clock) come in one bundle at construction;
// the world outside (pointer, displays) through the environment.
//
// Main thread only. The state commands live in OverlayManagerCommands.cpp.

#include "Core/Geometry/RGBA.h"
#include "Core/Ink/InkStroke.h"
#include "Core/Ink/RemoteInput.h"
#include "Core/Ink/Tool.h"
#include "Core/Ink/UndoHistory.h"
#include "Foundation/AppServices.h"
#include "Overlay/DisplayPanels.h"
#include "Overlay/DrawingFilePanels.h"
#include "Overlay/DrawingItem.h"
#include "Overlay/DrawingState.h"
#include "Overlay/InkCommands.h"
#include "Overlay/OverlayEnvironment.h"
#include "Overlay/OverlayServices.h"
#include "Overlay/Screenshots.h"
#include "Overlay/StickyCanvas.h"
#include "Overlay/TextGrab.h"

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

struct DrawingFile;
class EditBar;
class InkCanvasView;
class OverlayPanel;
class RightClickGrab;
class SerialQueue;

class OverlayManager : public QObject, public StickyHost
{
    Q_OBJECT

public:
    using Board = zevrin::Board;
    using Entry = DisplayPanels::Entry;
    enum class Creation { withPanels, headless };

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

    // With panels, also builds a panel per display and follows display changes; headless, the
    // state alone. The environment's clock should read the services' clock.
    explicit OverlayManager(Creation creation, AppServices services,
                            std::optional<OverlayEnvironment> environment = std::nullopt);
    ~OverlayManager() override;
    OverlayManager(const OverlayManager&) = delete;
    OverlayManager& operator=(const OverlayManager&) = delete;

    const AppServices& services() const override { return services_; }

    // --- Undo ---
    // The one undo history of all drawing, to read; every change of it posts overlayChanged.
    const UndoHistory& history() const { return history_; }
    // Records one step, joining the group of an edit in progress (opening a drawing).
    void record(std::function<void()> undo, std::function<void()> redo);
    // Forgets every step, as a new drawing does.
    void clearHistory();

    // --- State that others read ---
    DrawingState& state() { return state_; }
    const DrawingState& state() const { return state_; }
    Tool tool() const { return state_.tool; }
    Board board() const { return state_.board; }
    int boardPattern() const { return state_.boardPattern; }
    bool fadeInk() const { return state_.fadeInk; }
    RGBA penColor() const { return state_.penColor; }
    double penSize() const { return state_.penSize; }
    bool drawMode() const { return state_.drawMode; }
    bool inkHidden() const { return state_.inkHidden; }
    const std::map<std::uint32_t, Entry>& entries() const { return panels_.entries(); }
    StickyInkServices* sticky() const { return sticky_.get(); }
    // Hands the overlay its sticky-ink engine, made by the StickyInk subsystem at launch.
    void setSticky(std::unique_ptr<StickyInkServices> sticky) override;
    // The bar beside a selection; none without panels.
    EditBar* editBar() const { return editBar_.get(); }
    InkCommands& commands() { return commands_; }

    // Shows the manager's notices (board pattern, disappearing ink): the services' toast on
    // the display under the pointer unless replaced; none shows nothing.
    void setToastPresenter(std::function<void(const Toast&)> presenter);

    // The overlay's clock and the pointer's global location (Qt coordinates).
    double now() const;
    QPointF pointerLocation() const;

    // --- Panels and draw mode ---
    void rebuildPanels();
    void setDrawMode(bool on);

    // The display under the pointer, else the primary one, else the first; none without
    // displays.
    QScreen* screenUnderMouse() const override;
    // The canvases of the attached displays, in display-number order.
    std::vector<InkCanvasView*> canvases() const { return panels_.canvases(); }
    // For tests: the detached displays' canvases.
    std::vector<InkCanvasView*> detachedCanvases() const { return panels_.detachedCanvases(); }
    // The canvas and canvas point of ink under a global point (Qt coordinates), for the
    // right-click grab; none in draw mode, with hidden ink or when nothing is hit.
    std::optional<std::pair<InkCanvasView*, Point>> canvasForGrab(QPointF global) const;
    // X window ids of the attached panels, the windows captures keep so the ink shows.
    std::vector<std::uint32_t> overlayWindowIDs() const { return panels_.windowIDs(); }
    // Moves a stroke or text to another display's canvas, keeping its place on the screen.
    void move(const DrawingItem& item, InkCanvasView* from, InkCanvasView* to);
    // The canvas that now holds an item moved to another display; none when it never moved.
    InkCanvasView* home(const DrawingItem& item) const { return commands_.home(item); }

    // --- Drawing commands ---
    void setTool(Tool newTool);
    void setColor(const RGBA& color);
    void setSize(double size);
    void undo();
    void redo();
    void clear();
    void redrawAll() override;
    void spotlightMoved();
    void beginEdit();
    void didAdd(const InkStrokePtr& stroke, InkCanvasView* canvas);
    void didAdd(const std::vector<InkStrokePtr>& strokes, InkCanvasView* canvas);
    void didReplace(InkCanvasView* canvas, const std::vector<InkStrokePtr>& before,
                    const std::vector<InkStrokePtr>& after);
    void closeBoard();
    void cancelTextGrab();
    // Saves the display under the pointer, with its ink unless the ink is hidden, as a picture
    // and puts it on the clipboard.
    void takeScreenshot();
    // Starts text grab (the next box dragged is read and copied), or cancels a waiting one.
    void startTextGrab();
    void selectAll();
    void cycleBoard();
    void cycleBoardPattern();
    void setBoardPattern(int pattern);
    void toggleFadeInk();
    void setFadeInk(bool on);
    void setInkHidden(bool hidden);
    // True while draw mode is on only because Ctrl+Alt is held; read and written by the
    // shell's hold-to-draw. Turning draw mode off clears it.
    bool temporary() const { return state_.temporary; }
    void setTemporary(bool on) { state_.temporary = on; }

    // --- Drawing files ---
    // The panels and dialogs that saving and opening show; the system's unless replaced.
    const DrawingFilePanels& filePanels() const { return filePanels_; }
    void setFilePanels(DrawingFilePanels panels);
    // Saves every display's ink to a drawing file the user chooses.
    void saveDrawing();
    // Lets the user choose a drawing file and opens it.
    void openDrawing();
    // Reads a drawing file off the main thread, then puts it on the displays as one undo step
    // and turns draw mode on; an unreadable or far too large file is reported in a dialog.
    // Returns at once; `done` (optional) runs on the main thread once the file is placed (true)
    // or refused (false), never after the manager is gone.
    void openDrawing(const QString& path, std::function<void(bool opened)> done = {});

    // --- Phone pen ---
    // Applies one phone event to the canvas of a display. Events for a display that is not
    // attached, and events whose numbers cannot be drawn, are ignored.
    void remoteInput(const RemoteInput& input, std::uint32_t displayNumber);
    void remoteInput(const RemoteInput& input, QScreen* screen);
    // Ends the phone stroke or erase in progress, if any, recording it.
    void remoteEnded();
    // The canvas of the phone stroke or erase in progress; none between them.
    InkCanvasView* remoteCanvas() const;

    // Text grab hands its rectangle over here.
    void finishTextGrab(const Rect& rect, InkCanvasView* canvas);

private:
    // --- What sticky ink reads and sets ---
    std::vector<StickyCanvas*> stickyCanvases() const override;
    bool boardShown() const override { return state_.board != Board::none; }
    void moveToCanvas(const DrawingItem& item, StickyCanvas* from, StickyCanvas* to) override;

    // The phone stroke or erase in progress.
    struct RemoteState
    {
        QPointer<InkCanvasView> canvas;
        std::optional<std::vector<InkStrokePtr>> eraseBefore;
        // The displays as the panels were last built for them: every phone event finds its
        // display here, since asking the system is a round trip to the X server.
        std::vector<OverlayDisplay> displays;
    };

    void post();
    void setBoard(Board newBoard);
    // finishActive() then commitText() on every attached canvas.
    void finishPendingInk();
    void watchDisplays();
    // The board's system-wide Esc and the right-click grab (OverlayManagerTaps.cpp).
    void makeSystemInput();
    bool grabAt(QPoint global);
    void grabDragTo(QPoint global);
    void grabReleaseAt(QPoint global);
    // Writes a saved drawing to the chosen file, and puts a read one on the displays
    // (OverlayManagerFiles.cpp).
    void writeDrawing(const DrawingFile& document, const QString& location);
    void placeDrawing(const DrawingFile& file);

    // Declared first so that it goes last: its steps may hold cleared panels.
    UndoHistory history_;
    AppServices services_;
    OverlayEnvironment environment_;
    DrawingState state_;
    DisplayPanels panels_;
    InkCommands commands_;
    std::unique_ptr<BoardEscapeServices> boardEsc_;
    std::unique_ptr<RightClickGrab> rightGrab_;
    QPointer<InkCanvasView> grabbing_; // the canvas of the right-click grab in progress
    // Made on first use: a headless overlay never captures the screen.
    std::unique_ptr<Screenshots> screenshots_;
    std::unique_ptr<TextGrab> textGrab_;
    TextGrab& textGrab();
    std::unique_ptr<StickyInkServices> sticky_;
    RemoteState remote_;
    std::function<void(const Toast&)> toastPresenter_;
    DrawingFilePanels filePanels_ = DrawingFilePanels::system();
    // Last, so it goes first: it observes the manager and reads its panels.
    std::unique_ptr<EditBar> editBar_;
    // Reads drawing files; made on first use. Goes before everything else, finishing a read in
    // progress, whose result then finds the manager gone and is dropped.
    std::shared_ptr<SerialQueue> fileReader_;
};

} // namespace zevrin
