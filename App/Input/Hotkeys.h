#pragma once
// Global shortcuts (Ctrl+Alt+letter) and hold-to-draw.
//
// `HotkeyCenter` grabs each chord on the root window through the event-tap thread's connection.
// An exclusive key grab comes first; when another program already holds the chord (the server
// answers BadAccess) the chord is watched instead through XInput 2 raw key presses, which arrive
// whatever grabs exist: the shortcut then works in Zevrin while the other program acts on it
// too ("shared"). The user is told once, a little after a pass of registrations, which shortcuts
// are shared.
//
// Threads: registration, the actions, the note and `actions_` belong to the main thread; the
// chord tables below `taps_` belong to the event-tap thread, whose key handler only hands the
// shortcut's id to the main thread.
//
// `ModifierHold` reports a hold of Ctrl and Alt alone: it begins after `delay` seconds unless
// another key was pressed meanwhile, pauses while a mouse button is down, and ends when Ctrl or
// Alt is let go or Shift or Super joins. It sleeps while no modifier is held: the raw (XInput 2)
// press and release of a modifier key wake it on the tap thread, and only while Ctrl and Alt are
// down does it poll the keys and buttons, 30 times a second. A server without XInput 2 gets the
// poll all the time. Its decision logic (`tick`) takes the keyboard state and the time from
// outside, so tests drive it with a fake state and a manual clock.
//
// Threads: the callbacks are set before `start` and only ever read and called on the main
// thread (`canBegin` through `askMain`, the others queued), so the main thread sees `onBegin`
// and `onEnd` strictly alternate. `isActive` and `cancelled` are atomics that both threads
// touch; the rest of the hold's state belongs to the tap thread. `stop` and `cancel` are for
// the main thread: `stop` waits until no poll runs, drops the calls still queued and ends a
// hold whose beginning the main thread has seen.

#include "Input/TapThread.h"
#include "Platform/Runtime/Clock.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zevrin {

class HotkeyCenter
{
public:
    static constexpr double sharedNoteSeconds = 2.0;
    static constexpr double failedNoteSeconds = 10.5;
    static constexpr double noteShownSeconds = 8;

    static HotkeyCenter& shared();
    HotkeyCenter(TapThread& taps, Clock& clock);
    ~HotkeyCenter();
    HotkeyCenter(const HotkeyCenter&) = delete;
    HotkeyCenter& operator=(const HotkeyCenter&) = delete;

    // Ctrl+Alt with the key of `keysym` (a lower-case letter's keysym is its ASCII code). True
    // when the chord is grabbed, exclusively or shared; false when neither worked. Registering
    // an id again replaces its action. Main thread.
    bool registerControlOption(std::uint32_t keysym, std::uint32_t id,
                               std::function<void()> action);
    void unregisterAll();

    // "Ctrl+Alt+D"; a key that is not a letter shows as "#" and its number.
    static QString chordName(std::uint32_t keysym);
    static QString letter(std::uint32_t keysym);

    const std::vector<QString>& sharedShortcuts() const { return shared_; }
    int failedCount() const { return failedCount_; }

    // Shows the shared-shortcut note; by default the toast under the pointer.
    std::function<void(const QString& title, const QString& detail)> showNote;

private:
    void queueSharedNote();
    void showSharedNote();
    void handle(const X11::InputEvent& event);

    TapThread& taps_;
    Clock& clock_;
    std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
    // Main thread:
    std::map<std::uint32_t, std::function<void()>> actions_;
    std::vector<QString> shared_;
    int failedCount_ = 0;
    bool sharedNoteQueued_ = false;
    // Event-tap thread:
    int handler_ = 0;
    std::map<std::uint32_t, std::uint32_t> exclusiveIds_; // keysym -> id
    std::map<std::uint32_t, std::uint32_t> sharedIds_;
    bool listeningRaw_ = false;
};

// The keyboard and mouse as the hold detector sees them at one tick.
struct HoldInput
{
    std::uint16_t modifiers = 0;     // X state mask
    std::set<std::uint8_t> keysDown; // non-modifier key codes
    bool mouseDown = false;
};

class ModifierHold
{
public:
    static constexpr double pollSeconds = 1.0 / 30;

    // How the hold's calls reach the main thread: queued from the tap thread (`canBegin` asked
    // with a time limit), or in place for tests that call `tick` themselves.
    enum class MainCalls { queued, inPlace };
    static constexpr double canBeginWithinSeconds = 0.15;

    // `now` gives seconds on the clock the hold is timed by (the application's Clock).
    explicit ModifierHold(std::function<double()> now, MainCalls calls = MainCalls::queued);
    ~ModifierHold();
    ModifierHold(const ModifierHold&) = delete;
    ModifierHold& operator=(const ModifierHold&) = delete;

    std::function<void()> onBegin;
    std::function<void()> onEnd;
    std::function<bool()> canBegin;
    double delay = 0.35;

    // Starts, or restarts, the polling on the event-tap thread. Main thread.
    void start(TapThread& taps);
    // Ends the polling; an active hold ends with `onEnd`. Main thread.
    void stop();
    // The hold in progress will not begin until Ctrl and Alt are let go; an active hold stays
    // active until then. Any thread.
    void cancel() { cancelled_ = true; }

    // Whether the keys and buttons are being polled now (only while Ctrl and Alt are down, or
    // all the time without XInput 2). Main thread; asks the tap thread.
    bool polling();

    // One poll with what the keyboard and mouse show now. Event-tap thread (or a test).
    void tick(const HoldInput& input);
    // Tap thread (or a test in place): only the detector's own thread may read it.
    bool isActive() const { return isActive_; }
    bool cancelled() const { return cancelled_; }

    // From the main thread, for a shortcut pressed with Ctrl+Alt: no hold may begin until Ctrl
    // and Alt are let go. `alsoRunning` lets go of a hold that already began as well, without
    // calling `onEnd` (the shell keeps draw mode on). Applied on the tap thread, in order with
    // its polls, so the decision fields keep a single owner.
    enum class Cancel { waiting, alsoRunning };
    void cancel(Cancel which);

private:
    enum class Call { begin, end };
    // Reads the keyboard and mouse and ticks; keeps the poll running while Ctrl and Alt are
    // down. Tap thread.
    void poll();
    void callMain(Call call);
    void deliver(Call call);
    bool mayBegin();

    std::function<double()> now_;
    MainCalls calls_;
    TapThread* taps_ = nullptr;
    // Tap thread: the poll's timer while one runs, the raw-key handler, whether modifier changes
    // arrive as events.
    int timer_ = 0;
    int handler_ = 0;
    bool watching_ = false;
    std::set<std::uint8_t> modifierCodes_;
    std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
    // Both threads:
    std::atomic<bool> isActive_ = false;
    std::atomic<bool> cancelled_ = false;
    // Bumped by `stop`: calls queued before it are dropped.
    std::atomic<std::uint64_t> generation_ = 0;
    // Main thread: `onBegin` was delivered and `onEnd` not yet.
    bool begunOnMain_ = false;
    // Event-tap thread:
    std::optional<double> heldSince_;
    bool mouseBusy_ = false;
    std::set<std::uint8_t> keysAtStart_;
};

} // namespace zevrin
