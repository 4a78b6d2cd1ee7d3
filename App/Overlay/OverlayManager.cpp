#include "Overlay/OverlayManager.h"

#include "Foundation/Panels/Toast.h"
#include "Foundation/Preferences.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/OverlaySettings.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

#include <set>
#include <string>

namespace zevrin {

OverlayManager::OverlayManager(Creation creation, OverlayEnvironment environment)
    : environment_(std::move(environment))
{
    const UserDefaults& d = UserDefaults::standard();
    tool_ = OverlaySettings::tool(d);
    boardPattern_ = OverlaySettings::boardPattern(d);
    fadeInk_ = OverlaySettings::fadeInk(d);
    lastInkActivity = now();
    penColor_ = Preferences::penColor();
    penSize_ = OverlaySettings::penSize(d);
    // The history lives inside the manager, so the callback never outlives it.
    history.onChange = [this] { post(); };
    toastPresenter = [this](const Toast& toast) {
        zevrin::Toast::shared().show(toast.title, toast.detail, toast.symbol, toast.seconds,
                                     screenUnderMouse());
    };
    if (creation == Creation::headless)
        return;
    rebuildPanels();
    watchDisplays();
}

OverlayManager::~OverlayManager()
{
    history.onChange = nullptr;
}

double OverlayManager::now() const
{
    return environment_.clock ? environment_.clock() : 0;
}

QPointF OverlayManager::pointerLocation() const
{
    return environment_.pointer ? environment_.pointer() : QPointF();
}

void OverlayManager::post()
{
    NotificationCenter::defaultCenter().post(overlayChanged, this);
}

void OverlayManager::watchDisplays()
{
    // The system settles a display change in several steps; one rebuild after the last of
    // them sees the final arrangement.
    auto rebuildLater = [this] {
        QMetaObject::invokeMethod(this, &OverlayManager::rebuildPanels, Qt::QueuedConnection);
    };
    auto watch = [this, rebuildLater](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, rebuildLater);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, rebuildLater](QScreen* screen) {
        watch(screen);
        rebuildLater();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, rebuildLater);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, rebuildLater);
}

// --- Panels ---

void OverlayManager::applyDrawModeLook(OverlayPanel& panel) const
{
    panel.setIgnoresMouseEvents(!drawMode_);
    panel.setBackground(drawMode_ ? OverlayPanel::drawModeBackground() : QColor(Qt::transparent));
}

OverlayManager::Entry OverlayManager::makeEntry(const OverlayDisplay& display)
{
    auto panel = std::make_shared<OverlayPanel>(display.frame);
    auto* canvas = new InkCanvasView(QRect(QPoint(0, 0), display.frame.size()), *this, panel.get());
    canvas->setVisible(!inkHidden_);
    panel->setCanvas(canvas);
    applyDrawModeLook(*panel);
    panel->orderFront();
    return Entry{std::move(panel), canvas};
}

void OverlayManager::rebuildPanels()
{
    const std::vector<OverlayDisplay> displays =
        environment_.displays ? environment_.displays() : std::vector<OverlayDisplay>{};
    // Mid-change the system may report no display at all; keep everything as it is.
    if (displays.empty())
        return;
    std::set<std::uint32_t> seen;
    for (const OverlayDisplay& display : displays) {
        seen.insert(display.number);
        if (!entries_.contains(display.number)) {
            if (auto back = detached_.find(display.number); back != detached_.end()) {
                Entry entry = std::move(back->second);
                detached_.erase(back);
                entry.canvas->setVisible(!inkHidden_);
                applyDrawModeLook(*entry.panel);
                entry.panel->orderFront();
                entries_[display.number] = std::move(entry);
                Log::debug("screen " + std::to_string(display.number) +
                           " is back: its drawings show again");
            }
        }
        if (auto found = entries_.find(display.number); found != entries_.end()) {
            found->second.panel->setGeometry(display.frame);
            found->second.canvas->setGeometry(QRect(QPoint(0, 0), display.frame.size()));
        } else {
            entries_[display.number] = makeEntry(display);
        }
    }
    std::vector<std::uint32_t> gone;
    for (const auto& [number, entry] : entries_) {
        if (!seen.contains(number))
            gone.push_back(number);
    }
    for (std::uint32_t number : gone)
        detach(number);
}

void OverlayManager::detach(std::uint32_t number)
{
    auto found = entries_.find(number);
    if (found == entries_.end())
        return;
    Entry entry = std::move(found->second);
    entries_.erase(found);
    entry.canvas->finishActive();
    entry.canvas->commitText();
    entry.canvas->clearSelection();
    entry.panel->orderOut();
    if (!entry.canvas->strokes.empty() || !entry.canvas->texts.empty())
        detached_[number] = std::move(entry);
}

std::vector<InkCanvasView*> OverlayManager::canvases() const
{
    std::vector<InkCanvasView*> out;
    out.reserve(entries_.size());
    for (const auto& [number, entry] : entries_)
        out.push_back(entry.canvas);
    return out;
}

std::vector<InkCanvasView*> OverlayManager::detachedCanvases() const
{
    std::vector<InkCanvasView*> out;
    for (const auto& [number, entry] : detached_)
        out.push_back(entry.canvas);
    return out;
}

// --- Draw mode ---

void OverlayManager::setDrawMode(bool on)
{
    Log::debug(std::string("drawMode ") + (on ? "true" : "false"));
    if (!on) {
        editFromMouse = false;
        if (toolBeforeEdit) {
            tool_ = *toolBeforeEdit;
            toolBeforeEdit.reset();
        }
        for (InkCanvasView* canvas : canvases())
            canvas->clearSelection();
        if (tool_ == Tool::textGrab) {
            tool_ = grabPrevTool_ == Tool::textGrab ? Tool::pen : grabPrevTool_;
            for (InkCanvasView* canvas : canvases())
                canvas->toolChanged();
        }
        finishPendingInk();
        history.endGroup();
        temporary = false;
    }
    drawMode_ = on;
    const QPointF pointer = pointerLocation();
    for (InkCanvasView* canvas : canvases()) {
        canvas->update();
        canvas->moveRing(canvas->localPoint(pointer));
    }
    // While a board shows without a system-wide Esc listener, the key panel keeps the focus so
    // that Esc typed on it can still close the board.
    const bool giveUpKey = board_ == Board::none || (boardEsc_ && boardEsc_->isListening());
    for (const auto& [number, entry] : entries_) {
        applyDrawModeLook(*entry.panel);
        if (!on && giveUpKey)
            entry.panel->resignKey();
        entry.panel->orderFront();
    }
    if (on) {
        if (inkHidden_) {
            inkHidden_ = false;
            for (InkCanvasView* canvas : canvases())
                canvas->show();
            post();
        }
        if (OverlayPanel* panel = panelUnderMouse())
            panel->makeKey();
    }
    for (InkCanvasView* canvas : canvases())
        canvas->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    post();
}

// --- Lookups ---

OverlayPanel* OverlayManager::panelUnderMouse() const
{
    if (entries_.empty())
        return nullptr;
    const QPointF pointer = pointerLocation();
    for (const auto& [number, entry] : entries_) {
        if (entry.canvas->localPoint(pointer))
            return entry.panel.get();
    }
    return entries_.begin()->second.panel.get();
}

InkCanvasView* OverlayManager::canvasUnderMouse() const
{
    const QPointF pointer = pointerLocation();
    for (const auto& [number, entry] : entries_) {
        if (entry.canvas->localPoint(pointer))
            return entry.canvas;
    }
    return nullptr;
}

QScreen* OverlayManager::screenUnderMouse() const
{
    const QPointF pointer = pointerLocation();
    const std::vector<OverlayDisplay> displays =
        environment_.displays ? environment_.displays() : std::vector<OverlayDisplay>{};
    for (const OverlayDisplay& display : displays) {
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
    if (drawMode_ || inkHidden_)
        return std::nullopt;
    for (InkCanvasView* canvas : canvases()) {
        const std::optional<Point> local = canvas->localPoint(global);
        if (!local)
            continue;
        for (auto it = canvas->strokes.rbegin(); it != canvas->strokes.rend(); ++it) {
            if ((*it)->hit(*local, 10))
                return std::pair{canvas, *local};
        }
        for (auto it = canvas->texts.rbegin(); it != canvas->texts.rend(); ++it) {
            if ((*it)->hitBounds().contains(*local))
                return std::pair{canvas, *local};
        }
    }
    return std::nullopt;
}

std::vector<std::uint32_t> OverlayManager::overlayWindowIDs() const
{
    std::vector<std::uint32_t> ids;
    for (const auto& [number, entry] : entries_) {
        if (const std::uint32_t id = entry.panel->windowNumber())
            ids.push_back(id);
    }
    return ids;
}

// --- Moving items between displays ---

void OverlayManager::move(const DrawingItem& item, InkCanvasView* from, InkCanvasView* to)
{
    if (!from || !to || !from->window() || !to->window())
        return;
    // Adding d to a point of the source display gives the same screen place on the target.
    const QPoint source = from->window()->geometry().topLeft();
    const QPoint target = to->window()->geometry().topLeft();
    const double dx = source.x() - target.x();
    const double dy = source.y() - target.y();
    if (const auto* stroke = std::get_if<InkStrokePtr>(&item)) {
        from->remove(*stroke);
        (*stroke)->transform(AffineTransform::translation(dx, dy));
        homes_[ItemIdentity(*stroke)] = Home{ItemIdentity(*stroke), to};
        to->add(*stroke);
    } else if (const auto* text = std::get_if<TextItemPtr>(&item)) {
        from->removeText(*text);
        (*text)->origin = (*text)->origin + Point{dx, dy};
        homes_[ItemIdentity(*text)] = Home{ItemIdentity(*text), to};
        to->addText(*text);
    }
    pruneHomes();
}

void OverlayManager::pruneHomes()
{
    std::erase_if(homes_, [](const auto& record) { return record.second.item.expired(); });
}

InkCanvasView* OverlayManager::home(const DrawingItem& item) const
{
    const auto found = homes_.find(identityOf(item));
    if (found == homes_.end() || found->second.item.expired())
        return nullptr;
    return found->second.canvas.data();
}

} // namespace zevrin
