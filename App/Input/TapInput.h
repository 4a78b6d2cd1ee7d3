#pragma once
// The recorder's view of input anywhere on the screen, over the application's one event-tap
// thread: XInput 2 raw events, so nothing is grabbed and nothing waits for us. The tap thread
// listens only while someone watches.
//
// Threads: the tap thread keeps the set of keys down (a press of a key in it is a repeat) and
// whether a move waits for the main thread; watchers are kept and called on the main thread.

#include "Input/GlobalInput.h"
#include "Input/TapThread.h"

#include <memory>

namespace zevrin {

class TapInput final : public GlobalInput
{
public:
    explicit TapInput(TapThread& taps);
    ~TapInput() override;
    TapInput(const TapInput&) = delete;
    TapInput& operator=(const TapInput&) = delete;

    std::shared_ptr<void> watch(Handler handler) override;

private:
    struct State;
    void listen(bool on);

    TapThread& taps_;
    std::shared_ptr<State> state_;
};

} // namespace zevrin
