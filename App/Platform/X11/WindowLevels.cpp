#include "Platform/X11/WindowLevels.h"

#include "Platform/X11/X11.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace zevrin {

WindowLevels& WindowLevels::shared()
{
    static WindowLevels* registry = new WindowLevels; // lives for the whole run
    return *registry;
}

WindowLevels::~WindowLevels()
{
    for (auto& e : entries_) {
        if (e.window)
            e.window->removeEventFilter(this);
    }
}

WindowLevels::Entry* WindowLevels::find(const QWidget* window)
{
    if (!window)
        return nullptr;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.window == window; });
    return it == entries_.end() ? nullptr : &*it;
}

const WindowLevels::Entry* WindowLevels::find(const QWidget* window) const
{
    return const_cast<WindowLevels*>(this)->find(window);
}

void WindowLevels::prune()
{
    std::erase_if(entries_, [](const Entry& e) { return e.window.isNull(); });
}

void WindowLevels::bringToTop(Entry& entry)
{
    entry.order = nextOrder_++;
}

void WindowLevels::setLevel(QWidget* window, int level)
{
    if (!window)
        return;
    prune();
    if (Entry* e = find(window)) {
        if (e->level == level)
            return;
        e->level = level;
        bringToTop(*e);
    } else {
        entries_.push_back(Entry{window, level, 0});
        bringToTop(entries_.back());
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { prune(); });
    }
    if (window->isVisible())
        restack();
}

std::optional<int> WindowLevels::level(const QWidget* window) const
{
    if (const Entry* e = find(window))
        return e->level;
    return std::nullopt;
}

void WindowLevels::remove(QWidget* window)
{
    if (!window)
        return;
    window->removeEventFilter(this);
    std::erase_if(entries_, [&](const Entry& e) { return e.window == window || !e.window; });
}

void WindowLevels::raise(QWidget* window)
{
    Entry* e = find(window);
    if (!e)
        return;
    bringToTop(*e);
    restack();
}

std::vector<QWidget*> WindowLevels::stackingOrder() const
{
    std::vector<const Entry*> sorted;
    for (const auto& e : entries_) {
        if (e.window)
            sorted.push_back(&e);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
        return a->level != b->level ? a->level < b->level : a->order < b->order;
    });
    std::vector<QWidget*> out;
    out.reserve(sorted.size());
    for (const Entry* e : sorted)
        out.push_back(e->window.data());
    return out;
}

void WindowLevels::restack()
{
    lastRestack_.clear();
    for (QWidget* w : stackingOrder()) {
        const auto lvl = level(w);
        // internalWinId() is 0 until the native window exists; asking for winId() here would
        // create windows as a side effect.
        if (!lvl || *lvl <= normal || !w->isVisible() || w->internalWinId() == 0)
            continue;
        lastRestack_.push_back(static_cast<std::uint32_t>(w->internalWinId()));
    }
    xcb_connection_t* c = X11::connection();
    if (!c || lastRestack_.empty())
        return;
    // Each request puts one window on top of all its siblings, so going bottom to top leaves
    // the highest level uppermost.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    for (std::uint32_t id : lastRestack_)
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c);
}

bool WindowLevels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (Entry* e = find(w)) {
            // Showing orders the window to the front of its level. The show event comes
            // before the native window is mapped, so restack once more when the event loop
            // has run the map as well.
            bringToTop(*e);
            restack();
            QTimer::singleShot(0, this, [this] { restack(); });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zevrin
