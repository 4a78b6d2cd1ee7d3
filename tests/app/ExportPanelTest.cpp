// The save popover's panel and the editor's progress row: the offered sizes, the GIF limit, the
// smaller-file switch, the note and the tiles, checked on the views themselves, and both drawn in
// light and dark into build/gallery/ for a reviewer to look at.

#include "Editor/ExportPanel.h"
#include "Editor/ProgressRow.h"
#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Controls/PillButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zevrin;

namespace {

// Draws `widget` in both appearances into the gallery; answers the light picture.
QImage galleryShot(QWidget& widget, const QString& name)
{
    QImage light;
    for (bool dark : {false, true}) {
        BrandPaint::setAppearance(&widget, dark);
        QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::magenta);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(QDir(folder).filePath(name + (dark ? "-dark.png" : "-light.png"))));
        if (!dark)
            light = image;
    }
    return light;
}

std::vector<bool> enabledTiles(ExportPanel& panel)
{
    return panel.sizes().enabled;
}

} // namespace

TEST(ExportPanel, OffersOnlyTheSizesThatShrinkThePicture)
{
    struct Case
    {
        QSize source;
        std::vector<bool> enabled;
        ExportOptions::Size stored;
        size_t shown;
    };
    const Case cases[] = {
        {{1280, 720}, {true, false, false}, ExportOptions::Size::p1080, 0},
        {{1920, 1080}, {true, false, true}, ExportOptions::Size::p720, 2},
        {{2880, 1800}, {true, true, true}, ExportOptions::Size::p1080, 1},
    };
    for (const Case& c : cases) {
        ExportOptions options;
        options.size = c.stored;
        ExportPanel panel(options, c.source, 10, true);
        EXPECT_EQ(enabledTiles(panel), c.enabled);
        EXPECT_EQ(panel.sizes().selected, c.shown);
    }
    // A disabled tile cannot be picked; an enabled one reports the change.
    ExportPanel panel({}, {1280, 720}, 10, true);
    std::vector<ExportOptions> reported;
    panel.onChange = [&](const ExportOptions& options) { reported.push_back(options); };
    const QRectF p1080 = panel.sizes().tileRect(1);
    QTest::mouseClick(&panel.sizes(), Qt::LeftButton, {}, p1080.center().toPoint());
    EXPECT_TRUE(reported.empty());
    ExportPanel big({}, {2880, 1800}, 10, true);
    big.onChange = [&](const ExportOptions& options) { reported.push_back(options); };
    QTest::mouseClick(&big.sizes(), Qt::LeftButton, {}, big.sizes().tileRect(2).center().toPoint());
    ASSERT_EQ(reported.size(), 1U);
    EXPECT_EQ(reported[0].size, ExportOptions::Size::p720);
    EXPECT_EQ(big.sizes().selected, 2U);
}

TEST(ExportPanel, GifIsForAMinuteAndTurnsTheSmallerFileOff)
{
    ExportOptions options;
    options.smaller = true;
    options.gif = true;
    // Exactly 60.05 s still allows a GIF; a hundredth more does not, whatever is stored.
    ExportPanel atLimit(options, {2880, 1800}, 60.05, true);
    EXPECT_TRUE(atLimit.formats().enabled[1]);
    EXPECT_EQ(atLimit.formats().selected, 1U);
    EXPECT_EQ(atLimit.note(), QStringLiteral("960 × 600, 12 frames a second, loops. Good for docs, "
                                             "chats and READMEs."));
    EXPECT_EQ(atLimit.saveButton().title(), QStringLiteral("Save GIF"));
    EXPECT_FALSE(atLimit.smallSwitch().isOn());
    EXPECT_FALSE(atLimit.smallSwitch().isEnabled());
    EXPECT_EQ(atLimit.smallAlpha(), 0.45);
    // Back to video: the stored smaller choice shows again.
    QTest::mouseClick(&atLimit.formats(), Qt::LeftButton, {},
                      atLimit.formats().tileRect(0).center().toPoint());
    EXPECT_FALSE(atLimit.options.gif);
    EXPECT_TRUE(atLimit.smallSwitch().isOn());
    EXPECT_TRUE(atLimit.smallSwitch().isEnabled());
    EXPECT_EQ(atLimit.saveButton().title(), QStringLiteral("Save video"));
    EXPECT_TRUE(atLimit.note().isEmpty());

    ExportPanel tooLong(options, {2880, 1800}, 60.06, true);
    EXPECT_FALSE(tooLong.formats().enabled[1]);
    EXPECT_EQ(tooLong.formats().selected, 0U);
    EXPECT_TRUE(tooLong.options.gif);
    EXPECT_EQ(tooLong.note(),
              QStringLiteral("GIF is for clips up to a minute. Cut this one shorter "
                             "to make a GIF."));
    EXPECT_EQ(tooLong.saveButton().title(), QStringLiteral("Save video"));

    // Without an HEVC encoder the switch stays off and dimmed.
    ExportPanel noHevc(options, {1920, 1080}, 120, false);
    EXPECT_FALSE(noHevc.smallSwitch().isOn());
    EXPECT_FALSE(noHevc.smallSwitch().isEnabled());
}

TEST(ExportPanel, TileTitlesShrinkInHalfPointsDownToNine)
{
    EXPECT_EQ(TextTiles::titlePoints(QStringLiteral("GIF"), 100), 13);
    const QString longTitle = QStringLiteral("Wie aufgenommen, in voller Größe");
    const double fitted = TextTiles::titlePoints(longTitle, 150);
    EXPECT_LT(fitted, 13);
    EXPECT_GE(fitted, 9);
    EXPECT_EQ(std::fmod(fitted * 2, 1.0), 0);
    EXPECT_EQ(TextTiles::titlePoints(longTitle + longTitle, 40), 9);
}

TEST(ExportPanel, SaveButtonOnlyAsksAndTheGalleryShowsThePanel)
{
    ExportPanel panel({}, {2880, 1800}, 42, true);
    EXPECT_EQ(panel.width(), 380);
    EXPECT_GE(panel.height(), 396);
    int saves = 0;
    int changes = 0;
    panel.onSave = [&] { ++saves; };
    panel.onChange = [&](const ExportOptions&) { ++changes; };
    panel.saveButton().press();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(changes, 0);
    const QImage light = galleryShot(panel, QStringLiteral("ExportPanel"));
    // The whole panel is painted, and the chosen size tile is dark ink on white paper.
    EXPECT_EQ(light.pixelColor(4, 4), QColor(0xFF, 0xFF, 0xFF));
    const QPointF chosen = panel.sizes().geometry().topLeft() + QPointF(4, 26);
    EXPECT_EQ(light.pixelColor((chosen * 2).toPoint()), QColor(0x0A, 0x0A, 0x0A));
    ExportOptions gif;
    gif.gif = true;
    ExportPanel gifPanel(gif, {2880, 1800}, 42, true);
    galleryShot(gifPanel, QStringLiteral("ExportPanel-gif"));
}

TEST(ProgressRow, ShowsTheWholePercentAndABarOfAtLeastSixPoints)
{
    struct Case
    {
        double value;
        const char* text;
        double bar; // in a row 200 wide
    };
    const Case cases[] = {{0.456, "Saving… 46 %", 91.2},
                          {0.005, "Saving… 1 %", 6},
                          {0, "Saving… 0 %", 6},
                          {1.4, "Saving… 140 %", 200},
                          {std::numeric_limits<double>::quiet_NaN(), "Saving… 0 %", 6}};
    for (const Case& c : cases) {
        ProgressRow row;
        row.value = c.value;
        EXPECT_EQ(row.text(), QString::fromUtf8(c.text)) << c.value;
        EXPECT_DOUBLE_EQ(ProgressRow::barWidth(c.value, 200), c.bar) << c.value;
    }
    ProgressRow row;
    row.resize(300, 32);
    row.value = 0.5;
    const QImage light = galleryShot(row, QStringLiteral("ProgressRow"));
    // Bar in ink to the middle, the track beyond it.
    EXPECT_EQ(light.pixelColor(2 * 100, 2 * 27), QColor(0x0A, 0x0A, 0x0A));
    EXPECT_EQ(light.pixelColor(2 * 200, 2 * 27), QColor(0xEC, 0xEC, 0xEC));
}
