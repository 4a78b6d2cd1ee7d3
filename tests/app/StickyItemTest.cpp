/*
 * Checks that the centre, rectangle and move of a drawing item give the same results for a pen
 * stroke and for a text. The item holds a shared pointer, so a move made through it shows on the
 * object the test still has.
 */
#include "StickyInk/StickyItem.h"

#include "Overlay/TextItem.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zevrin;

namespace {

TEST(StickyItem, StrokesAndTextsAreAnchoredMeasuredAndMoved)
{
    auto stroke = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 4, StrokeKind::pen, false);
    stroke->append({{10, 20}, 1}, 0);
    stroke->append({{110, 60}, 1}, 0);
    const DrawingItem s = stroke;
    EXPECT_EQ(StickyItem::centre(s), (Point{60, 40}));
    EXPECT_EQ(StickyItem::rect(s), stroke->renderBounds());
    StickyItem::moveBy(s, 100000, -5);
    // The corner (10, 20) moved by (100000, -5) lands on (100010, 15), and the size of 100 by 40
    // stays.
    EXPECT_EQ(stroke->pointBounds(), Rect(100010, 15, 100, 40));

    auto text =
        std::make_shared<TextItem>(QStringLiteral("Hello"), Point{30, 40}, RGBA(0, 0, 0, 1), 18);
    const DrawingItem t = text;
    const Rect bounds = text->bounds();
    EXPECT_EQ(StickyItem::rect(t), bounds);
    EXPECT_EQ(StickyItem::centre(t), (Point{bounds.midX(), bounds.midY()}));
    StickyItem::moveBy(t, -10, 5);
    EXPECT_EQ(text->origin, (Point{20, 45}));
}

} // namespace
