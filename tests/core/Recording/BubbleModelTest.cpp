// The webcam bubble's steps over one model, as a user takes them: every frame is whole points
// inside the area with its margin, and a resize stores the side it was given.

#include "Core/Recording/BubbleModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace zevrin;

namespace {

void expectWholeAndInside(const Rect& frame, const Rect& area)
{
    for (const double edge : {frame.minX(), frame.minY(), frame.width(), frame.height()})
        EXPECT_EQ(edge, std::round(edge));
    EXPECT_TRUE(area.insetBy(WebcamGeometry::margin, WebcamGeometry::margin).contains(frame));
}

} // namespace

TEST(BubbleModel, EachStepPlacesTheBubbleWholeAndInsideItsArea)
{
    const Rect wide(0, 0, 1000, 600);
    const Rect small(0, 0, 500, 400);
    BubbleModel model;
    Rect frame;

    struct Step
    {
        const char* what;
        std::function<BubbleModel::Resized()> take;
        Rect area;
        Rect expected;
        double stored; // 0: the step stores nothing
    };
    const Step steps[] = {
        {"first show in the lower right corner",
         [&] {
             return BubbleModel::Resized{model.start(wide, 144), 0};
         },
         wide, Rect(832, 24, 144, 144), 0},
        {"a smaller size around the centre", [&] { return model.around(frame.center(), 130); },
         wide, Rect(839, 31, 130, 130), 130},
        {"tall and large, pushed back inside",
         [&] {
             model.setShape(CamShape::tall);
             return model.around(frame.center(), 320);
         },
         wide, Rect(752, 8, 240, 320), 320},
        // 150 right and 300 down from the top-left corner: the height decides.
        {"the handle's drag keeps the top-left corner",
         [&] {
             return model.dragged(frame, Point{frame.minX() + 150, frame.maxY() - 300});
         },
         wide, Rect(752, 28, 225, 300), 300},
        // It was 23 from the right edge and 28 from the bottom; it stays so.
        {"the area shrinks",
         [&] {
             return BubbleModel::Resized{model.followed(wide, small, frame, 300), 0};
         },
         small, Rect(252, 28, 225, 300), 0},
        {"dragged out at the top left",
         [&] {
             return BubbleModel::Resized{model.kept(Rect(-50, 390, 225, 300)), 0};
         },
         small, Rect(8, 92, 225, 300), 0},
        // 67.5 wide, made whole away from zero.
        {"too small a side takes the least",
         [&] {
             return model.around(Point{100, 100}, 10);
         },
         small, Rect(66, 55, 68, 90), 90},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const BubbleModel::Resized resized = step.take();
        frame = resized.frame;
        EXPECT_EQ(frame, step.expected);
        EXPECT_EQ(model.area(), step.area);
        if (step.stored > 0) {
            EXPECT_EQ(resized.storedSide, step.stored);
        }
        expectWholeAndInside(frame, step.area);
    }
}

TEST(BubbleModel, HandleOverlapsTheLowerRightCornerAndIsWantedNearTheBubble)
{
    const Rect bubble(832, 24, 144, 144);
    EXPECT_EQ(BubbleModel::handleFrame(bubble), Rect(960, 18, 22, 22));
    const struct
    {
        Point pointer;
        bool near;
    } cases[] = {
        {bubble.center(), true},
        {Point{bubble.maxX() + 17, bubble.minY() - 17}, true},
        {Point{bubble.maxX() + 19, bubble.midY()}, false},
        {Point{bubble.minX() - 18, bubble.midY()}, true},  // the reach's own edge belongs to it
        {Point{bubble.midX(), bubble.maxY() + 18}, false}, // the far edge does not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer.x);
        EXPECT_EQ(BubbleModel::nearHandle(bubble, c.pointer), c.near);
    }
}
