/*
 * Drives real CameraPanel objects through their child controls and checks where those sit, how a
 * CameraLook becomes control states, and what user input reports back. A panel starts from a look;
 * turning the keep switch off or picking a shape passes that look through `customize`, and the
 * result comes out through onChange with a flag for dragging, while the gesture callbacks bracket
 * the edit. The tests build their own panels and share no state. The interaction test is one
 * sequence, though: its later steps rely on the look the earlier ones left. The last test measures
 * the shape row by itself, without a panel.
 */
#include "Editor/CamPanel.h"
#include "Editor/PanelParts.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/BrandSwitch.h"

#include "PanelTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// A customize like the editor's: the recorded bubble was a wide one at (0.3, 0.4).
CameraLook placedWhereRecorded(const CameraLook& look)
{
    // Only a look that is not yet custom gets the recorded place and shape. One that is already
    // custom comes back unchanged, so a second edit does not throw a chosen place back to (0.3,
    // 0.4).
    CameraLook custom = look;
    if (!look.custom) {
        custom.x = 0.3;
        custom.y = 0.4;
        custom.shape = CamShape::wide;
        custom.size = 0.35;
    }
    custom.custom = true;
    return custom;
}

} // namespace

TEST(CameraPanel, FramesFollowTheWrappedTexts)
{
    CameraPanel panel{CameraLook{}};
    // The height of wrapped text depends on the font, so expected positions are offsets from `e`
    // and not fixed numbers. The rows below the text all move down by `e`; noteExtra() adds to the
    // panel's height only. Across, the margins are 22: 22 + 316 = 338 and 292 + 46 = 338, which
    // leaves 22 of the 360.
    const double e = panel.subExtra();
    EXPECT_EQ(panel.width(), 360);
    EXPECT_EQ(panel.height(), int(352 + e + panel.noteExtra()));
    EXPECT_EQ(panel.showSwitch().geometry(), QRect(292, int(e + 86), 46, 26));
    EXPECT_EQ(panel.keepSwitch().geometry(), QRect(292, int(e + 120), 46, 26));
    EXPECT_EQ(panel.shapes().geometry(), QRect(22, int(e + 188), 316, 46));
    EXPECT_EQ(panel.sizeSlider().geometry(), QRect(22, int(e + 266), 316, 22));
    EXPECT_EQ(panel.sizeSlider().range(), (BrandSlider::Range{0.1, 0.7}));
}

TEST(CameraPanel, ControlsFollowTheLook)
{
    CameraLook hidden;
    hidden.show = false;
    hidden.custom = true;
    hidden.shape = CamShape::tall;
    hidden.size = 0.4;
    CameraLook following;
    struct Case
    {
        const char* name;
        CameraLook look;
        // Empty means that no tile is marked, which is what a look that follows the recording must
        // show, whatever its `shape` field holds.
        std::optional<CamShape> marked;
        double alpha;
    };
    const Case cases[] = {
        {"following", following, std::nullopt, 1},
        {"hidden custom", hidden, CamShape::tall, 0.45},
    };
    for (const Case& c : cases) {
        CameraPanel panel(c.look);
        EXPECT_EQ(panel.showSwitch().isOn(), c.look.show) << c.name;
        EXPECT_EQ(panel.keepSwitch().isOn(), !c.look.custom) << c.name;
        EXPECT_EQ(panel.shapes().selected, c.marked) << c.name;
        EXPECT_DOUBLE_EQ(panel.sizeSlider().value(), c.look.size) << c.name;
        EXPECT_EQ(panel.keepSwitch().isEnabled(), c.look.show) << c.name;
        EXPECT_EQ(panel.sizeSlider().isEnabled(), c.look.show) << c.name;
        // The shape row is dimmed but still takes picks.
        EXPECT_TRUE(panel.shapes().isEnabled()) << c.name;
        EXPECT_DOUBLE_EQ(PanelFade::alpha(panel.keepSwitch()), c.alpha) << c.name;
        EXPECT_DOUBLE_EQ(PanelFade::alpha(panel.shapes()), c.alpha) << c.name;
        // The slider fades to 0.4 when the camera is hidden, not to the 0.45 of the other
        // controls, so `c.alpha` cannot serve here.
        EXPECT_DOUBLE_EQ(PanelFade::alpha(panel.sizeSlider()), c.look.show ? 1 : 0.4) << c.name;
        EXPECT_DOUBLE_EQ(panel.dependentAlpha(), c.alpha) << c.name;
    }
}

TEST(CameraPanel, KeepSwitchShapesAndSizeGoThroughCustomize)
{
    CameraPanel panel{CameraLook{}};
    panel.customize = placedWhereRecorded;
    std::vector<zevrin::testing::PanelReport<CameraLook>> reports;
    // One bracket per callback lets a single string show both number and order: "()()" is two
    // gestures one after the other, "(())" would be one inside another.
    std::string gestures;
    panel.onChange = [&](const CameraLook& look, bool dragging) {
        reports.push_back({look, dragging});
    };
    panel.gesture.onBegin = [&] { gestures += "("; };
    panel.gesture.onFinish = [&] { gestures += ")"; };

    // Off: placed where the recorded bubble is, with its shape, now marked.
    panel.keepSwitch().press();
    // Must stop the test on failure, because reports[0] is read right after.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].look.custom);
    EXPECT_DOUBLE_EQ(reports[0].look.x, 0.3);
    EXPECT_EQ(panel.shapes().selected, CamShape::wide);
    // On again: follows the recording, no tile marked.
    panel.keepSwitch().press();
    EXPECT_FALSE(panel.look.custom);
    EXPECT_EQ(panel.shapes().selected, std::nullopt);

    // A shape picked while following also places the bubble freely.
    const QRectF circle = panel.shapes().tileRect(CamShape::circle);
    // `customize` returns a wide bubble here, since the look was following again. Ending with a
    // circle therefore needs the picked shape to be set after `customize` has run; y = 0.4 shows
    // that it did run.
    QTest::mouseClick(&panel.shapes(), Qt::LeftButton, {}, circle.center().toPoint());
    EXPECT_TRUE(panel.look.custom);
    EXPECT_EQ(panel.look.shape, CamShape::circle);
    EXPECT_DOUBLE_EQ(panel.look.y, 0.4);
    // Between tiles nothing happens.
    const size_t before = reports.size();
    // Tiles are 8 apart, so 4 past the right edge is the middle of the gap: 73 + 4 = 77, and the
    // next tile starts at 81.
    QTest::mouseClick(&panel.shapes(), Qt::LeftButton, {}, QPoint(int(circle.right() + 4), 20));
    EXPECT_EQ(reports.size(), before);

    // A slider gesture: dragging reports while held, one final report, one gesture; the value
    // stays in range even past the track's end.
    reports.clear();
    gestures.clear();
    // The slider is 316 wide, so 158 is its middle and 400 lies beyond its end. The size must then
    // stop at 0.7, the top of the range.
    zevrin::testing::dragSliderAcross(panel.sizeSlider(), 158, 400);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_TRUE(reports[0].dragging);
    EXPECT_TRUE(reports[1].dragging);
    EXPECT_FALSE(reports[2].dragging);
    EXPECT_DOUBLE_EQ(reports[2].look.size, 0.7);
    EXPECT_EQ(gestures, "()");

    // Hiding the camera keeps everything else.
    panel.showSwitch().press();
    EXPECT_FALSE(panel.look.show);
    EXPECT_EQ(panel.look.shape, CamShape::circle);
    // The string was not cleared after the drag, so the second pair belongs to the show switch: a
    // single press is a whole gesture too.
    EXPECT_EQ(gestures, "()()");
}

TEST(CamShapeRow, TilesAndNames)
{
    CamShapeRow row;
    row.resize(316, 46);
    // (316 - 24) / 4 = 73 wide, 8 apart.
    EXPECT_EQ(row.tileRect(CamShape::circle), QRectF(0, 0, 73, 46));
    // The fourth tile starts at 3 × (73 + 8) = 243 and ends at 243 + 73 = 316, exactly the row's
    // width.
    EXPECT_EQ(row.tileRect(CamShape::tall), QRectF(243, 0, 73, 46));
    EXPECT_EQ(row.shapeAt({77, 20}), std::nullopt);
    EXPECT_EQ(row.shapeAt({82, 20}), CamShape::rounded);
    const char* names[] = {"Circle", "Square", "Wide", "Tall"};
    // The raw value is used as an index into `names`, so the shapes must count from 0 in the order
    // of that array. A new shape needs its name added there, or the lookup runs past the end.
    for (CamShape shape : allCamShapes)
        EXPECT_EQ(CamShapeRow::name(shape), names[rawValue(shape)]);
}
