#include "Core/Ink/UndoHistory.h"

#include <memory>
#include <utility>

namespace zevrin {

bool UndoHistory::canUndo() const
{
    return !undoStack.empty() || (group && !group->empty());
}

bool UndoHistory::canRedo() const
{
    return !redoStack.empty();
}

void UndoHistory::record(std::function<void()> undo, std::function<void()> redo)
{
    if (replaying)
        return;
    Action action{std::move(undo), std::move(redo)};
    if (group) {
        group->push_back(std::move(action));
        return;
    }
    push(std::move(action));
}

void UndoHistory::beginGroup()
{
    if (!group)
        group.emplace();
}

void UndoHistory::endGroup()
{
    if (!group)
        return;
    auto steps = std::make_shared<const std::vector<Action>>(std::move(*group));
    group.reset();
    if (steps->empty())
        return;
    push(Action{[steps] {
                    for (auto it = steps->rbegin(); it != steps->rend(); ++it) {
                        if (it->undo)
                            it->undo();
                    }
                },
                [steps] {
                    for (const Action& step : *steps) {
                        if (step.redo)
                            step.redo();
                    }
                }});
}

void UndoHistory::undo()
{
    replayLast(undoStack, redoStack, &Action::undo);
}

void UndoHistory::redo()
{
    // The step goes straight back onto the undo stack, not through push(): the remaining undone
    // steps stay available for the next redo.
    replayLast(redoStack, undoStack, &Action::redo);
}

void UndoHistory::replayLast(std::vector<Action>& from, std::vector<Action>& to,
                             std::function<void()> Action::*closure)
{
    endGroup();
    if (from.empty())
        return;
    Action action = std::move(from.back());
    from.pop_back();
    replay(action.*closure);
    to.push_back(std::move(action));
    notify();
}

void UndoHistory::clear()
{
    undoStack.clear();
    redoStack.clear();
    group.reset();
    notify();
}

void UndoHistory::push(Action action)
{
    undoStack.push_back(std::move(action));
    redoStack.clear();
    notify();
}

void UndoHistory::notify() const
{
    if (onChange)
        onChange();
}

void UndoHistory::replay(const std::function<void()>& closure)
{
    // Restores the previous state rather than false, and also when the closure throws, so that
    // a nested or failed replay never leaves recording switched off or on by mistake.
    struct Guard
    {
        bool& flag;
        bool previous;
        ~Guard() { flag = previous; }
    } guard{replaying, replaying};
    replaying = true;
    if (closure)
        closure();
}

} // namespace zevrin
