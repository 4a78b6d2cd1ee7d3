#pragma once
// Waiting for the event-tap thread instead of for time: a negative check ("the grab kept the
// key", "the shortcut no longer fires") holds once the taps have handled the input sent so far.

namespace zevrin {
class TapThread;
}

namespace zevrin::test {

// Returns once the event-tap thread has handled every event the X server sent it for the input
// sent so far, and the X server and the application have handled what its handlers did about
// them (a replayed click, a closure handed to the main thread). Not while a tap handler may be
// asking the main thread (a grabbed button waiting for its decision): this blocks the main
// thread until the tap thread answers.
bool syncWithTaps(TapThread& taps);

} // namespace zevrin::test
