/*
 * Drives the right mouse button on a drawing canvas and checks what it grabs, moves and leaves
 * alone. A press looks for ink near the pointer, selects it with the select tool and carries it
 * along until the release, which closes the move as one undo step. Most tests send mouse events to
 * the view, while one calls the grab directly to check the search order. Tests put ink on the
 * canvas first and clear the history where they go on to count undo steps from nothing.
 */
#include "ToolTestSupport.h"

#include "Foundation/PermissionNote.h"
#include "Overlay/TextItem.h"

#include <QCoreApplication>

using zevrin::Tool;

namespace {

using zevrin::InkPoint;
using zevrin::InkStroke;
using zevrin::InkStrokePtr;
using zevrin::Point;
using zevrin::RGBA;
using zevrin::StrokeKind;
using zevrin::TextItem;
using zevrin::TextItemPtr;

// The line is 4 wide, so its edge lies 2 points from the path, which the distances in the tests
// build on. The caller gets the same shared object the canvas holds, so a later move shows up in
// the returned pointer.
InkStrokePtr putLine(zevrin::InkCanvasView& view, Point from, Point to)
{
    auto stroke = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 4, StrokeKind::pen, false);
    stroke->append(InkPoint(from, 0.5), 0);
    stroke->append(InkPoint(to, 0.5), 0);
    view.handOver(stroke);
    return stroke;
}

TextItemPtr putText(zevrin::InkCanvasView& view, Point origin)
{
    auto item = std::make_shared<TextItem>(QStringLiteral("Note"), origin, RGBA(0, 0, 1, 1), 24);
    view.addText(item);
    return item;
}

// Refuses every permission, so the note always has a reason to explain itself, and does nothing
// when asked, so no system prompt can appear during a test.
class FakePermissions final : public zevrin::PermissionNote::Permissions
{
public:
    bool granted(zevrin::PermissionNote::Kind) const override { return false; }
    void ask(zevrin::PermissionNote::Kind) override {}
};

} // namespace

class GrabTool : public zevrin::test::ToolFixture
{
protected:
    // Follows Qt's rule for the two button arguments: a press names the button and already counts
    // it among those held down.
    void rightPress(zevrin::InkCanvasView& view, QPointF at, Qt::KeyboardModifiers modifiers = {})
    {
        send(view, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton, modifiers);
    }
    void rightMove(zevrin::InkCanvasView& view, QPointF at, Qt::KeyboardModifiers modifiers = {})
    {
        // A move has no button of its own; the held right button shows in the second argument
        // alone.
        send(view, QEvent::MouseMove, at, Qt::NoButton, Qt::RightButton, modifiers);
    }
    void rightRelease(zevrin::InkCanvasView& view, QPointF at, Qt::KeyboardModifiers modifiers = {})
    {
        // On release the button is named but no longer counted as held.
        send(view, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton, modifiers);
    }
};

TEST_F(GrabTool, ARightClickOnAStrokeSelectsItWithTheSelectToolAndRecordsNothing)
{
    auto& view = drawingCanvas(Tool::pen);
    const InkStrokePtr line = putLine(view, {100, 100}, {300, 100});
    overlay->clearHistory();
    rightPress(view, {200, 111}); // 10 points plus half the width away
    rightRelease(view, {200, 111});
    EXPECT_EQ(overlay->tool(), Tool::select);
    EXPECT_EQ(overlay->state().toolBeforeEdit, Tool::pen);
    EXPECT_EQ(view.tools().select.selectedStrokes(), std::vector<InkStrokePtr>{line});
    // Press and release at the same point move nothing, so there is nothing to undo, although the
    // tool and the selection did change.
    EXPECT_FALSE(overlay->history().canUndo());
    EXPECT_FALSE(view.tools().rightGrab.isMoving());
}

TEST_F(GrabTool, ARightClickOnNothingChangesNothing)
{
    auto& view = drawingCanvas(Tool::pen);
    putLine(view, {100, 100}, {300, 100});
    putText(view, {100, 300});
    overlay->clearHistory();
    countNotifications();
    // The first point lies 13 from the line, just past the reach of 10 plus half the width, which
    // is 12; the test above hits at 11. The second is far from everything. Each press is followed
    // by a drag, to show that a miss can't pick up ink on the way.
    for (QPointF at : {QPointF(200, 113), QPointF(600, 500)}) {
        rightPress(view, at);
        rightMove(view, at + QPointF(30, 20));
        rightRelease(view, at + QPointF(30, 20));
    }
    EXPECT_EQ(overlay->tool(), Tool::pen);
    EXPECT_FALSE(view.hasSelection());
    EXPECT_FALSE(overlay->history().canUndo());
    EXPECT_EQ(view.strokes()[0]->points()[0].location, (Point{100, 100}));
    EXPECT_EQ(view.texts()[0]->origin, (Point{100, 300}));
    // A miss must not even announce a change, as listeners would then refresh for nothing.
    EXPECT_EQ(notifications, 0);
}

TEST_F(GrabTool, StrokesAreFoundBeforeTextsAndTheTopmostFirst)
{
    auto& view = drawingCanvas(Tool::pen);
    const TextItemPtr text = putText(view, {180, 90});
    const InkStrokePtr lower = putLine(view, {100, 100}, {300, 100});
    const InkStrokePtr upper = putLine(view, {100, 104}, {300, 104});
    // At y = 102 the point is 2 from both lines, at 100 and 104, so distance can't decide between
    // them and the one added last wins.
    EXPECT_TRUE(view.tools().rightGrab.grab({200, 102}));
    EXPECT_EQ(view.tools().select.selectedStrokes(), std::vector<InkStrokePtr>{upper});
    EXPECT_TRUE(view.tools().select.selectedTexts().empty());
    // Ends the first grab, so that the next one starts from a clean state.
    view.tools().rightGrab.finishRight();

    // Off the strokes but on the text, the text is taken.
    const QRectF textArea(view.texts()[0]->hitBounds().minX(), view.texts()[0]->hitBounds().minY(),
                          view.texts()[0]->hitBounds().width(),
                          view.texts()[0]->hitBounds().height());
    // One point above the bottom edge of the text: still inside it, and as far below the lines as
    // the text allows.
    const Point below{textArea.center().x(), textArea.bottom() - 1};
    // Checks the setup: if the upper line were in reach here, it would be taken before the text
    // and the rest would prove nothing. The lower line is 4 points further away, so it needs no
    // check.
    ASSERT_FALSE(upper->hit(below, zevrin::GrabTool::grabTolerance));
    EXPECT_TRUE(view.tools().rightGrab.grab(below));
    EXPECT_EQ(view.tools().select.selectedTexts(), std::vector<TextItemPtr>{text});
    EXPECT_TRUE(view.tools().select.selectedStrokes().empty());
}

TEST_F(GrabTool, ARightDragMovesTheGrabbedInkAsOneUndoStep)
{
    auto& view = drawingCanvas(Tool::highlighter);
    const InkStrokePtr line = putLine(view, {100, 100}, {300, 100});
    const TextItemPtr text = putText(view, {100, 400});
    overlay->clearHistory();

    rightPress(view, {200, 100});
    // Two moves on the way to a total of (30, 20). The line must end at exactly that offset, which
    // would fail if the offset from the start were added again at each move.
    rightMove(view, {215, 110});
    rightMove(view, {230, 120});
    rightRelease(view, {230, 120});
    EXPECT_EQ(line->points().front().location, (Point{130, 120}));
    EXPECT_EQ(line->points().back().location, (Point{330, 120}));
    EXPECT_EQ(overlay->tool(), Tool::select);

    // Taken from the hit bounds and not the origin, so the point lies inside the text whatever the
    // font measures.
    const Point textAt{text->hitBounds().midX(), text->hitBounds().midY()};
    rightPress(view, {textAt.x, textAt.y});
    rightMove(view, {textAt.x - 50, textAt.y + 10});
    rightRelease(view, {textAt.x - 50, textAt.y + 10});
    EXPECT_EQ(text->origin, (Point{50, 410}));
    EXPECT_EQ(view.tools().select.selectedTexts(), std::vector<TextItemPtr>{text});

    // The text was moved last, so it goes back first and the line stays at its moved place until
    // the second undo.
    overlay->undo();
    EXPECT_EQ(text->origin, (Point{100, 400}));
    EXPECT_EQ(line->points().front().location, (Point{130, 120}));
    overlay->undo();
    EXPECT_EQ(line->points().front().location, (Point{100, 100}));
    EXPECT_EQ(line->points().back().location, (Point{300, 100}));
    EXPECT_FALSE(overlay->history().canUndo()) << "each move was one step";
    overlay->redo();
    EXPECT_EQ(line->points().front().location, (Point{130, 120}));
}

TEST_F(GrabTool, AMoveCutShortByAToolChangeIsKeptWithItsUndoStep)
{
    auto& view = drawingCanvas(Tool::pen);
    const InkStrokePtr line = putLine(view, {100, 100}, {300, 100});
    overlay->clearHistory();
    rightPress(view, {200, 100});
    rightMove(view, {200, 150});
    // Changes the tool with the right button still down. The move has to be closed here, with the
    // ink where it is.
    overlay->setTool(Tool::pen);
    EXPECT_FALSE(view.tools().rightGrab.isMoving());
    // Comes after the move was closed, so it must be ignored: the line stays at y = 150, the 50
    // points from before the tool change, and not 250.
    rightMove(view, {200, 250});
    rightRelease(view, {200, 250});
    EXPECT_EQ(line->points().front().location, (Point{100, 150}));
    overlay->undo();
    EXPECT_EQ(line->points().front().location, (Point{100, 100}));
}

TEST_F(GrabTool, ControlAltRightDragDrawsWithTheCurrentTool)
{
    auto& view = drawingCanvas(Tool::pen);
    const auto both = Qt::ControlModifier | Qt::AltModifier;
    rightPress(view, {10, 10}, both);
    rightMove(view, {60, 10}, both);
    // Looked at in the middle of the drag, to show that the stroke is drawn live and the right
    // button isn't grabbing.
    EXPECT_NE(view.activeStroke(), nullptr);
    rightMove(view, {90, 40}, both);
    rightRelease(view, {90, 40}, both);
    EXPECT_FALSE(view.isDragging());
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_EQ(view.strokes()[0]->points().back().location, (Point{90, 40}));
    EXPECT_EQ(overlay->tool(), Tool::pen);
    EXPECT_TRUE(overlay->history().canUndo());
}

TEST_F(GrabTool, NothingHappensWithDrawModeOff)
{
    auto& view = drawingCanvas(Tool::pen);
    const InkStrokePtr line = putLine(view, {100, 100}, {300, 100});
    // The events still go straight to the view, so the view itself has to turn them down.
    overlay->setDrawMode(false);
    rightPress(view, {200, 100});
    rightMove(view, {200, 150});
    rightRelease(view, {200, 150});
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(line->points().front().location, (Point{100, 100}));
}

TEST_F(GrabTool, OnlyASuccessfulGrabAsksForTheAccessibilityPermission)
{
    using zevrin::PermissionNote;
    // The note keeps its state in statics shared by the whole process, so it is reset both before
    // and after this test.
    PermissionNote::reset();
    zevrin::ManualClock noteClock;
    int explained = 0;
    PermissionNote::setServices(settings(), noteClock);
    PermissionNote::setPermissions(std::make_shared<FakePermissions>());
    // Captures the local counter by reference, which is why the hook has to be removed before the
    // test returns.
    PermissionNote::setExplain([&](PermissionNote::Kind kind, std::function<void(bool)> done) {
        EXPECT_EQ(kind, PermissionNote::Kind::accessibility);
        ++explained;
        done(false);
    });

    auto& view = drawingCanvas(Tool::pen);
    putLine(view, {100, 100}, {300, 100});
    rightPress(view, {500, 500});
    rightRelease(view, {500, 500});
    // Lets queued calls run first; without this a count of 0 could just mean that the question
    // hadn't been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(explained, 0);
    noteClock.advance(3);
    rightPress(view, {200, 100});
    QCoreApplication::processEvents();
    EXPECT_EQ(explained, 0) << "asked only when the button comes up";
    rightRelease(view, {200, 100});
    QCoreApplication::processEvents();
    EXPECT_EQ(explained, 1);

    // The hooks above refer to this test's locals.
    PermissionNote::clearServices();
    PermissionNote::setPermissions(nullptr);
    PermissionNote::setExplain(nullptr);
    PermissionNote::reset();
}

TEST_F(GrabTool, TheRightButtonLeavesTheLeftButtonsStrokeAlone)
{
    auto& view = drawingCanvas(Tool::pen);
    send(view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(view, QEvent::MouseMove, {60, 10}, Qt::NoButton, Qt::LeftButton);
    // Both buttons are down here, and the release below leaves the left one held, as Qt reports it
    // when a second button is clicked during a drag.
    send(view, QEvent::MouseButtonPress, {60, 10}, Qt::RightButton,
         Qt::LeftButton | Qt::RightButton);
    send(view, QEvent::MouseButtonRelease, {60, 10}, Qt::RightButton, Qt::LeftButton);
    // Must stop the test on failure: the moves that follow make sense only while the left button's
    // stroke is open.
    ASSERT_NE(view.activeStroke(), nullptr) << "the stroke is still being drawn";
    send(view, QEvent::MouseMove, {90, 10}, Qt::NoButton, Qt::LeftButton);
    send(view, QEvent::MouseButtonRelease, {90, 10}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_EQ(view.strokes()[0]->points().back().location, (zevrin::Point{90, 10}));
}
