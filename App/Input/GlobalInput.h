#pragma once
// Mouse buttons, pointer moves and keys pressed anywhere on the screen, as the event log and the
// presenter effects watch them. Nothing is grabbed: every event still reaches the window it was
// meant for. The application's one source of such input is its event-tap thread; the shell
// hands an implementation over it to whoever needs one, and tests hand in a fake.
//
// Events arrive on the main thread. A key held down until the keyboard repeats it arrives
// again with `repeat` set (a press of a key that is already down). Moves are coalesced: while
// one waits for the main thread, further moves are dropped, since a watcher reads the pointer's
// place itself when a move arrives.

#include <cstdint>
#include <functional>
#include <memory>

namespace zevrin {

class GlobalInput
{
public:
    struct Event
    {
        enum class Kind { leftDown, rightDown, otherDown, move, keyDown };
        Kind kind = Kind::move;
        // Key presses only: a key already down, pressed again by the keyboard's repeat.
        bool repeat = false;
        // Key presses only: the X key symbol of the key's first level, and the X modifier
        // state (X11::Modifier bits) when it went down.
        std::uint32_t keysym = 0;
        std::uint16_t modifiers = 0;
    };
    using Handler = std::function<void(const Event&)>;

    virtual ~GlobalInput() = default;
    // Calls `handler` on the main thread for every event until the returned watch (never null)
    // is let go; nothing arrives when no input can be watched (no X server, no XInput 2).
    virtual std::shared_ptr<void> watch(Handler handler) = 0;

protected:
    // A watch that calls `end` when it is let go.
    static std::shared_ptr<void> watchEndingWith(std::function<void()> end)
    {
        struct Watch
        {
            std::function<void()> end;
            ~Watch()
            {
                if (end)
                    end();
            }
        };
        auto watch = std::make_shared<Watch>();
        watch->end = std::move(end);
        return watch;
    }
};

} // namespace zevrin
