#pragma once
// The stacking of the application's floating windows. Panels, bars, tips and notices each float
// at a numbered level (the overlay panels at 25, the edit bar at 26, dialogs at 27, tips at 28,
// the toast at 33 …); a window at a higher level is always above one at a lower level, and
// among windows of one level the one shown or raised last is on top.
//
// X11 has no levels, so one registry keeps them: whenever a registered window is shown or
// raised, every visible registered window above level 0 is restacked bottom to top with
// ConfigureWindow(stack mode Above). Level 0 windows are ordinary managed windows; the window
// manager stacks those and they are left alone here.
//
// Other programs do not know our levels: a window they map or raise lands above ours. The
// registry watches the root window's children (SubstructureNotify) and, when a foreign window
// that shows ends up above one of our level windows, restacks ours in level order again. It
// restacks only when the order is really wrong, so restacking makes no events that start it
// over, and it stops competing for a while with a program that keeps raising itself above
// us (another override-redirect window fighting for the top), instead of flickering with it.
//
// Main thread only. The registry follows its windows: it hears their show events and forgets
// a window when it is destroyed. The truce runs on the registry's clock, and every registry
// keeps its own: a test that provokes one on its own registry and clock leaves the
// application's registry as it was.

#include "Platform/Runtime/Clock.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace zevrin {

class WindowLevels : public QObject
{
    Q_OBJECT

public:
    static constexpr int normal = 0;
    // The level of the overlay panels and the brush ring.
    static constexpr int status = 25;

    // The application's registry, on the system clock.
    static WindowLevels& shared();

    // `clock` must outlive the registry.
    explicit WindowLevels(Clock& clock);
    ~WindowLevels() override;

    // Registers a top-level window at a level, or moves it to another level (then it goes on
    // top of its new level).
    void setLevel(QWidget* window, int level);
    std::optional<int> level(const QWidget* window) const;
    void remove(QWidget* window);

    // Puts a registered window on top of its level and restacks (ordering it to the front).
    void raise(QWidget* window);

    // The registered windows from bottom to top, visible or not.
    std::vector<QWidget*> stackingOrder() const;

    // Sends the stacking requests for the visible registered windows above level 0. Happens by
    // itself when a registered window is shown.
    void restack();

    // For tests: what the last restack asked the X server for, bottom to top.
    const std::vector<std::uint32_t>& lastRestack() const { return lastRestack_; }
    // For tests: how often a foreign window above ours made the registry restack.
    int foreignRestacks() const { return foreignRestackCount_; }

    // A program that raises itself above us this often within a second is not fought: the
    // registry stops re-raising for `truceSeconds`.
    static constexpr int maxForeignRestacksPerSecond = 10;
    static constexpr double truceSeconds = 5;
    static constexpr int followUpMilliseconds = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        QPointer<QWidget> window;
        int level = 0;
        std::uint64_t order = 0; // larger = raised later
    };

    class RootWatch;
    friend class RootWatch;

    Entry* find(const QWidget* window);
    const Entry* find(const QWidget* window) const;
    void bringToTop(Entry& entry);
    void prune();
    void watchRoot();
    void foreignWindowMoved();
    void checkForeignAbove();
    bool inTruce();

    std::vector<Entry> entries_;
    std::uint64_t nextOrder_ = 1;
    std::vector<std::uint32_t> lastRestack_;

    std::unique_ptr<RootWatch> rootWatch_;
    bool checkPending_ = false;
    int foreignRestackCount_ = 0;
    Clock& clock_;
    // The clock's times of the recent foreign restacks, oldest first.
    std::deque<double> recentForeignRestacks_;
    std::optional<double> truceUntil_;
};

} // namespace zevrin
