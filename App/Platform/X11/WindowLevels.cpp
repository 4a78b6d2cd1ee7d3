#include "Platform/X11/WindowLevels.h"

#include "Platform/Runtime/Log.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/X11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace zevrin {

// Hears the root window's children being mapped and restacked. The events go on to Qt as well:
// it keeps its own windows' state from the same stream.
class WindowLevels::RootWatch : public QAbstractNativeEventFilter
{
public:
    RootWatch(WindowLevels& levels, xcb_window_t root) : levels_(levels), root_(root) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t parent = XCB_NONE;
        xcb_window_t child = XCB_NONE;
        // Only a child being shown or moved in the stack can cover ours.
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            parent = e->event;
            child = e->window;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            parent = e->event;
            child = e->window;
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_circulate_notify_event_t*>(event);
            parent = e->event;
            child = e->window;
            break;
        }
        default:
            return false;
        }
        if (parent == root_ && child != root_)
            levels_.foreignWindowMoved();
        return false;
    }

private:
    WindowLevels& levels_;
    xcb_window_t root_;
};

WindowLevels& WindowLevels::shared()
{
    static WindowLevels* registry = new WindowLevels(Clock::system()); // lives for the whole run
    return *registry;
}

WindowLevels::WindowLevels(Clock& clock) : clock_(clock) {}

WindowLevels::~WindowLevels()
{
    if (rootWatch_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(rootWatch_.get());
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
        if (level > normal)
            watchRoot();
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

void WindowLevels::watchRoot()
{
    xcb_connection_t* c = X11::connection();
    const xcb_window_t root = X11::rootWindow();
    if (rootWatch_ || !c || root == 0 || !QCoreApplication::instance())
        return;
    // Event masks are per client: add ours to what Qt already selected on the root.
    X11::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
    if (!attributes)
        return;
    const std::uint32_t had = attributes->your_event_mask;
    if ((had & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) == 0) {
        const std::uint32_t mask = had | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    rootWatch_ = std::make_unique<RootWatch>(*this, root);
    QCoreApplication::instance()->installNativeEventFilter(rootWatch_.get());
}

void WindowLevels::foreignWindowMoved()
{
    // A burst of events (a window manager maps a frame, reparents, configures) needs one check.
    if (checkPending_)
        return;
    checkPending_ = true;
    QTimer::singleShot(0, this, [this] {
        checkPending_ = false;
        checkForeignAbove();
    });
}

bool WindowLevels::inTruce()
{
    const double now = clock_.now();
    if (truceUntil_ && now < *truceUntil_)
        return true;
    while (!recentForeignRestacks_.empty() && now - recentForeignRestacks_.front() > 1)
        recentForeignRestacks_.pop_front();
    if (static_cast<int>(recentForeignRestacks_.size()) < maxForeignRestacksPerSecond)
        return false;
    truceUntil_ = now + truceSeconds;
    recentForeignRestacks_.clear();
    Log::error("another program keeps raising its window above ours: not competing for a while");
    return true;
}

void WindowLevels::checkForeignAbove()
{
    xcb_connection_t* c = X11::connection();
    const xcb_window_t root = X11::rootWindow();
    if (!c || root == 0)
        return;
    std::vector<xcb_window_t> levelled;
    for (QWidget* w : stackingOrder()) {
        const auto lvl = level(w);
        if (lvl && *lvl > normal && w->isVisible() && w->internalWinId() != 0)
            levelled.push_back(static_cast<xcb_window_t>(w->internalWinId()));
    }
    if (levelled.empty())
        return;
    X11::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Children come bottom to top. Everything above our lowest level window must be ours.
    int lowest = -1;
    for (int i = 0; i < count && lowest < 0; ++i) {
        if (std::find(levelled.begin(), levelled.end(), children[i]) != levelled.end())
            lowest = i;
    }
    if (lowest < 0)
        return;
    const auto own = RecordedWindows::ownWindowIds();
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = lowest + 1; i < count; ++i) {
        if (std::find(own.begin(), own.end(), children[i]) == own.end())
            cookies.push_back(xcb_get_window_attributes(c, children[i]));
    }
    bool foreignAbove = false;
    for (auto cookie : cookies) {
        X11::Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, cookie, nullptr));
        // Windows that show nothing (unmapped, input-only) cover nothing.
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class != XCB_WINDOW_CLASS_INPUT_ONLY)
            foreignAbove = true;
    }
    if (!foreignAbove || inTruce())
        return;
    recentForeignRestacks_.push_back(clock_.now());
    ++foreignRestackCount_;
    restack();
    // Look once more when the other program has had a moment: a raise it sent while we were
    // restacking can land after ours, and under load its notify may come folded into one we
    // already answered. The truce bounds how often this can repeat.
    QTimer::singleShot(followUpMilliseconds, this, [this] { foreignWindowMoved(); });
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
