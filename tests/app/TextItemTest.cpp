/*
 * Builds text items and numbered step badges directly, then checks their geometry, fonts and
 * colours as values and their drawing as pixels. The drawing tests start from a transparent image,
 * let the item paint itself and count pixels close to an expected colour, so they do not depend on
 * exact glyph shapes. Each test makes its own items and images, so order does not matter.
 */
#include "Overlay/TextItem.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;

namespace {

QImage canvasImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Pixels whose colour is close to `c` (alpha ignored when `anyAlpha`).
int countNear(const QImage& image, const QRect& area, QColor c, int tolerance = 40)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Antialiased edge pixels with alpha 200 or less are not counted. The difference must
            // stay below the tolerance in all three channels.
            if (p.alpha() > 200 && std::abs(p.red() - c.red()) < tolerance &&
                std::abs(p.green() - c.green()) < tolerance &&
                std::abs(p.blue() - c.blue()) < tolerance)
                ++n;
        }
    }
    return n;
}

} // namespace

TEST(TextItem, BoundsGrowWithLinesAndLongestLineInWholePoints)
{
    TextItem one("Hello", {10.25, 20.5}, RGBA(0, 0, 0, 1), 24);
    TextItem two("Hello\nHello there", {10.25, 20.5}, RGBA(0, 0, 0, 1), 24);
    const Rect a = one.bounds();
    const Rect b = two.bounds();
    EXPECT_EQ(a.origin, (Point{10.25, 20.5}));
    // The size is rounded up to whole points while the origin keeps its fraction.
    EXPECT_EQ(a.width(), std::ceil(a.width()));
    EXPECT_EQ(a.height(), std::ceil(a.height()));
    EXPECT_GT(b.width(), a.width());
    EXPECT_GT(b.height(), a.height() * 1.5);

    const Rect hit = two.hitBounds();
    // The hit area adds 6 points on the left and right and 4 above and below, hence 12 and 8 in
    // total.
    EXPECT_DOUBLE_EQ(hit.width(), b.width() + 12);
    EXPECT_DOUBLE_EQ(hit.height(), b.height() + 8);
    EXPECT_DOUBLE_EQ(hit.minX(), b.minX() - 6);
    EXPECT_DOUBLE_EQ(hit.minY(), b.minY() - 4);
    EXPECT_TRUE(two.isEditable());
}

TEST(TextItem, StyleUsesSemiboldFontAndFallsBackToRed)
{
    TextItem item("x", {0, 0}, RGBA(0, 0, 1, 0.5), 30);
    const auto a = item.attributed();
    // The size is given in pixels at 96 per inch and the font wants points at 72 per inch: 30
    // becomes 22.5.
    EXPECT_EQ(a.font.pointSizeF(), 30 * 72.0 / 96.0);
    EXPECT_EQ(a.font.weight(), QFont::DemiBold);
    EXPECT_NEAR(a.color.alphaF(), 0.5, 0.01);
    item.color = RGBA(std::nan(""), 0, 0, 1);
    EXPECT_EQ(item.attributed().color, QColor(Qt::red));
}

TEST(TextItem, DrawsItsTextInItsColourAtItsOrigin)
{
    QImage image = canvasImage(200, 80);
    TextItem item("WWW", {20, 10}, RGBA(0, 0.5, 0, 1), 32);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&image);
        item.draw(p);
    }
    const Rect b = item.bounds();
    const QRect inside(int(b.minX()), int(b.minY()), int(b.width()), int(b.height()));
    EXPECT_GT(countNear(image, inside, QColor(0, 128, 0)), 30);
    // Nothing above or left of the origin.
    EXPECT_EQ(countNear(image, QRect(0, 0, 200, 9), QColor(0, 128, 0)), 0);
    EXPECT_EQ(countNear(image, QRect(0, 0, 19, 80), QColor(0, 128, 0)), 0);
}

TEST(StepItem, GeometryFromCentreAndDiameter)
{
    StepItem step(3, {100, 50}, RGBA(1, 0, 0, 1), 30);
    EXPECT_EQ(step.text, QStringLiteral("3"));
    EXPECT_EQ(step.origin, (Point{85, 35}));
    // The origin is the centre less half the diameter: 100 - 15 = 85 and 50 - 15 = 35. The hit
    // area adds 3 on each side.
    EXPECT_EQ(step.bounds(), Rect(85, 35, 30, 30));
    EXPECT_EQ(step.hitBounds(), Rect(82, 32, 36, 36));
    EXPECT_FALSE(step.isEditable());
}

TEST(StepItem, NumberSizeFactor)
{
    struct Case
    {
        const char* text;
        double factor;
    };
    // The factor follows the parsed number, not the text length: "007" is 7 and keeps 0.55, "010"
    // is 10 and gets 0.45. Text that is no whole number counts as small.
    const Case cases[] = {{"9", 0.55},   {"10", 0.45},  {"+12", 0.45}, {"-12", 0.55}, {"007", 0.55},
                          {"010", 0.45}, {"abc", 0.55}, {"", 0.55},    {"1a", 0.55},  {"+", 0.55}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StepItem::numberSizeFactor(QString::fromUtf8(c.text)), c.factor) << c.text;
}

TEST(StepItem, NumberColourFollowsBrightness)
{
    EXPECT_EQ(StepItem::numberColor(RGBA::hex(0xFFE100, 1)), QColor(Qt::black));
    EXPECT_EQ(StepItem::numberColor(RGBA::hex(0x0A1A6A, 1)), QColor(Qt::white));
}

TEST(StepItem, BadgeIsOpaqueWithACentredNumber)
{
    for (const auto& [colour, number] : {std::pair{RGBA::hex(0xFFE100, 0.5), QColor(Qt::black)},
                                         std::pair{RGBA::hex(0x0A1A6A, 0.5), QColor(Qt::white)}}) {
        QImage image = canvasImage(120, 120);
        StepItem step(7, {60, 60}, colour, 60);
        {
            QPainter p(&image);
            step.draw(p);
        }
        // The disc is opaque although the item colour is half transparent.
        const QColor fill = image.pixelColor(60, 42);
        EXPECT_EQ(fill.alpha(), 255);
        EXPECT_NEAR(fill.red(), int(colour.r * 255), 3);
        // The number's pixels sit round the centre.
        EXPECT_GT(countNear(image, QRect(48, 48, 24, 24), number), 10);
        // The disc covers 30 to 90 both ways, so this corner lies outside it.
        EXPECT_EQ(countNear(image, QRect(0, 0, 20, 20), number), 0);
    }
}
