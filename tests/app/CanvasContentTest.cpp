/*
 * Checks the store of strokes and texts on a canvas, where an edit answers with the area to
 * repaint and a null rectangle means that nothing changed. Items count as the same by identity and
 * not by content, and clips are kept in a table of their own under that identity. The tests go
 * from single adds and removes to replacing strokes as undo does, then to snapshots, clearing and
 * clips. Within a test the order of calls matters, since the expected area depends on what is on
 * the canvas at that moment.
 */
#include "Overlay/CanvasContent.h"

#include "Overlay/TextItem.h"

#include <QApplication>
#include <gtest/gtest.h>

using zevrin::CanvasContent;
using zevrin::InkPoint;
using zevrin::InkStroke;
using zevrin::InkStrokePtr;
using zevrin::Point;
using zevrin::Rect;
using zevrin::RGBA;
using zevrin::StrokeKind;
using zevrin::TextItem;

namespace {

// Makes a new stroke on every call, so two calls with the same point give equal content but
// different items.
InkStrokePtr strokeAt(Point p)
{
    auto s = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 4, StrokeKind::pen, false);
    s->setPoints({InkPoint(p, 0.5), InkPoint({p.x + 20, p.y}, 0.5)});
    return s;
}

} // namespace

TEST(CanvasContent, AddAndRemoveReportTheItemsAreaOnlyWhenSomethingChanged)
{
    CanvasContent content;
    auto a = strokeAt({10, 10});
    auto text = std::make_shared<TextItem>("note", Point{100, 100}, RGBA(0, 0, 0, 1), 16);

    EXPECT_EQ(content.add(a), a->renderBounds());
    EXPECT_TRUE(content.add(a).isNull()) << "already there";
    EXPECT_EQ(content.add(text), text->hitBounds());
    EXPECT_TRUE(content.add(text).isNull());
    EXPECT_EQ(content.strokes().size(), 1u);
    EXPECT_EQ(content.texts().size(), 1u);

    EXPECT_TRUE(content.remove(strokeAt({10, 10})).isNull()) << "same content, other stroke";
    EXPECT_EQ(content.remove(a), a->renderBounds());
    EXPECT_TRUE(content.remove(a).isNull());
    EXPECT_EQ(content.remove(text), text->hitBounds());
    EXPECT_TRUE(content.isEmpty());
}

TEST(CanvasContent, ReplaceKeepsUninvolvedStrokesOnTopAndReportsAllItMoved)
{
    CanvasContent content;
    auto a = strokeAt({0, 0});
    auto b = strokeAt({0, 100});
    auto later = strokeAt({0, 200});
    for (const auto& s : {a, b, later})
        content.add(s);
    // Undoing an erase that took `b` away and left `a`: before = {a, b}, after = {a}.
    const Rect area = content.replaceStrokes({a}, {a, b});
    // `later` is in neither list, so it stays and ends on top. The area takes in all three
    // strokes: `b` has gone, and `a` and `later` were put back in the stack.
    EXPECT_EQ(content.strokes(), (std::vector<InkStrokePtr>{a, later}));
    EXPECT_EQ(area,
              a->renderBounds().unionWith(b->renderBounds()).unionWith(later->renderBounds()));
    // The first list is what shall be there, the second what it replaces. With the lists swapped
    // `b` returns above `a` but below `later`, as it was before.
    content.replaceStrokes({a, b}, {a});
    EXPECT_EQ(content.strokes(), (std::vector<InkStrokePtr>{a, b, later}));
}

TEST(CanvasContent, SnapshotRestoreClearAndClips)
{
    CanvasContent content;
    auto a = strokeAt({0, 0});
    auto b = strokeAt({300, 300});
    content.add(a);
    const CanvasContent::Snapshot before = content.snapshot();
    content.add(b);
    // The answer is the stroke's whole area, not the 5 × 5 clip, because parts outside the clip
    // have to be repainted as well.
    EXPECT_EQ(content.setClip(a, Rect(0, 0, 5, 5)), a->renderBounds());
    ASSERT_NE(content.clipOf(a), nullptr);
    EXPECT_EQ(*content.clipOf(a), Rect(0, 0, 5, 5));
    EXPECT_EQ(content.clipOf(b), nullptr);

    EXPECT_EQ(content.clear(), a->renderBounds().unionWith(b->renderBounds()));
    EXPECT_TRUE(content.isEmpty());
    EXPECT_TRUE(content.clear().isNull());
    // Clips outlive a clear, so an undone clear brings them back with their items.
    EXPECT_NE(content.clipOf(a), nullptr);
    // The canvas is empty at this point and the snapshot was taken before `b` was added, so only
    // the area of `a` changes.
    EXPECT_EQ(content.restore(before), a->renderBounds());
    EXPECT_EQ(content.strokes(), (std::vector<InkStrokePtr>{a}));
    EXPECT_EQ(content.removeClip(a), a->renderBounds());
    EXPECT_TRUE(content.removeClip(a).isNull());
}

TEST(CanvasContent, ReplacingTheClipsTellsWhetherTheTableChanged)
{
    CanvasContent content;
    auto a = strokeAt({10, 10});
    auto b = strokeAt({50, 50});
    zevrin::ItemMap<Rect> clips;
    // An empty table put in place of an empty one is no change.
    EXPECT_FALSE(content.replaceClips(clips));
    // The key is the item's identity, so the clip belongs to this very stroke.
    clips[zevrin::identityOf(a)] = Rect(0, 0, 5, 5);
    EXPECT_TRUE(content.replaceClips(clips));
    EXPECT_FALSE(content.replaceClips(clips));
    ASSERT_TRUE(content.clipOf(a));
    EXPECT_EQ(*content.clipOf(a), Rect(0, 0, 5, 5));
    clips[zevrin::identityOf(a)] = Rect(0, 0, 6, 6);
    EXPECT_TRUE(content.replaceClips(clips));
    zevrin::ItemMap<Rect> other;
    other[zevrin::identityOf(b)] = Rect(0, 0, 6, 6); // same rectangle, another item
    EXPECT_TRUE(content.replaceClips(other));
    EXPECT_FALSE(content.clipOf(a));
    // The table still held the clip of `b`, so emptying it counts as a change.
    EXPECT_TRUE(content.replaceClips({}));
}
