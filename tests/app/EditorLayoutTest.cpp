// The editor window's geometry, worked out without a window.

#include "Editor/EditorLayout.h"

#include <gtest/gtest.h>

// A namespace of this file's own: the using-directive below must not reach the other test files
// compiled in the same unity batch.
namespace zevrin::editor_layout_test {

using namespace EditorLayout;

TEST(EditorLayout, FramesAtTheStartingSizeWithAllRows)
{
    Input input;
    input.rows = {true, true, true};
    input.saveTitleWidth = 80; // narrower than the Save button's least width
    const Frames f = layout(input);
    struct Row
    {
        const char* name;
        QRectF frame;
        QRectF expected;
    };
    const Row rows[] = {
        {"badge", f.badge, {28, 44.18, 38, 29.64}},
        {"title", f.title, {80, 40, 420, 22}},
        {"name", f.name, {80, 62, 420, 17}},
        {"save", f.save, {942, 40, 150, 38}},
        {"cancel", f.cancel, {836, 40, 96, 38}},
        {"progress", f.progress, {576, 42, 240, 34}},
        {"video", f.video, {28, 98, 1064, 338}},
        {"play", f.play, {28, 450, 40, 40}},
        {"time", f.time, {82, 461, 240, 18}},
        {"full", f.full, {1056, 452, 36, 36}},
        {"kept", f.kept, {600, 461, 440, 18}},
        {"zoom out", f.zoomOut, {250, 457, 26, 26}},
        {"zoom slider", f.zoomSlider, {282, 460, 110, 20}},
        {"zoom in", f.zoomIn, {398, 457, 26, 26}},
        {"split bar", f.splitBar, {28, 490, 1064, 14}},
        {"tools", f.tools, {28, 504, 1064, 44}},
        {"strip", f.strip, {106, 582, 986, 72}},
        {"ruler", f.ruler, {120, 562, 958, 20}},
        {"video label", f.videoLabel, {28, 610, 70, 16}},
        {"zoom row", f.rows[0], {120, 662, 958, 38}},
        {"zoom label", f.rowLabels[0], {28, 673, 70, 16}},
        {"blur row", f.rows[1], {120, 708, 958, 38}},
        {"caption row", f.rows[2], {120, 754, 958, 38}},
        {"caption label", f.rowLabels[2], {28, 765, 70, 16}},
        {"scroller", f.scroller, {120, 800, 958, 6}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.frame, row.expected) << row.name;
    EXPECT_EQ(f.inspectorY, 816);
    // The picture's bottom edge lies 476 points above the view's.
    EXPECT_EQ(input.height - f.video.bottom(), belowPicture);
}

TEST(EditorLayout, HiddenRowsGiveTheirRoomToThePicture)
{
    Input input;
    input.rows = {true, false, false};
    const Frames one = layout(input);
    EXPECT_EQ(one.video.height(), 338 + 2 * 46);
    EXPECT_FALSE(one.rowShown[1]);
    EXPECT_EQ(one.scroller.top(), one.rows[0].bottom() + rowGap);
    input.rows = {};
    EXPECT_EQ(layout(input).video.height(), 338 + 138);
}

TEST(EditorLayout, EffectiveExtraAndHeights)
{
    struct Case
    {
        double extra;
        int rows;
        double height;
        double now;
        double rowHeight;
        double stripHeight;
        bool collapsed;
    };
    const Case cases[] = {
        {0, 3, 912, 0, 38, 72, false},
        // Up past the most the rows allow (68 + 22 × 3) stops there.
        {500, 3, 912, 134, 60, 140, false},
        // The picture keeps 200 points: room 138 at 912 with no rows, more than the 68 allowed.
        {500, 0, 912, 68, 60, 140, false},
        {100, 3, 800, 26, 42, 85, false},
        // A window with no room at all: positive extras do nothing.
        {100, 3, 700, 0, 38, 72, false},
        {-14, 0, 912, -14, 32, 58, false},
        // Between −(S + 13) and −S the strip and rows snap to their smallest.
        {-40, 0, 912, -28, 26, 44, false},
        // Beyond, the timeline collapses.
        {-42, 0, 912, -54, 26, 44, true},
        {-1000, 3, 912, -90, 26, 44, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.extra << " with " << c.rows << " rows at " << c.height);
        const double now = extraNow(c.extra, c.rows, c.height);
        EXPECT_EQ(now, c.now);
        EXPECT_EQ(heights(now, c.rows).row, c.rowHeight);
        EXPECT_EQ(heights(now, c.rows).strip, c.stripHeight);
        EXPECT_EQ(collapsed(now, c.rows), c.collapsed);
    }
    EXPECT_EQ(clampExtra(1000, 1), 90);
    EXPECT_EQ(clampExtra(-1000, 1), -66);
}

TEST(EditorLayout, CollapsedTimelineAndShortWindows)
{
    Input input;
    input.timelineExtra = -1000;
    for (int i = 0; i < 3; ++i)
        input.keys.push_back({QSizeF(24, 22), QSizeF(40, 16)});
    const Frames collapsedFrames = layout(input);
    EXPECT_TRUE(collapsedFrames.collapsed);
    // 138 for the missing rows, 28 from the smaller strip, 26 for the shortcut row.
    EXPECT_EQ(collapsedFrames.video.height(), 338 + 138 + 28 + 26);
    EXPECT_EQ(collapsedFrames.keyShown, std::vector<bool>(3, false));
    input.timelineExtra = 0;
    input.rows = {true, true, true};
    input.height = 500;
    EXPECT_EQ(layout(input).video.height(), minPicture);
    input.fullScreen = true;
    input.height = 200;
    const Frames full = layout(input);
    EXPECT_EQ(full.video, QRectF(24, 24, 1072, minFullScreenPicture));
    EXPECT_EQ(full.play, QRectF(24, 158, 40, 40));
    EXPECT_EQ(full.full, QRectF(1060, 160, 36, 36));
}

TEST(EditorLayout, ShortcutPairsStopAtTheRightMargin)
{
    Input input;
    input.width = 400;
    for (int i = 0; i < 5; ++i)
        input.keys.push_back({QSizeF(30, 22), QSizeF(50, 16)});
    const Frames f = layout(input);
    // Each pair takes 30 + 6 + 50 + 16 = 102 points from x = 28: the fourth would end at 392.
    EXPECT_EQ(f.keyShown, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(f.keyCaps[1], QRectF(130, f.inspectorY + 50, 30, 22));
    EXPECT_EQ(f.keyLabels[1], QRectF(166, f.inspectorY + 53, 50, 16));
}

TEST(EditorLayout, InspectorRow)
{
    InspectorInput input;
    input.y = 816;
    input.chipsWidth = 270;
    input.buttons[4] = {120.2, true}; // auto
    input.buttons[5] = {60, true};    // add zoom
    input.buttons[6] = {70, false};   // remove all, hidden
    const InspectorFrames f = layoutInspector(input);
    EXPECT_EQ(f.title, QRectF(28, 823, 120, 18));
    EXPECT_EQ(f.chips, QRectF(148, 817, 270, 30));
    EXPECT_EQ(f.buttons[4], QRectF(436, 816, 155, 32));
    EXPECT_EQ(f.buttons[5], QRectF(599, 816, 94, 32));
    EXPECT_TRUE(f.buttons[6].isNull());
    EXPECT_EQ(f.detail, QRectF(709, 824, 1120 - 28 - 701 - 8, 17));

    input.captionField = true;
    input.deleteCaption = {100, true};
    input.captionMenu = {66, true};
    const InspectorFrames caption = layoutInspector(input);
    // 1120 − 28 − 148 − (134 + 100 + 8) − 150 − 24
    EXPECT_EQ(caption.fieldBox, QRectF(148, 816, 528, 32));
    EXPECT_EQ(caption.field, QRectF(10, 7, 508, 19));
    EXPECT_EQ(caption.deleteCaption, QRectF(692, 816, 134, 32));
    EXPECT_EQ(caption.captionMenu, QRectF(834, 816, 100, 32));
    EXPECT_EQ(caption.detail, QRectF(942, 824, 150, 17));
}

// Translated and long texts keep their words: a wide title moves the row right, a detail
// too wide for the room left goes onto two lines.
TEST(EditorLayout, InspectorRowMakesRoomForItsTexts)
{
    InspectorInput input;
    input.y = 816;
    input.chipsWidth = 270;
    input.buttons[4] = {120.2, true};
    input.buttons[5] = {60, true};
    input.titleWidth = 150.4;
    input.detailWidth = 300;
    InspectorFrames f = layoutInspector(input);
    EXPECT_EQ(f.title, QRectF(28, 823, 163, 18));
    EXPECT_EQ(f.chips, QRectF(191, 817, 270, 30));
    EXPECT_EQ(f.buttons[4], QRectF(479, 816, 155, 32));
    EXPECT_FALSE(f.detailWraps);
    EXPECT_EQ(f.detail, QRectF(752, 824, 1120 - 28 - 752, 17));

    input.detailWidth = 400;
    f = layoutInspector(input);
    EXPECT_TRUE(f.detailWraps);
    EXPECT_EQ(f.detail, QRectF(752, 812, 1120 - 28 - 752, 40));

    input.captionField = true;
    input.deleteCaption = {100, true};
    input.captionMenu = {66, true};
    input.detailWidth = 0;
    f = layoutInspector(input);
    EXPECT_EQ(f.fieldBox, QRectF(191, 816, 528 - 43, 32));
}

} // namespace zevrin::editor_layout_test
