#pragma once
// Esc closes a shown board even while another program has the keyboard. While a board is shown,
// the Esc key (with no Shift, Control, Alt or Super; any Caps Lock or Num Lock state) is grabbed
// on the root window through the event-tap thread, so the press comes to us instead of the
// focused program. Each press then goes first to an open text, then to draw mode, then to the
// board. Held Esc closes the board once: its auto-repeat presses are swallowed without action.
// Shift+Esc and the other chords are not grabbed and reach the focused program untouched.
//
// Threads: `start`, `stop` and the action run on the main thread; the key handler runs on the
// event-tap thread and only hands the action to the main thread, never waiting. The fields below
// `taps_` are the tap thread's.

#include "Input/TapThread.h"
#include "Overlay/OverlayServices.h"

#include <QObject>

#include <functional>
#include <memory>

namespace zevrin {

class BoardEscape final : public BoardEscapeServices
{
public:
    // What the escape needs of the overlay manager, main thread only.
    struct Overlay
    {
        // Commits the text of the first canvas whose text editor is open; false when none is.
        std::function<bool()> commitOpenText;
        std::function<bool()> drawMode;
        std::function<void(bool)> setDrawMode;
        std::function<void()> closeBoard;
    };

    BoardEscape(Overlay overlay, TapThread& taps);
    ~BoardEscape() override;
    BoardEscape(const BoardEscape&) = delete;
    BoardEscape& operator=(const BoardEscape&) = delete;

    // Begins listening; does nothing while listening. Called when the board changes to white
    // or black.
    void start() override;
    // Ends listening. Called when the board changes to none.
    void stop() override;
    bool isListening() const override { return listening_; }

    // One Esc press while a board shows: an open text, else draw mode, else the board.
    void escape();

private:
    void handle(const X11::InputEvent& event);

    Overlay overlay_;
    TapThread& taps_;
    // Context of the queued actions: they die with it.
    std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
    bool listening_ = false; // main thread

    int handler_ = 0;              // tap thread
    bool escapeDown_ = false;      // tap thread
    std::uint32_t releasedAt_ = 0; // tap thread: time of the last Esc release
};

} // namespace zevrin
