#pragma once
// The clicks, pointer moves and key presses of a recording, as the editor's automatic zoom and
// click rings need them: what happened inside the recorded area, stamped with the movie time.
// Written when the recording is saved as the recording's event log (RecEventLog: "<movie>.json"
// in the event-log folder, which also holds the pointer and camera tracks).
//
// What is kept: left and right button presses ("L", "R"), moves ("M") at most ten a second and
// only after the pointer went 2 points or more since the last kept move, and key presses ("K")
// without the keyboard's repeats, without presses of modifier keys alone (Ctrl, Alt, Shift...)
// and without the recorder's own Ctrl+Alt+R that stops the recording. Only when the movie clock
// runs (never while paused), only inside the area (its left and bottom edges belong to it, its
// right and top edges do not), and never over one of the application's own visible control
// windows (the control bar, the teleprompter); the windows that appear in the recording (the
// drawing overlays) do count.
// Which key was pressed is never kept: only that one was, and where the pointer was.
//
// Positions are global points with the origin at the bottom-left of the primary screen
// (ScreenSpace); logged positions are points from the area's top-left corner, y downwards.
//
// Main thread only.

#include "Core/Edit/RecEvents.h"
#include "Input/GlobalInput.h"
#include "Recorder/RecorderHooks.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zevrin {

class RecEventRecorder final : public EventLogHook
{
public:
    static constexpr double moveSeconds = 0.1;
    static constexpr double moveDistance = 2;
    // The letter of the recorder's own shortcut, Ctrl+Alt+R (its key symbol).
    static constexpr std::uint32_t recordShortcutKey = 'r';

    // Where the recorder reads the world; each left empty takes the real one.
    struct Sources
    {
        // The pointer in global bottom-left points.
        std::function<Point()> pointer;
        // Whether one of the application's own control windows takes the pointer at a point.
        std::function<bool(Point)> onControls;
        // The event-log folder (the user's by default).
        std::filesystem::path folder;
    };

    // `input` is watched while the log runs; without one nothing is logged.
    explicit RecEventRecorder(GlobalInput* input, Sources sources = {});
    ~RecEventRecorder() override;
    RecEventRecorder(const RecEventRecorder&) = delete;
    RecEventRecorder& operator=(const RecEventRecorder&) = delete;

    void start(Rect area, VideoTime videoTime) override;
    void stop() override;
    void clear() override { events_.clear(); }
    void save(const QString& video) override;

    // Filters one event into the log (the watch calls it for every event).
    void note(const GlobalInput::Event& event);
    const std::vector<RecEvents::Event>& events() const { return events_; }
    bool isWatching() const { return watch_ != nullptr; }

    // Whether a visible, pointer-taking window of this application that is not part of the
    // recording covers `p`.
    static bool onControls(Point p);

private:
    struct LastMove
    {
        double t = 0;
        Point p;
    };

    GlobalInput* input_;
    Sources sources_;
    Rect area_;
    VideoTime videoTime_;
    std::vector<RecEvents::Event> events_;
    std::shared_ptr<void> watch_;
    std::optional<LastMove> lastMove_;
};

} // namespace zevrin
