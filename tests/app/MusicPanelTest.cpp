/*
 * Tests the music panel as a view that shows a MusicLook and reports what the user asks for.
 * setLook changes what is shown; clicks and drags only call onChange or onPickFile, and the panel
 * stays as it was until its owner hands a look back. The first test sends several looks through
 * the panel and compares frames, marks and fading, the second works the controls with the mouse,
 * and the third grabs a picture and reads its pixels.
 */
#include "Editor/MusicPanel.h"
#include "Editor/PanelParts.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/BrandSwitch.h"

#include "PanelTestSupport.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

using Report = zevrin::testing::PanelReport<MusicLook>;

// Changes only the switch and the source and leaves the other fields at their defaults, so a test
// can compare a reported look as a whole.
MusicLook playing(MusicLook::Source source)
{
    MusicLook look;
    look.on = true;
    look.source = std::move(source);
    return look;
}

// Pixels of `image` inside `box` that differ clearly from `colour`.
int pixelsUnlike(const QImage& image, QRect box, QColor colour)
{
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three differences are summed before the comparison, which then adds 0 or 1. A
            // pixel off by 20 in each channel sums to 60 and is not counted; off by 21 it sums to
            // 63 and is.
            count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                         std::abs(c.blue() - colour.blue()) >
                     60;
        }
    return count;
}

} // namespace

TEST(MusicPanel, FramesAndControlsFollowTheLook)
{
    MusicPanel panel{MusicLook{}};
    // The height and the y of each control are shifted by this amount, so the frames are checked
    // relative to it.
    const double s = panel.subExtra();
    EXPECT_EQ(panel.width(), 360);
    EXPECT_EQ(panel.height(), int(s + 462));
    EXPECT_EQ(panel.onSwitch().geometry(), QRect(292, int(s + 86), 46, 26));
    // Tiles and slider run from 22 to 22 + 316 = 338, which leaves 22 on the right of 360. The
    // switches end at the same edge, 292 + 46.
    EXPECT_EQ(panel.tiles().geometry(), QRect(22, int(s + 154), 316, 156));
    EXPECT_EQ(panel.volumeSlider().geometry(), QRect(22, int(s + 346), 316, 22));
    EXPECT_EQ(panel.duckSwitch().geometry(), QRect(292, int(s + 384), 46, 26));
    EXPECT_EQ(panel.fadeSwitch().geometry(), QRect(292, int(s + 418), 46, 26));
    EXPECT_EQ(panel.volumeSlider().range(), (BrandSlider::Range{0.05, 0.8}));

    struct Case
    {
        const char* name;
        MusicLook look;
        // Index of the tile that must be selected, or empty when none may be.
        std::optional<size_t> marked; // tile
        std::optional<QString> fileName;
    };
    // For a file of the user's own, the last tile is marked and only the last part of the path is
    // shown.
    const Case cases[] = {
        {"off: no tile marked", MusicLook{}, std::nullopt, std::nullopt},
        {"bright", playing(MusicLook::Source::builtin("bright")), 1, std::nullopt},
        {"own file", playing(MusicLook::Source::file("/home/a/Music/Long song name.mp3")), 3,
         QStringLiteral("Long song name.mp3")},
    };
    for (const Case& c : cases) {
        panel.setLook(c.look);
        EXPECT_EQ(panel.onSwitch().isOn(), c.look.on) << c.name;
        EXPECT_EQ(panel.tiles().fileName, c.fileName) << c.name;
        // An empty optional equals no index, so in the off case all four tiles are expected to be
        // unselected.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(panel.tiles().isSelected(i), c.marked == i) << c.name << i;
        EXPECT_EQ(panel.volumeSlider().isEnabled(), c.look.on) << c.name;
        EXPECT_EQ(panel.duckSwitch().isEnabled(), c.look.on) << c.name;
        // Tiles stay enabled while the music is off, because clicking one is a way to turn it on.
        EXPECT_TRUE(panel.tiles().isEnabled()) << c.name;
        EXPECT_TRUE(panel.onSwitch().isEnabled()) << c.name;
        EXPECT_DOUBLE_EQ(PanelFade::alpha(panel.volumeSlider()), c.look.on ? 1 : 0.4) << c.name;
        EXPECT_DOUBLE_EQ(PanelFade::alpha(panel.fadeSwitch()), c.look.on ? 1 : 0.45) << c.name;
        EXPECT_DOUBLE_EQ(panel.dependentAlpha(), c.look.on ? 1 : 0.45) << c.name;
    }
}

TEST(MusicPanel, ReportsEachChangeWithoutKeepingIt)
{
    MusicPanel panel{MusicLook{}};
    std::vector<Report> reports;
    int picks = 0;
    panel.onChange = [&](const MusicLook& look, bool dragging) {
        reports.push_back({look, dragging});
    };
    panel.onPickFile = [&] { ++picks; };
    panel.show();
    MusicTiles& tiles = panel.tiles();
    // With the music off, a tile turns it on with that track.
    QTest::mouseClick(&tiles, Qt::LeftButton, {}, tiles.tileRect(2).center().toPoint());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].look, playing(MusicLook::Source::builtin("focus")));
    EXPECT_FALSE(reports[0].dragging);
    // The panel keeps showing what it was given until its owner sets the look.
    EXPECT_FALSE(panel.look().on);
    // The own-file tile asks for a file instead.
    QTest::mouseClick(&tiles, Qt::LeftButton, {}, tiles.tileRect(3).center().toPoint());
    // Asking for a file is not a change of look: the pick is counted and the number of reports
    // stays at one.
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(reports.size(), 1u);
    // Between tiles nothing happens.
    QTest::mouseClick(
        &tiles, Qt::LeftButton, {},
        QPoint(int(tiles.tileRect(0).right() + 4), int(tiles.tileRect(0).center().y())));
    EXPECT_EQ(reports.size(), 1u);

    // Plays the owner's part and hands over a look that is on; with the music off, the slider and
    // the duck switch are disabled and would not react.
    panel.setLook(playing(MusicLook::Source::builtin("calm")));
    reports.clear();
    zevrin::testing::dragSliderAcross(panel.volumeSlider(), 40, 200);
    ASSERT_GE(reports.size(), 2u);
    // Reports during the drag carry the flag, and the one that ends it does not, so an owner can
    // tell passing values from the final one.
    EXPECT_TRUE(reports.front().dragging);
    EXPECT_FALSE(reports.back().dragging);
    EXPECT_GT(reports.back().look.volume, 0.25);
    QTest::mouseClick(&panel.duckSwitch(), Qt::LeftButton);
    EXPECT_FALSE(reports.back().look.duck);
    // Each report is a whole look with one thing changed, so the fade setting comes along
    // untouched.
    EXPECT_TRUE(reports.back().look.fade);
    QTest::mouseClick(&panel.onSwitch(), Qt::LeftButton);
    EXPECT_FALSE(reports.back().look.on);
    // Switching off keeps the chosen track in the look.
    EXPECT_EQ(reports.back().look.source, MusicLook::Source::builtin("calm"));
}

TEST(MusicPanel, RendersOffscreen)
{
    MusicPanel panel{playing(MusicLook::Source::builtin("bright"))};
    panel.tiles().fileName = QStringLiteral("A very long name of a song that cannot fit.mp3");
    // The checks below use widget points as pixel positions, which holds at a device pixel ratio
    // of 1.
    const QImage image = panel.grab().toImage();
    image.save(QDir::temp().filePath(QStringLiteral("zevrin-music-panel.png")));
    const QRect tiles = panel.tiles().geometry();
    // Tile rectangles are relative to the tiles widget, the picture to the panel, hence the shift.
    // Cutting 4 off each side keeps the samples clear of the tile's border.
    const auto tileBox = [&](size_t i) {
        return panel.tiles()
            .tileRect(i)
            .toRect()
            .translated(tiles.topLeft())
            .adjusted(4, 4, -4, -4);
    };
    // The chosen tile is filled with ink, the others are not; every tile has a title and a
    // line under it.
    const QColor inkFill = image.pixelColor(tileBox(1).topLeft() + QPoint(2, 2));
    const QColor softFill = image.pixelColor(tileBox(0).topLeft() + QPoint(2, 2));
    // Only the size of the difference counts, so it does not matter which of the two fills is
    // darker.
    EXPECT_GT(std::abs(inkFill.lightness() - softFill.lightness()), 100);
    for (size_t i = 0; i < 4; ++i) {
        const QRect box = tileBox(i);
        const QColor fill = i == 1 ? inkFill : softFill;
        // The title is looked for in rows 30 to 43 of the box and the detail in rows 49 to 60, so
        // neither can make up for the other. Each strip is compared with the fill of its own tile.
        EXPECT_GT(pixelsUnlike(image, {box.left() + 8, box.top() + 30, box.width() - 16, 14}, fill),
                  20)
            << "title " << i;
        EXPECT_GT(pixelsUnlike(image, {box.left() + 8, box.top() + 49, box.width() - 16, 12}, fill),
                  10)
            << "detail " << i;
    }
}
