#include "Core/Ink/UndoHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zevrin;

namespace {

// A history whose steps write what they do into a log, and which counts its change calls.
struct Recorder
{
    UndoHistory history;
    std::vector<std::string> log;
    int changes = 0;

    Recorder()
    {
        history.onChange = [this] { ++changes; };
    }

    void step(const std::string& name)
    {
        history.record([this, name] { log.push_back("undo " + name); },
                       [this, name] { log.push_back("redo " + name); });
    }
};

using Log = std::vector<std::string>;

} // namespace

TEST(UndoHistory, FreshHistoryDoesNothing)
{
    Recorder r;
    EXPECT_FALSE(r.history.canUndo());
    EXPECT_FALSE(r.history.canRedo());
    r.history.undo();
    r.history.redo();
    r.history.endGroup();
    EXPECT_EQ(r.changes, 0);
    EXPECT_TRUE(r.log.empty());
}

TEST(UndoHistory, UndoAndRedoWalkTheTimeline)
{
    Recorder r;
    r.step("a");
    r.step("b");
    EXPECT_EQ(r.changes, 2);
    r.history.undo();
    r.history.undo();
    EXPECT_FALSE(r.history.canUndo());
    r.history.redo();
    EXPECT_EQ(r.log, (Log{"undo b", "undo a", "redo a"}));
    EXPECT_TRUE(r.history.canUndo());
    EXPECT_TRUE(r.history.canRedo()); // b can still be redone
    EXPECT_EQ(r.changes, 5);

    // A new step forgets what was undone.
    r.step("c");
    EXPECT_FALSE(r.history.canRedo());
    r.history.redo();
    r.history.undo();
    EXPECT_EQ(r.log.back(), "undo c");
    EXPECT_EQ(r.changes, 7);
}

TEST(UndoHistory, StepsRecordedWhileReplayingAreDropped)
{
    Recorder r;
    // Like removing a stroke during undo, which would itself record a step.
    r.history.record([&] { r.step("inner"); }, [&] { r.step("inner"); });
    r.history.undo();
    EXPECT_FALSE(r.history.canUndo());
    EXPECT_TRUE(r.history.canRedo());
    r.history.redo();
    EXPECT_TRUE(r.history.canUndo());
    EXPECT_FALSE(r.history.canRedo());
    r.history.undo();
    EXPECT_FALSE(r.history.canUndo());
    // Recording works again once the replay has finished.
    r.step("after");
    EXPECT_TRUE(r.history.canUndo());
    EXPECT_TRUE(r.log.empty());
}

TEST(UndoHistory, GroupIsOneStep)
{
    Recorder r;
    r.history.beginGroup();
    r.history.beginGroup(); // groups do not nest
    r.step("1");
    r.step("2");
    r.history.beginGroup();
    r.step("3");
    EXPECT_EQ(r.changes, 0);
    EXPECT_TRUE(r.history.canUndo());
    r.history.endGroup();
    EXPECT_EQ(r.changes, 1);
    r.history.endGroup(); // nothing open any more
    EXPECT_EQ(r.changes, 1);

    r.history.undo();
    EXPECT_FALSE(r.history.canUndo());
    EXPECT_EQ(r.log, (Log{"undo 3", "undo 2", "undo 1"}));
    r.log.clear();
    r.history.redo();
    EXPECT_EQ(r.log, (Log{"redo 1", "redo 2", "redo 3"}));
    EXPECT_EQ(r.changes, 3);
}

TEST(UndoHistory, EmptyGroupLeavesNoTrace)
{
    Recorder r;
    r.step("a");
    r.history.undo();
    r.history.beginGroup();
    EXPECT_FALSE(r.history.canUndo());
    r.history.endGroup();
    EXPECT_EQ(r.changes, 2);
    EXPECT_TRUE(r.history.canRedo()); // an empty group does not forget the redo step
}

TEST(UndoHistory, UndoAndRedoCloseAnOpenGroup)
{
    Recorder r;
    r.history.beginGroup();
    r.step("a");
    r.history.undo();
    EXPECT_EQ(r.log, (Log{"undo a"}));
    EXPECT_EQ(r.changes, 2); // pushed, then undone
    EXPECT_FALSE(r.history.canUndo());
    // Exactly the group step waits to be redone.
    r.history.redo();
    EXPECT_FALSE(r.history.canRedo());

    r.history.beginGroup();
    r.step("b");
    r.history.redo(); // closes the group; nothing to redo after the new step
    EXPECT_EQ(r.changes, 4);
    EXPECT_FALSE(r.history.canRedo());
    r.history.undo();
    EXPECT_EQ(r.log.back(), "undo b");
}

TEST(UndoHistory, ClearDropsEverything)
{
    Recorder r;
    r.step("a");
    r.step("b");
    r.history.undo();
    r.history.beginGroup();
    r.step("c");
    r.changes = 0;
    r.history.clear();
    EXPECT_EQ(r.changes, 1);
    EXPECT_FALSE(r.history.canUndo());
    EXPECT_FALSE(r.history.canRedo());
    r.history.endGroup(); // the group went with the rest
    r.history.undo();
    EXPECT_EQ(r.changes, 1);
    EXPECT_EQ(r.log, (Log{"undo b"}));
}

TEST(UndoHistory, StepWhoseTargetIsGoneStillMoves)
{
    // Steps hold their canvas weakly: once it is gone the closures do nothing.
    UndoHistory history;
    auto canvas = std::make_shared<std::vector<int>>(std::vector<int>{1});
    std::weak_ptr<std::vector<int>> weakCanvas = canvas;
    history.record(
        [weakCanvas] {
            if (auto c = weakCanvas.lock())
                c->pop_back();
        },
        [weakCanvas] {
            if (auto c = weakCanvas.lock())
                c->push_back(1);
        });
    canvas.reset();
    EXPECT_TRUE(weakCanvas.expired()); // the history did not keep it alive
    history.undo();
    EXPECT_TRUE(history.canRedo());
    history.redo();
    EXPECT_TRUE(history.canUndo());
}
