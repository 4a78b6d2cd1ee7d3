#pragma once
// The undo and redo memory of all on-screen drawing: one timeline shared by every display.
//
// The history knows nothing of strokes, texts or canvases. Each undoable change arrives as a
// pair of closures, one taking the change back and one making it again, and the closures
// capture what they need: the items strongly, their canvas weakly, so that a step whose canvas
// has gone simply does nothing when replayed but still moves between the stacks.
//
// Three rules keep the timeline sane:
// - Recording a new step forgets everything that was undone (the redo stack empties).
// - While a closure is being replayed nothing can be recorded: whatever the closure does that
//   would normally record a step (removing a stroke, say) is dropped.
// - Steps recorded between beginGroup() and endGroup() become one step; groups do not nest.
//
// Nothing is ever dropped from the bottom: the history keeps every step of the run, each step
// holding only what its closures capture.
//
// Main thread only; no locks.

#include <functional>
#include <optional>
#include <vector>

namespace zevrin {

class UndoHistory
{
public:
    // One undoable step; it owns what its closures capture for as long as it sits on a stack.
    struct Action
    {
        std::function<void()> undo;
        std::function<void()> redo;
    };

    UndoHistory() = default;
    // One history per timeline: copying would replay the same captured items twice.
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Called after every change of the stacks.
    std::function<void()> onChange;

    // True when there is a step to take back, including one in the open group.
    bool canUndo() const;
    bool canRedo() const;

    // Records a step that has already been done; neither closure runs here.
    void record(std::function<void()> undo, std::function<void()> redo);

    void beginGroup();
    void endGroup();
    void undo();
    void redo();
    // Forgets every step and the open group.
    void clear();

private:
    void push(Action action);
    void notify() const;
    // Closes an open group, then takes the last step of `from`, runs its closure and puts the
    // step on `to`.
    void replayLast(std::vector<Action>& from, std::vector<Action>& to,
                    std::function<void()> Action::*closure);
    // Runs one closure with recording switched off.
    void replay(const std::function<void()>& closure);

    std::vector<Action> undoStack;
    std::vector<Action> redoStack;
    std::optional<std::vector<Action>> group;
    bool replaying = false;
};

} // namespace zevrin
