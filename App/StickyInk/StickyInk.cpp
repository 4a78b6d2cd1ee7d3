/*
 * Ties each drawing to the window beneath it and makes it move, hide and return with that window.
 * A repeating tick reads the windows once, gives new items an anchor through entryFor, shifts
 * items by their window's movement and decides which ones show. A hidden item is parked, that is
 * moved a fixed distance away, and the anchor's parked flag records this, so flag and position
 * must change together. Entries whose item has left the canvases wait in gone_ until it returns or
 * dies. Ticks stop while there is no ink, and inkAdded restarts them.
 */
#include "StickyInk/StickyInk.h"

#include "Core/Sticky/WindowCover.h"
#include "Core/Sticky/WindowPages.h"
#include "Foundation/AppServices.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Foundation/PermissionNote.h"
#include "Foundation/Preferences.h"
#include "Overlay/TextItem.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Settings/UserDefaults.h"
#include "StickyInk/StickyItem.h"
#include "StickyInk/X11WindowSource.h"

#include <string>
#include <unistd.h>
#include <utility>

namespace zevrin {
namespace {

constexpr double park = StickyInkServices::parkDistance;

StickyInk::Anchor unanchored()
{
    return {};
}

} // namespace

// An entry does not keep its drawing alive: the result is empty once the last owner has let it go.
std::optional<DrawingItem> StickyInk::Entry::lock() const
{
    return std::visit(
        [](const auto& weak) -> std::optional<DrawingItem> {
            if (auto strong = weak.lock())
                return DrawingItem(std::move(strong));
            return std::nullopt;
        },
        item);
}

StickyInk::StickyInk(StickyHost& overlay, std::unique_ptr<WindowSource> windows,
                     ScrollWatch::StreamFactory streams)
    : overlay_(overlay), clock_(overlay.services().clock), windows_(std::move(windows)),
      watch_(
          clock_, [this] { return WindowSnapshot(windows_->read()); }, std::move(streams)),
      me_(static_cast<std::int32_t>(::getpid()))
{
    watch_.onFrame = [self = QPointer<StickyInk>(this)](const WindowIdentity& window,
                                                        const ContentFrame& frame, double scale) {
        if (self)
            self->received(window, frame, scale);
    };
    apply();
}

StickyInk::~StickyInk()
{
    if (tickHandle_)
        clock_.cancel(tickHandle_);
}

StickyInk& StickyInk::install(StickyHost& overlay)
{
    auto engine = std::make_unique<StickyInk>(overlay, std::make_unique<X11WindowSource>(),
                                              ScrollWatch::x11Streams());
    StickyInk& out = *engine;
    overlay.setSticky(std::move(engine));
    return out;
}

// --- The setting ---

bool StickyInk::enabled() const
{
    return Preferences::stickyInk(overlay_.services().settings);
}

// Switching on only starts the ticks, which anchor items as they meet them. Switching off has to
// bring parked drawings back before the tables are cleared, because afterwards nothing records
// that they were shifted.
void StickyInk::apply()
{
    if (enabled()) {
        tracking_ = true;
        if (!tickHandle_)
            scheduleTick();
        return;
    }
    tracking_ = false;
    if (tickHandle_) {
        clock_.cancel(tickHandle_);
        tickHandle_ = 0;
    }
    watch_.setWatched({});
    // gone_ counts too: an item taken off the canvas while parked would otherwise return at its
    // parked position.
    for (ItemMap<Entry>* table : {&entries_, &gone_}) {
        for (auto& [key, entry] : *table) {
            const std::optional<DrawingItem> item = entry.lock();
            if (item && entry.anchor.parked)
                StickyItem::moveBy(*item, -park, -park);
        }
        table->clear();
    }
    clearAllClips();
    overlay_.redrawAll();
    hiddenCount_ = 0;
}

void StickyInk::scheduleTick()
{
    tickHandle_ = clock_.after(tickSeconds, this, [this] {
        tickHandle_ = 0;
        tick();
        // The step may have switched tracking off (never today) or on again (apply() from a
        // toast's action); schedule only once. A step that found no ink is the last until ink
        // comes (inkAdded).
        if (tickHandle_)
            return;
        if (!enabled())
            tracking_ = false;
        else if (!idle_)
            scheduleTick();
    });
}

void StickyInk::inkAdded()
{
    if (!tracking_ || !idle_)
        return;
    idle_ = false;
    if (!tickHandle_)
        scheduleTick();
}

void StickyInk::clearAllClips()
{
    for (StickyCanvas* canvas : overlay_.stickyCanvases())
        canvas->replaceClips({});
}

// --- The canvas's calls ---

const StickyInk::Entry* StickyInk::findEntry(const DrawingItem& item) const
{
    const ItemIdentity key = identityOf(item);
    if (const auto it = entries_.find(key); it != entries_.end())
        return &it->second;
    if (const auto it = gone_.find(key); it != gone_.end())
        return &it->second;
    return nullptr;
}

StickyInk::Entry* StickyInk::findEntry(const DrawingItem& item)
{
    return const_cast<Entry*>(std::as_const(*this).findEntry(item));
}

// Forgets the anchors, so the next tick treats the items as new and ties them to whatever window
// is then under their centre.
void StickyInk::placed(const std::vector<DrawingItem>& items)
{
    for (const DrawingItem& item : items) {
        entries_.erase(identityOf(item));
        gone_.erase(identityOf(item));
    }
}

void StickyInk::unpark(const std::vector<DrawingItem>& items)
{
    for (const DrawingItem& item : items) {
        Entry* entry = findEntry(item);
        if (!entry || !entry->anchor.parked || !entry->lock())
            continue;
        // Only the position and the flag change; the anchor stays, so the next tick parks the item
        // again if its window still does not show it.
        StickyItem::moveBy(item, -park, -park);
        entry->anchor.parked = false;
        if (entry->canvas)
            entry->canvas->markAllDirty();
    }
}

Point StickyInk::parkOffset(const DrawingItem& item) const
{
    const Entry* entry = findEntry(item);
    return entry && entry->anchor.parked ? Point{park, park} : Point{0, 0};
}

std::optional<StickyInk::Anchor> StickyInk::anchorOf(const DrawingItem& item) const
{
    const Entry* entry = findEntry(item);
    return entry ? std::optional<Anchor>(entry->anchor) : std::nullopt;
}

std::optional<double> StickyInk::movedAt(const WindowIdentity& window) const
{
    const auto it = movedAt_.find(window);
    return it == movedAt_.end() ? std::nullopt : std::optional<double>(it->second);
}

void StickyInk::setScale(const WindowIdentity& window, double pixelsPerPoint)
{
    scale_[window] = pixelsPerPoint;
}

void StickyInk::setRegion(const DrawingItem& item, std::optional<Rect> view,
                          std::optional<Rect> clear, Size captureSize)
{
    if (Entry* entry = findEntry(item)) {
        entry->anchor.view = view;
        entry->anchor.clear = clear;
        entry->anchor.viewSize = captureSize;
    }
}

// --- Geometry ---

std::optional<Point> StickyInk::offset(const StickyCanvas& canvas)
{
    const std::optional<Rect> frame = canvas.globalFrame();
    return frame ? std::optional<Point>(frame->origin) : std::nullopt;
}

StickyCanvas* StickyInk::canvas(Point point, StickyCanvas* except) const
{
    const std::optional<Rect> home = except ? except->globalFrame() : std::nullopt;
    if (!home || home->contains(point))
        return nullptr;
    for (StickyCanvas* other : overlay_.stickyCanvases()) {
        if (other == except)
            continue;
        if (const std::optional<Rect> frame = other->globalFrame(); frame && frame->contains(point))
            return other;
    }
    return nullptr;
}

// Turns the recorded region from capture pixels into global points. With scale 2, a window at
// (100, 50) and a region at (20, 40) of 200 × 100 pixels, the result starts at (110, 70) and
// measures 100 × 50. An empty result means there is no usable region, and tick() then tests the
// item's whole rectangle and sets no clip.
std::optional<Rect> StickyInk::viewGlobal(const Anchor& anchor, const Win& window) const
{
    const std::optional<Rect> r = anchor.clear ? anchor.clear : anchor.view;
    if (!r)
        return std::nullopt;
    const auto found = scale_.find(window.id);
    if (found == scale_.end() || found->second <= 0)
        return std::nullopt;
    // Captures cover the window's whole points only: a window 300.5 points wide is captured
    // 300 × k pixels wide, and its regions were recorded at that size.
    if (anchor.viewSize != ScrollFollow::captureSize(window.bounds.size, found->second))
        return std::nullopt;
    const double k = found->second;
    return Rect(window.bounds.minX() + r->minX() / k, window.bounds.minY() + r->minY() / k,
                r->width() / k, r->height() / k);
}

// --- Tracking ---

StickyInk::Anchor StickyInk::anchorAt(Point global, const WindowSnapshot& windows) const
{
    // The first match in list order wins. The program's own windows and those off the normal layer
    // are passed over, so ink ties to an ordinary window of another program.
    for (const Win& w : windows.list()) {
        if (w.layer != Win::normalLayer || w.pid == me_ || !w.bounds.contains(global))
            continue;
        Anchor anchor;
        anchor.window = w.id;
        anchor.origin = w.bounds.origin;
        anchor.page = WindowPages::pageKey(w.application, w.title);
        return anchor;
    }
    return unanchored();
}

StickyInk::Entry& StickyInk::entryFor(const DrawingItem& item, StickyCanvas* canvas,
                                      Point canvasOffset, const WindowSnapshot& windows,
                                      bool boardShown)
{
    const ItemIdentity key = identityOf(item);
    if (const auto it = entries_.find(key); it != entries_.end()) {
        it->second.canvas = canvas->guarded();
        return it->second;
    }
    // Moving the node keeps what was learned, the parked flag included, so an item that left while
    // hidden can still be brought back from its parked position. Pending doubts are reset and
    // recheck is set, because the content may have changed in the meantime.
    if (auto back = gone_.extract(key)) {
        Entry& entry = back.mapped();
        entry.canvas = canvas->guarded();
        if (entry.anchor.isAnchored()) {
            entry.anchor.recheck = true;
            entry.anchor.pending = 0;
            entry.anchor.unsure = false;
        }
        return entries_.insert(std::move(back)).position->second;
    }
    Entry entry;
    std::visit([&](const auto& strong) { entry.item = strong; }, item);
    entry.canvas = canvas->guarded();
    const Rect area = StickyItem::rect(item);
    // An item first met while the board shows, without any window or with an empty area gets an
    // entry with no anchor. That lasts: later ticks find the entry and do not try again until
    // placed() removes it.
    if (!boardShown && !windows.isEmpty() && !area.isNull())
        entry.anchor = anchorAt(StickyItem::centre(item) + canvasOffset, windows);
    return entries_.emplace(key, std::move(entry)).first->second;
}

void StickyInk::tick()
{
    ++steps_;
    const std::vector<StickyCanvas*> canvases = overlay_.stickyCanvases();
    bool anyInk = false;
    for (const StickyCanvas* canvas : canvases)
        anyInk = anyInk || canvas->holdsInk();
    idle_ = !anyInk;
    if (!anyInk) {
        if (!entries_.empty()) {
            std::vector<ItemIdentity> all;
            for (const auto& [key, entry] : entries_)
                all.push_back(key);
            retire(all);
        }
        hiddenCount_ = 0;
        clearAllClips();
        watch_.setWatched({});
        return;
    }

    const WindowSnapshot windows(windows_->read());
    const bool boardShown = overlay_.boardShown();
    const double now = clock_.now();
    std::set<ItemIdentity, std::owner_less<>> seen;
    std::set<WindowIdentity> live;
    int hidden = 0;
    std::vector<DisplayMove> moves;

    for (StickyCanvas* canvas : canvases) {
        const std::optional<Point> g = offset(*canvas);
        if (!g)
            continue;
        ItemMap<Rect> clips;
        bool changed = false;
        for (const DrawingItem& item : canvas->stickyItems()) {
            const ItemIdentity key = identityOf(item);
            seen.insert(key);
            Anchor& a = entryFor(item, canvas, *g, windows, boardShown).anchor;
            if (!a.isAnchored())
                continue;

            // Moves the item only when it is not parked yet, but counts it on each tick, so the
            // total is right every time.
            const auto hide = [&] {
                if (!a.parked) {
                    StickyItem::moveBy(item, park, park);
                    a.parked = true;
                    changed = true;
                }
                ++hidden;
            };

            // A closed window is left out of live, which ends its capture and clears its stored
            // scale.
            if (closed_.isDead(a.window)) {
                hide();
                continue;
            }
            live.insert(a.window);
            const Win* win = windows.find(a.window);
            // The origin is left alone while the window is off screen; when it returns, the
            // difference from the old origin covers all the movement missed.
            if (!win) {
                hide();
                continue;
            }

            // Follow the window, parked or not.
            const double dx = win->bounds.minX() - a.origin.x;
            const double dy = win->bounds.minY() - a.origin.y;
            // A window that went from (100, 100) to (130, 90) shifts the item by (30, -10). The
            // shift is relative, so it holds for a parked item as well.
            if (dx != 0 || dy != 0) {
                movedAt_[a.window] = now;
                StickyItem::moveBy(item, dx, dy);
                a.origin = win->bounds.origin;
                changed = true;
            }

            // Takes the parking shift out again and adds the canvas origin, so the tests below see
            // the place where the item would appear, in global points.
            const double back = a.parked ? -park : 0;
            const Rect rect = StickyItem::rect(item).offsetBy(back + g->x, back + g->y);

            bool show = false;
            // The order matters: the board, lost content and a different page each hide the item
            // before any region or cover is looked at. An item without a page key is not held to a
            // page.
            if (boardShown || a.lost) {
                show = false;
            } else if (a.page && WindowPages::pageKey(win->application, win->title) != a.page) {
                show = false;
            } else if (const std::optional<Rect> region = viewGlobal(a, *win); !region) {
                show = WindowCover::shows(*win, rect, windows.list(), me_);
            } else {
                const Rect inside = rect.intersection(*region);
                if (!inside.isNull() && inside.width() >= 1 && inside.height() >= 1) {
                    show = WindowCover::shows(*win, inside, windows.list(), me_);
                    // An item wholly inside its region needs no clip. Otherwise the region goes
                    // back to canvas coordinates, by taking off the origin added above.
                    if (show && !region->contains(rect))
                        clips[key] = region->offsetBy(-g->x, -g->y);
                }
            }

            if (!show) {
                hide();
                continue;
            }
            // Recorded now and done after the loops, since moving the item here would change the
            // canvases while they are walked.
            if (StickyCanvas* target = this->canvas(Point{rect.midX(), rect.midY()}, canvas))
                moves.push_back({item, canvas, target});
            if (a.parked) {
                StickyItem::moveBy(item, -park, -park);
                a.parked = false;
                changed = true;
            }
        }
        // Replaces the whole set, so an item that no longer needs a clip loses its old one.
        canvas->replaceClips(std::move(clips));
        if (changed)
            canvas->markAllDirty();
    }

    for (const DisplayMove& move : moves) {
        overlay_.moveToCanvas(move.item, move.from, move.to);
        if (auto it = entries_.find(identityOf(move.item)); it != entries_.end())
            it->second.canvas = move.to->guarded();
    }

    std::vector<ItemIdentity> unseen;
    for (const auto& [key, entry] : entries_) {
        if (!seen.contains(key))
            unseen.push_back(key);
    }
    // Items no longer met on a canvas but still held somewhere go to gone_; the rest are dropped.
    // Entries in gone_ whose item has since died are purged next.
    retire(unseen);
    std::erase_if(gone_, [](const auto& e) { return e.first.expired(); });

    const auto buried = closed_.bury(
        live, [&](const WindowIdentity& w) { return windows.contains(w); },
        [&](const WindowIdentity& w) { return windows_->exists(w); }, now);
    for (const WindowIdentity& w : buried) {
        live.erase(w);
        Log::debug("sticky: window " + std::to_string(w.id) +
                   " was closed; its drawings stay hidden");
    }
    // From here on live lacks the buried windows, so the scales, move times, following state and
    // watched set drop them together.
    std::erase_if(scale_, [&](const auto& e) { return !live.contains(e.first); });
    std::erase_if(movedAt_, [&](const auto& e) { return !live.contains(e.first); });
    follow_.keepOnly(live);

    watch_.setWatched(live);
    if (!live.empty())
        PermissionNote::needed(PermissionNote::Kind::screenRecording);

    learnNew(windows);
    recheckBack(windows);
    settlePending();

    setHidden(hidden);
}

void StickyInk::retire(const std::vector<ItemIdentity>& items)
{
    for (const ItemIdentity& key : items) {
        auto node = entries_.extract(key);
        if (!node || key.expired())
            continue;
        // A node insert is refused when the key is already there, so an older entry has to go
        // first for the newer one to be kept.
        gone_.erase(key);
        gone_.insert(std::move(node));
    }
}

void StickyInk::setHidden(int count)
{
    if (count == hiddenCount_)
        return;
    UserDefaults& settings = overlay_.services().settings;
    // Only a rise from none can bring the message, and the stored flag limits it to once: going
    // from 0 to 3 shows it the first time, from 3 to 5 does not.
    if (hiddenCount_ == 0 && count > 0 && !settings.get(tipShownKey)) {
        settings.set(tipShownKey, true);
        overlay_.services().toast.show(
            L10n::text(QStringLiteral("Your drawings went with the window")),
            L10n::text(QStringLiteral("They come back when the window does. Turn this off with "
                                      "the pin button or in Settings.")),
            QStringLiteral("pin"), 6, overlay_.screenUnderMouse(), 72);
    }
    hiddenCount_ = count;
}

} // namespace zevrin
