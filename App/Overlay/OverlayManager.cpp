/*
 * Builds the drawing state from the settings, keeps the panels in step with the attached displays
 * and switches draw mode on every canvas. Display signals lead through a queued call to
 * rebuildPanels(), which gives the same display list to the panels and to the phone input.
 * Switching draw mode off first winds down selections, borrowed tools and pending ink, then
 * refreshes canvases and panels, and ends in post(), which tells observers that the state has
 * changed. Time and pointer come from the environment, with a fallback where a function is empty.
 */
#include "Overlay/OverlayManager.h"

#include "Foundation/Panels/Toast.h"
#include "Input/RightClickGrab.h"
#include "Overlay/EditBar.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/OverlaySettings.h"
#include "Overlay/TextItem.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

#include <string>

namespace zevrin {

OverlayManager::OverlayManager(Creation creation, AppServices services,
                               std::optional<OverlayEnvironment> environment)
    : services_(services), environment_(environment ? std::move(*environment)
                                                    : OverlayEnvironment::system(services.clock)),
      panels_(*this), commands_(*this, history_, panels_)
{
    const UserDefaults& d = services_.settings;
    state_.tool = OverlaySettings::tool(d);
    state_.boardPattern = OverlaySettings::boardPattern(d);
    state_.fadeInk = OverlaySettings::fadeInk(d);
    state_.lastInkActivity = now();
    state_.penColor = OverlaySettings::penColor(d);
    state_.penSize = OverlaySettings::penSize(d);
    // The history lives inside the manager, so the callback never outlives it.
    history_.onChange = [this] { post(); };
    // The screen is looked up when a toast is shown, so the notice follows the pointer.
    toastPresenter_ = [this](const Toast& toast) {
        services_.toast.show(toast.title, toast.detail, toast.symbol, toast.seconds,
                             screenUnderMouse());
    };
    // A headless manager stops here, with its state and history usable but no display signals
    // connected and editBar() null.
    if (creation == Creation::headless)
        return;
    rebuildPanels();
    watchDisplays();
    if (environment_.systemInput)
        makeSystemInput();
    editBar_ = std::make_unique<EditBar>(*this);
}

OverlayManager::~OverlayManager()
{
    // The listeners go first: no Esc or right click reaches a manager being taken apart.
    rightGrab_.reset();
    boardEsc_.reset();
    // Members are destroyed after this body, history_ last of them; a change reported during that
    // time would otherwise call post() on a manager already partly gone.
    history_.onChange = nullptr;
}

void OverlayManager::setSticky(std::unique_ptr<StickyInkServices> sticky)
{
    sticky_ = std::move(sticky);
}

std::vector<StickyCanvas*> OverlayManager::stickyCanvases() const
{
    const std::vector<InkCanvasView*> all = canvases();
    // A vector of canvas views does not convert to a vector of base pointers, so each pointer is
    // converted on its own.
    return std::vector<StickyCanvas*>(all.begin(), all.end());
}

void OverlayManager::moveToCanvas(const DrawingItem& item, StickyCanvas* from, StickyCanvas* to)
{
    // Every sticky canvas of this overlay is one of its canvas views.
    move(item, static_cast<InkCanvasView*>(from), static_cast<InkCanvasView*>(to));
}

void OverlayManager::record(std::function<void()> undo, std::function<void()> redo)
{
    history_.record(std::move(undo), std::move(redo));
}

void OverlayManager::clearHistory()
{
    history_.clear();
}

void OverlayManager::setToastPresenter(std::function<void(const Toast&)> presenter)
{
    toastPresenter_ = std::move(presenter);
}

void OverlayManager::setFilePanels(DrawingFilePanels panels)
{
    filePanels_ = std::move(panels);
}

double OverlayManager::now() const
{
    // Calling an empty std::function throws, hence the check.
    return environment_.clock ? environment_.clock() : services_.clock.now();
}

QPointF OverlayManager::pointerLocation() const
{
    return environment_.pointer ? environment_.pointer() : QPointF();
}

void OverlayManager::post()
{
    services_.notifications.post(overlayChanged, this);
}

void OverlayManager::watchDisplays()
{
    // The system settles a display change in several steps; one rebuild after the last of
    // them sees the final arrangement.
    auto rebuildLater = [this] {
        // Queued, so the rebuild runs from the event loop after the signal's handlers have
        // returned, and is dropped if the manager is destroyed first.
        QMetaObject::invokeMethod(this, &OverlayManager::rebuildPanels, Qt::QueuedConnection);
    };
    auto watch = [this, rebuildLater](QScreen* screen) {
        // Qt ends this connection when either the screen or the manager is destroyed, so a removed
        // screen needs no disconnecting.
        connect(screen, &QScreen::geometryChanged, this, rebuildLater);
    };
    // Screens already attached send no screenAdded, so they are watched from here.
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, rebuildLater](QScreen* screen) {
        watch(screen);
        rebuildLater();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, rebuildLater);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, rebuildLater);
}

void OverlayManager::rebuildPanels()
{
    std::vector<OverlayDisplay> displays =
        environment_.displays ? environment_.displays() : std::vector<OverlayDisplay>{};
    // Must come before the move below, which empties the list into remote_.
    panels_.rebuild(displays);
    // Like the panels, the phone's displays stay as they were while the system reports none.
    if (!displays.empty())
        remote_.displays = std::move(displays);
}

// --- Draw mode ---

void OverlayManager::setDrawMode(bool on)
{
    Log::debug(std::string("drawMode ") + (on ? "true" : "false"));
    if (!on) {
        state_.editFromMouse = false;
        // The tool set aside for editing returns first, so that the text grab check below judges
        // the restored tool.
        if (state_.toolBeforeEdit) {
            state_.tool = *state_.toolBeforeEdit;
            state_.toolBeforeEdit.reset();
        }
        for (InkCanvasView* canvas : canvases())
            canvas->clearSelection();
        if (state_.tool == Tool::textGrab) {
            // If the remembered tool is text grab as well, the pen stands in, so draw mode is not
            // left with text grab still chosen.
            state_.tool = state_.grabPrevTool == Tool::textGrab ? Tool::pen : state_.grabPrevTool;
            for (InkCanvasView* canvas : canvases())
                canvas->toolChanged();
        }
        // Pending ink is finished while the undo group is still open, so a step it records joins
        // that group.
        finishPendingInk();
        history_.endGroup();
        state_.temporary = false;
    }
    // Stored before the loops below: applyDrawModeLook() is handed only the panel, not the new
    // mode.
    state_.drawMode = on;
    const QPointF pointer = pointerLocation();
    for (InkCanvasView* canvas : canvases()) {
        canvas->update();
        canvas->moveRing(canvas->localPoint(pointer));
    }
    // While a board shows without a system-wide Esc listener, the key panel keeps the focus so
    // that Esc typed on it can still close the board.
    const bool giveUpKey = state_.board == Board::none || (boardEsc_ && boardEsc_->isListening());
    for (const auto& [number, entry] : entries()) {
        panels_.applyDrawModeLook(*entry.panel);
        if (!on && giveUpKey)
            entry.panel->resignKey();
        entry.panel->orderFront();
    }
    if (on) {
        // Entering draw mode brings hidden ink back, as strokes drawn on a hidden canvas could not
        // be seen. The flag and the canvases change together.
        if (state_.inkHidden) {
            state_.inkHidden = false;
            for (InkCanvasView* canvas : canvases())
                canvas->show();
            post();
        }
        // Only the panel under the pointer takes the keyboard; if there is none, the focus is left
        // as it is.
        if (OverlayPanel* panel = panels_.panelAt(pointer))
            panel->makeKey();
    }
    for (InkCanvasView* canvas : canvases())
        canvas->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    post();
}

// --- Lookups ---

QScreen* OverlayManager::screenUnderMouse() const
{
    const QPointF pointer = pointerLocation();
    const std::vector<OverlayDisplay> displays =
        environment_.displays ? environment_.displays() : std::vector<OverlayDisplay>{};
    for (const OverlayDisplay& display : displays) {
        // A display without a Qt screen is passed over even when it holds the pointer, and the
        // primary screen answers instead.
        if (display.screen && QRectF(display.frame).contains(pointer))
            return display.screen;
    }
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

std::optional<std::pair<InkCanvasView*, Point>> OverlayManager::canvasForGrab(QPointF global) const
{
    if (state_.drawMode || state_.inkHidden)
        return std::nullopt;
    for (InkCanvasView* canvas : canvases()) {
        const std::optional<Point> local = canvas->localPoint(global);
        if (!local)
            continue;
        const auto& strokes = canvas->strokes();
        // The result names the canvas and point but no item, so the first hit settles it; strokes
        // and texts are searched from the back of their lists.
        for (auto it = strokes.rbegin(); it != strokes.rend(); ++it) {
            if ((*it)->hit(*local, 10))
                return std::pair{canvas, *local};
        }
        const auto& texts = canvas->texts();
        for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
            if ((*it)->hitBounds().contains(*local))
                return std::pair{canvas, *local};
        }
    }
    return std::nullopt;
}

void OverlayManager::move(const DrawingItem& item, InkCanvasView* from, InkCanvasView* to)
{
    commands_.move(item, from, to);
}

} // namespace zevrin
