#pragma once
// The one recorder of the run, from the record command to the saved file, and its disk rules:
// where recordings live, how much room is left for them, and the launch-time sweep of temporary
// files (the rules themselves are in Core/RecordingsFolder).
//
// This build has no recording engine yet, so the recorder stays idle: `toggle` says so in the
// log, and a quit finds nothing to stop and hears back at once. The state machine and its
// notification are already the ones the toolbar, the shortcuts and the quit guard rely on.
//
// Main thread only, except the static disk rules.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace zevrin {

class NotificationCenter;

class RecorderController
{
public:
    enum class State { idle, choosing, counting, recording, finishing };

    // Posted at every state change, with the controller as object.
    static inline const QString stateChanged = QStringLiteral("Zevrin.recorderStateChanged");

    explicit RecorderController(NotificationCenter& notifications);
    RecorderController(const RecorderController&) = delete;
    RecorderController& operator=(const RecorderController&) = delete;

    State state() const { return state_; }
    // Counting down, recording or finishing: a quit must wait for the recorder.
    bool inProgress() const;

    // The record command: opens the setup when idle, closes it while choosing, cancels a
    // countdown, stops and saves a recording; does nothing while finishing.
    void toggle();
    // Brings the recorder to rest for a quit, then calls `done` once on the main thread: a
    // recording is stopped and saved, a countdown or the setup is cancelled.
    void finishForQuit(std::function<void()> done);
    // Shows the saved card for a file the recorder or the editor wrote.
    void showSaved(const QString& path);

    // "Zevrin" in the user's videos folder, as an absolute path. Reading it creates nothing.
    static QString folder();

    // Bytes left on the volume of the recordings folder; nothing when it cannot be told, which
    // callers take as enough room.
    static std::optional<std::int64_t> freeSpace();

    // Removes or puts back the stale temporary files of the recordings folder and logs each
    // one. Meant for a background thread: it takes no locks and touches no shared state.
    static void sweepTemp(std::chrono::system_clock::time_point now);
    static void sweepTemp(const QString& recordingsFolder,
                          std::chrono::system_clock::time_point now);

private:
    // Every change is announced, so the toolbar's record item follows.
    void setState(State state);

    NotificationCenter& notifications_;
    State state_ = State::idle;
};

} // namespace zevrin
