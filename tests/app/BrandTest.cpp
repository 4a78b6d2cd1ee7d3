/*
 * Pins the brand's colours and the geometry of its mark, so that a changed constant or coordinate
 * fails here. Colours are compared as exact numbers for both appearances. The mark is drawn into
 * transparent images and sampled at points given in its own 200 by 156 units, scaled to the size
 * being tested. The remaining tests check that drawing restores the caller's painter and that the
 * two path forms of the swoosh agree on where it ends.
 */
#include "Foundation/Brand.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace zevrin;

namespace {

std::uint32_t rgbOf(const QColor& c)
{
    // QColor::rgb() sets the top byte to 0xFF whatever the colour's alpha, so without the mask no
    // colour would equal a six-digit constant.
    return static_cast<std::uint32_t>(c.rgb()) & 0xFFFFFFu;
}

// Sums the differences of the three channels, from 0 for equal colours to 765 for black against
// white. Alpha is ignored, so callers check it separately.
int channelDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

QImage colorMark(int width, int height, const QRectF& rect)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; clearing it first lets a test take alpha 0 to mean that
    // nothing was drawn there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Brand::drawColorMark(painter, rect);
    return image;
}

QColor at(const QImage& image, double x, double y)
{
    // The cast drops the fraction, so a point picks the pixel that contains it: y = 151.5 reads
    // row 151.
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

} // namespace

TEST(Brand, DynamicColorsResolveForLightAndDark)
{
    struct Case
    {
        const char* name;
        Brand::DynamicColor color;
        std::uint32_t light;
        std::uint32_t dark;
    };
    const Case cases[] = {
        {"ink", Brand::ink, 0x0A0A0A, 0xFAFAFA},
        {"ink2", Brand::ink2, 0x3C3C3C, 0xD4D4D4},
        {"mute", Brand::mute, 0x6F6F6F, 0x9A9A9A},
        {"line", Brand::line, 0xE7E7E7, 0x2A2A2A},
        {"edge", Brand::edge, 0xD6D6D6, 0x3D3D3D},
        {"paper", Brand::paper, 0xFFFFFF, 0x121212},
        {"soft", Brand::soft, 0xF4F4F4, 0x1E1E1E},
        {"soft2", Brand::soft2, 0xECECEC, 0x292929},
        {"raised", Brand::raised, 0xFFFFFF, 0x2E2E2E},
        {"raisedHover", Brand::raisedHover, 0xF4F4F4, 0x383838},
        {"hover", Brand::hover, 0x262626, 0xE2E2E2},
        {"good", Brand::good, 0x1A7F45, 0x4AD684},
        {"warn", Brand::warn, 0xA44A06, 0xF0A25A},
        {"bad", Brand::bad, 0xC4342B, 0xFF8078},
        {"switchOff", Brand::switchOff, 0xD4D4D4, 0x454545},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor light = c.color.resolved(false);
        const QColor dark = c.color.resolved(true);
        EXPECT_EQ(rgbOf(light), c.light);
        EXPECT_EQ(rgbOf(dark), c.dark);
        EXPECT_EQ(light.alpha(), 255);
        EXPECT_EQ(dark.alpha(), 255);
        EXPECT_EQ(light.spec(), QColor::Rgb);
        // The toolkit-independent colour must agree with the QColor, so both forms are held to the
        // same table.
        EXPECT_EQ(c.color.rgba(true), RGBA::hex(c.dark, 1));
    }
    // Hover moves away from ink towards the background in both appearances.
    EXPECT_GT(Brand::hover.resolved(false).lightness(), Brand::ink.resolved(false).lightness());
    EXPECT_LT(Brand::hover.resolved(true).lightness(), Brand::ink.resolved(true).lightness());
}

TEST(Brand, AccentsAndPenPalette)
{
    EXPECT_EQ(Brand::qColor(Brand::violet), QColor(124, 77, 255));
    EXPECT_EQ(Brand::qColor(Brand::cyan), QColor(20, 184, 216));
    EXPECT_EQ(Brand::qColor(Brand::yellow), QColor(255, 212, 0));

    struct Case
    {
        std::string_view name;
        std::uint32_t rgb;
    };
    const Case expected[] = {{"Red", 0xE81123},   {"Orange", 0xFF8C00}, {"Yellow", 0xFFE100},
                             {"Green", 0x16C60C}, {"Blue", 0x0078D7},   {"Purple", 0x886CE4},
                             {"White", 0xFFFFFF}, {"Black", 0x000000}};
    // The loop indexes both arrays, so a difference in length has to stop the test here. Entries
    // are compared by position, which makes the palette's order part of the check.
    ASSERT_EQ(Brand::penPalette.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(Brand::penPalette[i].name, expected[i].name);
        EXPECT_EQ(Brand::penPalette[i].color, RGBA::hex(expected[i].rgb, 1));
    }
    // The pen yellow and the logo's yellow are different colours.
    EXPECT_NE(Brand::penPalette[2].color, Brand::yellow);
}

TEST(Brand, MarkTemplateIsTheBlackMarkAtTheStatusItemSize)
{
    const QSizeF size = Brand::markTemplateSize(15);
    // The width keeps the mark's proportions: 15 * 200 / 156 = 19.2308.
    EXPECT_NEAR(size.width(), 19.2308, 1e-4);
    EXPECT_EQ(size.height(), 15);

    struct Case
    {
        double ratio;
        QSize pixels;
    };
    // Pixel sizes round up so that no part of the mark is cut: 19.23 becomes 20, and at ratio 2
    // the width of 38.46 becomes 39.
    for (const auto& c : {Case{1, {20, 15}}, Case{2, {39, 30}}}) {
        SCOPED_TRACE(c.ratio);
        const QImage image = Brand::markTemplate(15, c.ratio);
        ASSERT_EQ(image.size(), c.pixels);
        EXPECT_EQ(image.devicePixelRatio(), c.ratio);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                if (p.alpha() == 0)
                    continue;
                ++painted;
                // Antialiased edge pixels are partly transparent but still have to be pure black;
                // only their alpha may vary.
                EXPECT_EQ(rgbOf(p), 0u) << x << "," << y;
            }
        EXPECT_GT(painted, image.width() * image.height() / 5);
        // Pixels per mark unit, taken from the unrounded width. At ratio 1 it is about 0.096, so
        // the dot's centre (173, 27) falls in pixel (16, 2).
        const double scale = size.width() * c.ratio / 200;
        EXPECT_EQ(at(image, 173 * scale, 27 * scale).alpha(), 255);
        // The right margin beyond the dot stays empty.
        for (int y = 0; y < image.height(); ++y)
            EXPECT_EQ(image.pixelColor(image.width() - 1, y).alpha(), 0);
    }
    EXPECT_TRUE(Brand::markTemplate(0).isNull());
    EXPECT_TRUE(Brand::markTemplate(-3).isNull());
}

TEST(Brand, ColorMarkPutsTheDotAndTheGradientEndsWhereTheDesignHasThem)
{
    const QColor violet = Brand::qColor(Brand::violet);
    const QColor cyan = Brand::qColor(Brand::cyan);
    const QColor yellow = Brand::qColor(Brand::yellow);
    struct Case
    {
        const char* name;
        QRectF rect;
        QSize image;
    };
    const Case cases[] = {
        {"scaled by two", QRectF(0, 0, 400, 312), QSize(400, 312)},
        {"offset, natural size", QRectF(50, 20, 200, 156), QSize(300, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = colorMark(c.image.width(), c.image.height(), c.rect);
        // The factor is 2 for the first case and 1 for the second. The dot's centre is therefore
        // read at (346, 54) and, with the offset added, at (223, 47).
        const double s = c.rect.width() / 200;
        auto sample = [&](double x, double y) {
            return at(image, c.rect.x() + x * s, c.rect.y() + y * s);
        };
        EXPECT_EQ(sample(173, 27), yellow);
        EXPECT_EQ(sample(173, 5).alpha(), 255); // near the dot's top at y = 3
        // The swoosh's lower-left start is (nearly) violet, its upper-right end leans to cyan.
        const QColor start = sample(18, 138);
        const QColor end = sample(166, 44);
        // Violet and cyan are 104 + 107 + 39 = 250 apart by this measure, so a limit of 30 allows
        // only a small step along the gradient.
        EXPECT_LT(channelDistance(start, violet), 30);
        EXPECT_LT(channelDistance(end, cyan), channelDistance(end, violet));
        EXPECT_EQ(start.alpha(), 255);
        // Round caps reach 15 units beyond the ends: the lowest point is near y = 153.
        EXPECT_GT(sample(18, 151.5).alpha(), 0);
        EXPECT_EQ(sample(18, 155).alpha(), 0);
        // Outside the mark nothing is drawn.
        EXPECT_EQ(sample(100, 30).alpha(), 0);
        EXPECT_EQ(sample(190, 150).alpha(), 0);
    }
}

TEST(Brand, ColorMarkLeavesThePainterAsItFoundIt)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setBrush(Qt::red);
    painter.setPen(Qt::blue);
    // The target is half the natural size, so the mark has to be scaled to fit, and a transform
    // left behind would show in the next check.
    Brand::drawColorMark(painter, QRectF(0, 0, 100, 78));
    EXPECT_TRUE(painter.transform().isIdentity());
    EXPECT_EQ(painter.brush().color(), QColor(Qt::red));
    EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
    // Antialiasing is off in a new painter on an image, so finding it on would mean the drawing
    // had leaked its hint.
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
}

TEST(Brand, SwooshStartsAndEndsWhereTheDesignHasIt)
{
    const Path swoosh = Brand::swooshPath();
    ASSERT_EQ(swoosh.elements().size(), 9u);
    EXPECT_EQ(swoosh.elements().front().points[0], (Point{18, 138}));
    EXPECT_EQ(swoosh.currentPoint(), (Point{168, 38}));
    const QPainterPath qt = Brand::swooshPainterPath();
    // QPainterPath stores a cubic curve as three elements, so one move and eight curves make 25,
    // against 9 elements in the Path.
    EXPECT_EQ(qt.elementCount(), 1 + 8 * 3);
    EXPECT_EQ(qt.currentPosition(), QPointF(168, 38));
}
