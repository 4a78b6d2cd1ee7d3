#pragma once
// The one way out of the application. The status menu's Quit, the toolbar's exit item, the
// quit signals and the end of the desktop session all call `requestQuit`, which asks
// `shouldTerminate`:
//   - a quit already waiting for the recorder: wait on (no second wait);
//   - an editor still saving: ask "A video is still saving"; "Keep saving" cancels the quit,
//     "Quit" cancels every save (each waits at most two seconds) and goes on;
//   - a recording counting down, running or finishing: wait until the recorder has stopped
//     and saved it, then end;
//   - otherwise end now.
// Ending runs `terminate`, which unregisters the global shortcuts, writes the settings and
// leaves the event loop.
//
// The question is answered later (no event loop runs inside a quit request): while it shows,
// the answer is "later", a second request asks nothing more, and the user's answer ends the
// process or leaves it running.
//
// What the guard looks at comes in as hooks, so tests hand in fake editors and a fake
// recorder. Main thread only.

#include <QObject>

#include <functional>
#include <vector>

namespace zevrin {

class QuitGuard : public QObject
{
public:
    enum class Answer { terminateNow, terminateCancel, terminateLater };

    struct Hooks
    {
        // The cancel-for-quit actions of the open editors that are saving, in list order.
        std::function<std::vector<std::function<void()>>()> savingEditors;
        // Shows the question; `answer` runs once, true for "Quit". It may run at once.
        std::function<void(std::function<void(bool quit)> answer)> askQuitWhileSaving;
        std::function<void()> drawModeOff;
        // A recording counts down, runs or finishes.
        std::function<bool()> recordingInProgress;
        // Stops and saves it, then calls back once.
        std::function<void(std::function<void()> done)> finishRecorderForQuit;
        // Ends the process.
        std::function<void()> terminate;
    };

    explicit QuitGuard(Hooks hooks, QObject* parent = nullptr);

    // The decision; starts the wait for the recorder when that is the answer.
    Answer shouldTerminate();
    // Asks, and ends the process when the answer is to end now.
    void requestQuit();

    bool finishingForQuit() const { return finishingForQuit_; }

    // The question of the default hook, in the branded dialog.
    static void askInDialog(std::function<void(bool quit)> answer);

private:
    // What follows a "Quit" (or no saving editor at all): the wait for the recorder, or the end.
    Answer afterSaves();

    Hooks hooks_;
    bool finishingForQuit_ = false;
    bool asking_ = false;
};

} // namespace zevrin
