// Caption layout and pictures: the numbers the saved video and the editor share, pixels of real
// renders in Latin and Devanagari, and the burn's one-image cache.

#include "Export/CaptionArt.h"
#include "Platform/Graphics/ImageOps.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;

namespace {

std::optional<CaptionArt::Layout> captionLaidOut(const QString& text, QSizeF picture)
{
    const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    return CaptionArt::layout(text, picture, CaptionArt::baseFont(), device);
}

// Pixels brighter than mid grey and fully opaque: the caption's white type.
int captionWhitePixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.alpha() == 255 && c.red() > 200 && c.green() > 200;
        }
    return count;
}

} // namespace

TEST(CaptionArt, LayoutSizesBreaksAndPlacesTheCaption)
{
    const QString shortText = QStringLiteral("Hello there");
    const QString longText =
        QStringLiteral("This caption is long enough that it has to be broken in two lines");
    const QString unbroken(60, QChar('W'));
    struct Case
    {
        QString text;
        QSizeF picture;
        int lines;
        double startSize; // before fitting; 0: shrunk to fit
    };
    const Case cases[] = {
        {shortText, {1920, 1080}, 1, 48.6},
        {shortText, {200, 100}, 1, 9},
        {longText, {1920, 1080}, 2, 48.6},
        {unbroken, {1920, 1080}, 1, 0},
    };
    for (const Case& c : cases) {
        const std::optional<CaptionArt::Layout> layout = captionLaidOut(c.text, c.picture);
        ASSERT_TRUE(layout) << c.text.toStdString();
        EXPECT_EQ(layout->lines.size(), c.lines) << c.text.toStdString();
        if (c.startSize > 0) {
            EXPECT_NEAR(layout->fontSize, c.startSize, 1e-9);
        } else {
            EXPECT_LT(layout->fontSize, 48.6);
        }
        const QRectF box = layout->box;
        // Centred, its lower edge 6 % of the height above the bottom, at most 86 % wide.
        EXPECT_NEAR(box.center().x(), c.picture.width() / 2, 1e-9);
        EXPECT_NEAR(box.bottom(), 0.94 * c.picture.height(), 1e-9);
        EXPECT_LE(box.width(), 0.86 * c.picture.width() + 0.5);
        EXPECT_NEAR(box.height(), 2 * layout->padY + c.lines * layout->lineH, 1e-9);
        EXPECT_NEAR(layout->padY, 0.32 * layout->fontSize, 1e-9);
    }
}

TEST(CaptionArt, NothingForBlankTextTinyOrTooNarrowPictures)
{
    const QString text = QStringLiteral("Hi");
    EXPECT_FALSE(captionLaidOut(QStringLiteral("   "), {640, 360}));
    EXPECT_FALSE(captionLaidOut(text, {10, 360}));
    EXPECT_FALSE(captionLaidOut(text, {640, 10}));
    // 0.86 × 12 = 10.3 does not exceed the padding of 1.2 × 9: no type would fit.
    EXPECT_FALSE(captionLaidOut(text, {12, 100}));
    // Tall and narrow: 0.86 × 40 = 34.4 is less than 1.2 × (0.045 × 1000).
    EXPECT_FALSE(captionLaidOut(text, {40, 1000}));
    EXPECT_TRUE(CaptionArt::image(QStringLiteral(""), {640, 360}, CaptionArt::baseFont()).isNull());
    EXPECT_TRUE(CaptionArt::image(text, {12, 100}, CaptionArt::baseFont()).isNull());
}

TEST(CaptionArt, ImagesCoverThePictureWithOnlyThePlateDrawn)
{
    const QFont base = CaptionArt::baseFont();
    for (const QString& text : {QStringLiteral("Saved where the editor showed it"),
                                QString::fromUtf8("नमस्ते, यह एक परीक्षण है")}) {
        const QImage image = CaptionArt::image(text, {640, 360}, base);
        ASSERT_EQ(image.size(), QSize(640, 360)) << text.toStdString();
        const std::optional<CaptionArt::Layout> layout = captionLaidOut(text, {640, 360});
        ASSERT_TRUE(layout);
        const QRect box = layout->box.toAlignedRect();
        // Clear outside the plate (plus the 2-pixel margin); the plate near-black at 78 %.
        EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
        EXPECT_EQ(image.pixelColor(box.left() - 3, box.center().y()).alpha(), 0);
        EXPECT_EQ(image.pixelColor(box.center().x(), box.bottom() + 3).alpha(), 0);
        const QColor plate =
            image.pixelColor(box.left() + int(layout->fontSize * 0.3), box.top() + 2);
        EXPECT_NEAR(plate.alphaF(), 0.78, 0.01) << text.toStdString();
        EXPECT_LT(plate.red(), 20);
        // White type inside the plate, in a font that has every character.
        EXPECT_GT(captionWhitePixels(image, box), 100) << text.toStdString();
        QTextLayout shaped(text, layout->font);
        shaped.beginLayout();
        shaped.createLine();
        shaped.endLayout();
        for (const QGlyphRun& run : shaped.glyphRuns()) {
            EXPECT_FALSE(run.glyphIndexes().contains(0u))
                << text.toStdString() << " in " << run.rawFont().familyName().toStdString();
        }
    }
}

// The plate alone, laid at its place, must give the frame the whole caption gives it: exactly
// at the size it was made for, and within a level where both are stretched over a smaller frame.
TEST(CaptionArt, PlateLaidAtItsPlaceIsTheWholeCaptionLaid)
{
    const QString text = QStringLiteral("Only the plate is blended");
    const QSize made(640, 360);
    const std::optional<CaptionArt::Plate> plate =
        CaptionArt::plate(text, made, CaptionArt::baseFont());
    ASSERT_TRUE(plate);
    EXPECT_LT(plate->image.width() * plate->image.height(), made.width() * made.height() / 4);
    const QImage whole = CaptionArt::image(text, made, CaptionArt::baseFont());
    EXPECT_EQ(CaptionArt::wholePicture(*plate, made), whole);

    for (const QSize frameSize : {made, QSize(320, 180)}) {
        SCOPED_TRACE(frameSize.width());
        QImage frame(frameSize, ImageOps::format);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                frame.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        QImage byWhole = frame.copy();
        ImageOps::over(byWhole, whole, QRectF(byWhole.rect()));
        QImage byPlate = frame.copy();
        CaptionArt::layPlate(byPlate, *plate, made);
        int most = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb a = byWhole.pixel(x, y);
                const QRgb b = byPlate.pixel(x, y);
                for (const int shift : {0, 8, 16})
                    most = std::max(most,
                                    std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
            }
        EXPECT_LE(most, frameSize == made ? 0 : 1);
    }
}

TEST(CaptionArtBurn, DrawsEachCaptionOnceWhileFramesStayInside)
{
    const std::vector<Caption> captions = {{1, 2, "First caption"},
                                           {2, 3, "Second caption"},
                                           {2.5, 4, "Overlapping later"},
                                           {5, 6, "   "}};
    const CaptionArt::Burn burn(captions, {320, 180});
    struct Step
    {
        double t;
        bool image;
        int renders;
    };
    const Step steps[] = {
        {0.5, false, 0}, // before any caption: no drawing
        {1.0, true, 1},  {1.5, true, 1},
        {1.99, true, 1}, {2.0, true, 2}, // the first ends where the second starts
        {2.7, true, 2},                  // overlap: the earlier caption in the list wins
        {3.5, true, 3},  {1.2, true, 4}, // back to an earlier caption draws it again
        {4.0, false, 4},                 // the end is excluded
        {5.5, false, 5},                 // a blank caption covers the time but gives no picture
    };
    for (const Step& step : steps) {
        const std::optional<QImage> image = burn.image(step.t);
        EXPECT_EQ(image.has_value(), step.image) << step.t;
        EXPECT_EQ(burn.renders(), step.renders) << step.t;
        if (image) {
            EXPECT_EQ(image->size(), QSize(320, 180));
        }
    }
    // Two lookups inside one caption share the picture's data.
    const std::optional<QImage> a = burn.image(1.1);
    const std::optional<QImage> b = burn.image(1.6);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->constBits(), b->constBits());
    // The plate comes from the same drawing, and is the whole picture's drawn part.
    const int drawn = burn.renders();
    const std::optional<CaptionArt::Plate> plate = burn.plate(1.3);
    ASSERT_TRUE(plate);
    EXPECT_EQ(burn.renders(), drawn);
    EXPECT_EQ(CaptionArt::wholePicture(*plate, {320, 180}), *a);
    EXPECT_FALSE(burn.plate(4.5));
}
