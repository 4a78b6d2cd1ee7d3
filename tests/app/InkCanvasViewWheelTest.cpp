/*
 * Sends wheel events to a canvas view and reads the outcome from the overlay's state: a notch
 * moves either the pen size, the spotlight radius or nothing, depending on the tool. The tests
 * share one helper for building events, and they set the size after asking the fixture for a
 * canvas.
 */
#include "ToolTestSupport.h"

#include <QWheelEvent>

using zevrin::InkCanvasView;
using zevrin::Tool;

class InkCanvasViewWheel : public zevrin::test::ToolFixture
{
protected:
    // One wheel event: `angle` in eighths of a degree (120 a notch), `pixels` for a touchpad.
    void wheel(InkCanvasView& view, int angle, int pixels = 0)
    {
        QWheelEvent event(QPointF(300, 300), view.mapToGlobal(QPointF(300, 300)), QPoint(0, pixels),
                          QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivery is synchronous, so the event can live on the stack and the caller can check the
        // state right after.
        QApplication::sendEvent(&view, &event);
    }
};

TEST_F(InkCanvasViewWheel, ANotchChangesWhatTheToolSizes)
{
    struct Case
    {
        Tool tool;
        bool selection;
        double penSize;
        double spotRadius;
    };
    const Case cases[] = {
        {Tool::pen, false, 7, 170},       {Tool::highlighter, false, 7, 170},
        {Tool::eraser, false, 7, 170},    {Tool::rectangle, false, 7, 170},
        {Tool::text, false, 7, 170},      {Tool::step, false, 7, 170},
        {Tool::laser, false, 6, 170},     {Tool::textGrab, false, 6, 170},
        {Tool::spotlight, false, 6, 190}, {Tool::select, false, 6, 170},
        {Tool::select, true, 7, 170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.tool)) + (c.selection ? " with a selection" : ""));
        auto& view = drawingCanvas(Tool::pen);
        overlay->setSize(6);
        // The stroke to be selected is drawn while the pen is still active, before the case's tool
        // is set.
        if (c.selection)
            drag(view, {{100, 100}, {150, 120}});
        overlay->setTool(c.tool);
        if (c.selection)
            view.select(view.strokes(), {});
        wheel(view, 120);
        EXPECT_EQ(overlay->penSize(), c.penSize);
        EXPECT_EQ(overlay->state().spotRadius, c.spotRadius);
        EXPECT_EQ(overlay->state().zoom, 2.5);
        // The next round's canvas starts without this round's stroke and size.
        overlay.reset();
    }
}

TEST_F(InkCanvasViewWheel, ATouchpadGathers14PointsPerStepAndDrawModeOffIgnoresTheWheel)
{
    auto& view = drawingCanvas(Tool::pen);
    overlay->setSize(6);
    // 10 points fall short of 14; the next 4 complete the step, 10 + 4 = 14.
    wheel(view, 0, 10);
    EXPECT_EQ(overlay->penSize(), 6);
    wheel(view, 0, 4);
    EXPECT_EQ(overlay->penSize(), 7);
    // The gathered distance starts again after each step.
    wheel(view, 0, -13);
    EXPECT_EQ(overlay->penSize(), 7);
    wheel(view, 0, -1);
    EXPECT_EQ(overlay->penSize(), 6);

    overlay->setDrawMode(false);
    wheel(view, 120);
    EXPECT_EQ(overlay->penSize(), 6);
}

TEST_F(InkCanvasViewWheel, TheSpotlightStaysBetween40And900Points)
{
    auto& view = drawingCanvas(Tool::spotlight);
    // At 20 points a notch, as from 170 to 190 above, ten notches down would pass zero without the
    // lower limit.
    for (int i = 0; i < 10; ++i)
        wheel(view, -120);
    EXPECT_EQ(overlay->state().spotRadius, 40);
    for (int i = 0; i < 50; ++i)
        wheel(view, 120);
    EXPECT_EQ(overlay->state().spotRadius, 900);
}
