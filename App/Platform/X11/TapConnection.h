#pragma once
// A private X connection for watching and grabbing the keyboard and mouse system-wide, used only
// by the event-tap thread. Keeping it apart from Qt's connection means a slow user interface
// never delays a grabbed event, and the grab decisions never wait behind painting.
//
// Threads: the connection itself is thread-safe (XCB), but the object keeps small tables (the
// key symbols, the raw-key selection); call it from the event-tap thread only.
//
// X errors never end the process: every request that can fail is a checked request, and its
// error becomes an answer (`GrabResult::taken` for another client's grab).

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace zevrin::X11 {

// Modifier bits of an X event's state and of a key grab.
namespace Modifier {
constexpr std::uint16_t shift = 1U << 0;
constexpr std::uint16_t capsLock = 1U << 1;
constexpr std::uint16_t control = 1U << 2;
constexpr std::uint16_t alt = 1U << 3;     // Mod1
constexpr std::uint16_t numLock = 1U << 4; // Mod2
constexpr std::uint16_t super = 1U << 6;   // Mod4
// Shift, Control, Alt and Super: the ones that make a different shortcut. Caps Lock and Num Lock
// are states, not part of a chord.
constexpr std::uint16_t chordMask = shift | control | alt | super;
constexpr std::uint16_t button1 = 1U << 8;
constexpr std::uint16_t anyButton = 0x1F00;
} // namespace Modifier

// Key symbols used by the taps.
namespace KeySym {
constexpr std::uint32_t escape = 0xff1b;
}

struct InputEvent
{
    enum class Kind {
        keyPress,
        keyRelease,
        // A key pressed anywhere, seen through XInput2 even while another client holds a grab.
        rawKeyPress,
        // A key let go anywhere (only while `listenRawKeyChanges` is on); no modifiers given.
        rawKeyRelease,
        buttonPress,
        buttonRelease,
        motion,
        // A mouse button pressed anywhere (only while `listenRawInput` is on); `button` is
        // set, the position is not.
        rawButtonPress,
        // The pointer moved anywhere (only while `listenRawInput` is on); no position given.
        rawMotion,
    };
    Kind kind = Kind::keyPress;
    std::uint8_t keycode = 0;
    std::uint32_t keysym = 0;    // of the key's first level; 0 for pointer events
    std::uint16_t modifiers = 0; // the X state mask before the event
    std::uint32_t time = 0;      // server milliseconds
    std::uint8_t button = 0;
    std::int16_t rootX = 0;
    std::int16_t rootY = 0;
};

enum class GrabResult {
    grabbed,
    taken,  // another client holds it (BadAccess)
    failed, // no such key, no connection, or another error
};

enum class PointerRelease {
    replay, // give the grabbed click to the window beneath as if never grabbed
    keep,   // keep the pointer grabbed until the button goes up
};

struct PointerState
{
    std::uint16_t modifiers = 0;
    bool anyButtonDown = false;
};

class TapConnection
{
public:
    // Connects to $DISPLAY; null when there is no X server.
    static std::unique_ptr<TapConnection> open();
    ~TapConnection();
    TapConnection(const TapConnection&) = delete;
    TapConnection& operator=(const TapConnection&) = delete;

    // The file descriptor to wait on for events.
    int fd() const;

    // Grabs the key of `keysym` with exactly `modifiers` on the root, in every lock-modifier
    // variant (none, Caps Lock, Num Lock, both), so the grab holds whatever the locks are. All
    // variants or none: a partial grab is undone.
    GrabResult grabKey(std::uint32_t keysym, std::uint16_t modifiers);
    void ungrabKey(std::uint32_t keysym, std::uint16_t modifiers);

    // Raw key presses from every keyboard, also those another client grabbed. False when the
    // server lacks XInput 2.
    bool listenRawKeys(bool on);
    // Raw key presses and releases, for watching the modifiers without polling. Independent of
    // `listenRawKeys`: either being on keeps the presses coming. False without XInput 2.
    bool listenRawKeyChanges(bool on);
    // Every key press and release, button press and pointer move system-wide, for watching
    // input without grabbing any of it. Independent of the two above. False without XInput 2.
    bool listenRawInput(bool on);

    // A synchronous passive grab of `button` on the root, in every lock-modifier variant and
    // with any other modifiers: the pointer freezes at each press until `release` is called.
    GrabResult grabButtonSync(std::uint8_t button);
    void ungrabButton(std::uint8_t button);
    void release(PointerRelease how, std::uint32_t time);

    PointerState pointerState();
    // Key codes that are down now.
    std::set<std::uint8_t> keysDown();
    // Key codes of the modifier keys (Shift, Control, Alt, Super, the locks).
    std::set<std::uint8_t> modifierKeycodes();

    // Hands every waiting event to `handle`, in order; returns false when the connection broke.
    bool drain(const std::function<void(const InputEvent&)>& handle);
    void flush();

private:
    struct Impl;
    explicit TapConnection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace zevrin::X11
