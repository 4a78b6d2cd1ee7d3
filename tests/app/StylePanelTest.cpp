/*
 * Drives the style panel offscreen through its own controls and compares frames, shown values and
 * reports. A panel is built from a look and two flags, one for saved events and one for a pointer
 * track. Controls write into the panel's look and report it through onChange, while the gesture
 * callbacks bracket each change. A look changed from outside reaches the controls only through
 * sync, which reports nothing. The swatch row is tested alone for its spacing and hit areas.
 */
#include "Editor/StylePanel.h"
#include "Editor/PanelParts.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/BrandSwitch.h"

#include "PanelTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;

TEST(StylePanel, SizeAndFramesWithAndWithoutAPointerTrack)
{
    for (bool pointer : {false, true}) {
        StylePanel panel(VideoLook{}, true, pointer);
        // The extra height sits above the controls, so each frame below is shifted down by e. A
        // pointer track adds 112 at the bottom.
        const int e = int(panel.subExtra());
        EXPECT_EQ(panel.width(), 360);
        EXPECT_EQ(panel.height(), 398 + e + (pointer ? 112 : 0));
        EXPECT_EQ(panel.swatches().geometry(), QRect(22, 96 + e, 316, 30));
        EXPECT_EQ(panel.padSlider().geometry(), QRect(22, 162 + e, 316, 22));
        EXPECT_EQ(panel.cornerSlider().geometry(), QRect(22, 216 + e, 316, 22));
        // The third switch lies 68 below 254 + e, which is two rows of 34.
        EXPECT_EQ(panel.rowSwitch(2).geometry(), QRect(292, 254 + e + 68, 46, 26));
        EXPECT_EQ(panel.pointerSlider() != nullptr, pointer);
        if (pointer) {
            EXPECT_EQ(panel.pointerSlider()->geometry(), QRect(22, 436 + e, 316, 22));
            EXPECT_EQ(panel.smoothSwitch()->geometry(), QRect(292, 468 + e, 46, 26));
        }
    }
}

TEST(StylePanel, DisabledControlsKeepShowingTheStoredValues)
{
    // With no backdrop the frame's controls are off, and without saved events the click and
    // pointer rows are off as well. The stored values differ from zero and off, so a control that
    // forgot them would show.
    VideoLook plain(VideoLook::Background::none, 0.1, 0.05, true, true, false);
    StylePanel panel(plain, false, false);
    EXPECT_FALSE(panel.padSlider().isEnabled());
    EXPECT_DOUBLE_EQ(panel.padSlider().value(), 0.1);
    EXPECT_DOUBLE_EQ(PanelFade::alpha(panel.padSlider()), 0.4);
    EXPECT_DOUBLE_EQ(panel.frameLabelAlpha(), 0.45);
    for (size_t row = 0; row < 3; ++row) {
        EXPECT_FALSE(panel.rowSwitch(row).isEnabled()) << row;
        EXPECT_DOUBLE_EQ(PanelFade::alpha(panel.rowSwitch(row)), 0.45) << row;
        EXPECT_DOUBLE_EQ(panel.rowLabelAlpha(row), 0.45) << row;
    }
    EXPECT_TRUE(panel.rowSwitch(0).isOn());
    EXPECT_TRUE(panel.rowSwitch(1).isOn());
    EXPECT_EQ(panel.note(),
              "Clicks weren't saved with this video, so rings and the highlight are off.");

    // A backdrop enables the frame's controls at once; the event rows stay off.
    const QRectF ocean = panel.swatches().swatchRect(5);
    // Clicking the swatch itself takes the same path as a user's choice, from the hit test to the
    // refreshed controls.
    QTest::mouseClick(&panel.swatches(), Qt::LeftButton, {}, ocean.center().toPoint());
    EXPECT_EQ(panel.look.background, VideoLook::Background::ocean);
    EXPECT_TRUE(panel.padSlider().isEnabled());
    EXPECT_TRUE(panel.rowSwitch(0).isEnabled());
    EXPECT_DOUBLE_EQ(panel.frameLabelAlpha(), 1);
    EXPECT_FALSE(panel.rowSwitch(1).isEnabled());
}

TEST(StylePanel, ChangesAreClampedRoundedAndReportedPerGesture)
{
    // Padding 0.5 and corners -0.1 lie outside their ranges; the first change brings them to 0.2
    // and 0.
    VideoLook stored(VideoLook::Background::white, 0.5, -0.1, true, false, false);
    StylePanel panel(stored, true, true);
    EXPECT_EQ(panel.note(),
              "Rings and the highlight follow the clicks and pointer saved with the recording.");
    std::vector<zevrin::testing::PanelReport<VideoLook>> reports;
    std::string gestures;
    panel.onChange = [&](const VideoLook& look, bool dragging) {
        reports.push_back({look, dragging});
    };
    panel.gesture.onBegin = [&] { gestures += "("; };
    panel.gesture.onFinish = [&] { gestures += ")"; };

    // A switch: one report, not dragging; the stored out-of-range values come into range.
    panel.rowSwitch(1).press();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].dragging);
    EXPECT_TRUE(reports[0].look.clickRings);
    EXPECT_DOUBLE_EQ(reports[0].look.padding, 0.2);
    EXPECT_DOUBLE_EQ(reports[0].look.corners, 0);
    EXPECT_EQ(gestures, "()");

    // The pointer slider: 1.26 on a 1…3 track of 298 points starts 9 in: x = 9 + 0.13 × 298.
    reports.clear();
    // Adding 0.5 makes the cast round to the nearest point: 9 + 38.74 + 0.5 = 48.24 gives x = 48.
    // That reads as 1 + 2 × 39 / 298, about 1.26, which is stored and shown as 1.3.
    zevrin::testing::dragSliderAcross(*panel.pointerSlider(), 100, int(9 + 0.13 * 298 + 0.5));
    // Two reports come during the drag and a last one on release, which is the only one not marked
    // as dragging.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_TRUE(reports[0].dragging && reports[1].dragging);
    EXPECT_FALSE(reports[2].dragging);
    EXPECT_DOUBLE_EQ(panel.look.pointerSize, 1.3);
    EXPECT_EQ(panel.pointerValue(), QString::fromUtf8("1.3×"));
    // The string was not cleared, so the first pair belongs to the switch and the second to this
    // whole drag.
    EXPECT_EQ(gestures, "()()");

    // Corners dragged past the end stay at 0.08.
    zevrin::testing::dragSliderAcross(panel.cornerSlider(), 100, 500);
    EXPECT_DOUBLE_EQ(panel.look.corners, 0.08);

    // Replacing the look from outside and syncing reports nothing.
    reports.clear();
    panel.look.smoothPointer = false;
    panel.sync();
    EXPECT_FALSE(panel.smoothSwitch()->isOn());
    EXPECT_TRUE(reports.empty());
}

TEST(LookSwatchRow, PicksWithinThreePointsAndTheLeftWinsSharedStrips)
{
    LookSwatchRow row;
    // 9 swatches of 26 in 274 points: 5 apart.
    row.resize(274, 30);
    // 9 × 26 = 234 leaves 40 for 8 gaps, so the second swatch starts at 26 + 5 = 31.
    EXPECT_DOUBLE_EQ(row.swatchRect(1).x(), 31);
    row.resize(200, 30); // too narrow: the gap stays 4
    EXPECT_DOUBLE_EQ(row.swatchRect(1).x(), 30);
    // The swatches are centred in the height: (30 - 26) / 2 = 2.
    EXPECT_DOUBLE_EQ(row.swatchRect(0).y(), 2);
    // Between swatch 0 (0…26) and 1 (30…56): both grown squares hold x = 28.
    EXPECT_EQ(row.backgroundAt({28, 15}), VideoLook::Background::none);
    // 29.5 is 3.5 past the first swatch, beyond its reach of 3, so the second one gets it.
    EXPECT_EQ(row.backgroundAt({29.5, 15}), VideoLook::Background::white);
    // The top edge at 2 reaches up to -1: -0.5 still hits and -2 misses.
    EXPECT_EQ(row.backgroundAt({28, -0.5}), VideoLook::Background::none);
    EXPECT_EQ(row.backgroundAt({28, -2}), std::nullopt);
}
