/*
 * Draws with fading ink on a hand-driven clock, so no real time passes. Strokes wait out a delay,
 * fade and are removed, but a stroke still being drawn holds back the earlier ones.
 */
#include "OverlayFixture.h"

#include "Overlay/DisappearingInk.h"

using zevrin::Tool;

class DisappearingInk : public zevrin::test::OverlayFixture
{
};

TEST_F(DisappearingInk, StrokesFadeAndGoOnTheClockAloneWhileDrawingHoldsTheFade)
{
    using Ink = zevrin::DisappearingInk;
    makeOverlay();
    overlay->setFadeInk(true);
    overlay->setTool(Tool::pen);
    auto& view = canvas();
    drag(view, {{10, 10}, {60, 10}});
    ASSERT_EQ(view.fadingStrokes().size(), 1u);

    // A second stroke held down past the delay keeps the first one from fading.
    send(view, QEvent::MouseButtonPress, {10, 100}, Qt::LeftButton, Qt::LeftButton);
    clock.advance(Ink::fadeDelaySeconds + 1);
    EXPECT_EQ(view.strokes()[0]->color.a, 1);
    send(view, QEvent::MouseButtonRelease, {60, 100}, Qt::LeftButton, Qt::NoButton);

    // The wait counts anew from the release: the full delay plus half the fade leaves the alpha
    // between 0 and 1.
    clock.advance(Ink::fadeDelaySeconds + Ink::fadeSeconds / 2);
    ASSERT_EQ(view.strokes().size(), 2u);
    EXPECT_GT(view.strokes()[0]->color.a, 0);
    EXPECT_LT(view.strokes()[0]->color.a, 1);
    clock.advance(Ink::fadeSeconds);
    EXPECT_TRUE(view.strokes().empty());
    // No timer may stay behind once the ink is gone.
    EXPECT_EQ(clock.pending(), 0u);
}
