/*
 * Builds the crop panel from a crop and a picture size and checks its texts, its Reset state and
 * the callbacks behind its keys, buttons and shape tiles. The tiles are also tested alone, for
 * their geometry and for the point lookup that clicks rely on.
 */
#include "Editor/CropPanel.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;

TEST(CropPanel, TextsAndResetFollowTheCrop)
{
    struct Case
    {
        CropRect crop;
        const char* size;
        bool resetEnabled;
    };
    // The size is the crop's share of the picture: 0.5625 × 1920 = 1080. The last case covers the
    // whole picture but has a fixed shape, which is enough to enable Reset.
    const Case cases[] = {
        {CropRect::whole, "1920 × 1080", false},
        {{0.21875, 0, 0.5625, 1, CropRect::Shape::square}, "1080 × 1080", true},
        {{0, 0, 1, 1, CropRect::Shape::wide}, "1920 × 1080", true},
    };
    for (const Case& c : cases) {
        CropPanel panel(c.crop, {1920, 1080});
        EXPECT_EQ(panel.title(), "Crop");
        EXPECT_EQ(panel.sizeText(), QString::fromUtf8(c.size));
        EXPECT_EQ(panel.resetButton().isEnabled(), c.resetEnabled) << c.size;
        EXPECT_EQ(panel.resetAlpha(), c.resetEnabled ? 1.0 : 0.4);
        EXPECT_EQ(panel.tiles().selected, c.crop.shape);
        EXPECT_EQ(panel.resetButton().title(), "Reset");
        EXPECT_EQ(panel.doneButton().title(), "Done");
        EXPECT_EQ(panel.width(), 360);
    }
}

TEST(CropPanel, EscIsDoneAndButtonsReport)
{
    CropPanel panel({0.1, 0.1, 0.5, 0.5}, {1920, 1080});
    // One log for all callbacks checks their order as well as their number.
    std::string log;
    panel.onDone = [&] { log += "done "; };
    panel.onReset = [&] { log += "reset "; };
    panel.onShape = [&](CropRect::Shape s) { log += std::string(label(s)) + " "; };
    QTest::keyClick(&panel, Qt::Key_Escape);
    panel.doneButton().press();
    panel.resetButton().press();
    // The click goes to the tile's painted place, so it also tests the lookup from point to shape.
    const QRectF square = panel.tiles().tileRect(CropRect::Shape::square);
    QTest::mouseClick(&panel.tiles(), Qt::LeftButton, {}, square.center().toPoint());
    EXPECT_EQ(log, "done done reset 1:1 ");
}

TEST(CropTiles, PositionsAndGaps)
{
    CropTiles tiles;
    tiles.resize(316, 64);
    // Five tiles share 316 points with four gaps of 8: (316 - 32) / 5 = 56.8 each, so a new tile
    // starts every 64.8.
    const double xs[] = {0, 64.8, 129.6, 194.4, 259.2};
    for (CropRect::Shape shape : CropRect::allShapes) {
        EXPECT_NEAR(tiles.tileRect(shape).x(), xs[int(shape)], 1e-9);
        EXPECT_NEAR(tiles.tileRect(shape).width(), 56.8, 1e-9);
    }
    // x = 60 falls between the first tile's end at 56.8 and the second's start at 64.8.
    EXPECT_EQ(tiles.shapeAt({60, 30}), std::nullopt); // in the gap
    EXPECT_EQ(tiles.shapeAt({70, 30}), CropRect::Shape::wide);
    EXPECT_EQ(CropTiles::name(CropRect::Shape::free), "Free");
    EXPECT_EQ(CropTiles::name(CropRect::Shape::classic), "4:3");
}
