/*
 * Checks the icon set by name: that the font is there, that names lead to outlines, and that
 * painting gives the right colour, place, weight and size. Most painting tests draw on a
 * transparent image and then measure the pixels left behind, so they compare amounts and bounds of
 * ink instead of stored pictures. Unknown names have to leave the image untouched and report
 * failure.
 */
#include "Platform/Graphics/Icons.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// The bounds start as a null rectangle, which a union ignores, so they hold the painted pixels
// alone and stay null for an empty image.
struct Ink
{
    int count = 0;
    QRect bounds;
    bool onlyColour = true;
};

// Counts the painted pixels of an image and checks that they carry the expected colour.
Ink inkOf(const QImage& image, QColor colour)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            ++ink.count;
            ink.bounds |= QRect(x, y, 1, 1);
            // Colours are compared only where a pixel is nearly opaque: the image stores
            // premultiplied values, and at low alpha the rounding shifts the colour read back by
            // more than the two levels allowed here.
            if (c.alpha() > 200 &&
                (std::abs(c.red() - colour.red()) > 2 || std::abs(c.green() - colour.green()) > 2 ||
                 std::abs(c.blue() - colour.blue()) > 2))
                ink.onlyColour = false;
        }
    }
    return ink;
}

QImage blank(int side = 48)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

Ink paintInto(const QString& name, Icons::Weight weight = Icons::Weight::regular)
{
    QImage image = blank();
    QPainter painter(&image);
    EXPECT_TRUE(Icons::paint(painter, name, QRectF(0, 0, 48, 48), QColor(20, 120, 200), weight));
    // The painter has to finish before the image is read, so that everything drawn has reached the
    // pixels.
    painter.end();
    return inkOf(image, QColor(20, 120, 200));
}

} // namespace

TEST(Icons, TheIconFontIsInstalled)
{
    EXPECT_TRUE(Icons::fontAvailable());
}

TEST(Icons, EveryKnownNameHasAGlyphInTheInstalledFont)
{
    const QStringList names = Icons::names();
    // Also keeps the loop below from passing on an empty or much shortened list.
    EXPECT_GT(names.size(), 100);
    for (const QString& name : names) {
        EXPECT_TRUE(Icons::has(name)) << qPrintable(name);
        EXPECT_FALSE(Icons::outline(name).isEmpty()) << qPrintable(name);
        // Everything stays on the design grid.
        const QRectF bounds = Icons::outline(name).boundingRect();
        // The design grid is 24 units wide and high; half a unit of overhang is allowed on each
        // side.
        EXPECT_TRUE(QRectF(-0.5, -0.5, 25, 25).contains(bounds))
            << qPrintable(name) << " " << bounds.x() << "," << bounds.y() << " " << bounds.width()
            << "x" << bounds.height();
    }
}

TEST(Icons, GlyphsAndOwnDrawingsPaintInTheirColourInsideTheRect)
{
    for (const char* name : {"pencil.tip", "trash", "doc.on.doc", "eraser", "eraser.line.dashed",
                             "1.circle", "rectangle.dashed", "cursorarrow.rays", "pin.slash"}) {
        SCOPED_TRACE(name);
        const Ink ink = paintInto(QString::fromLatin1(name));
        EXPECT_GT(ink.count, 60);
        EXPECT_TRUE(ink.onlyColour);
        EXPECT_TRUE(QRect(0, 0, 48, 48).contains(ink.bounds));
    }
}

TEST(Icons, UnknownNamesDrawNothing)
{
    QImage image = blank();
    QPainter painter(&image);
    EXPECT_FALSE(
        Icons::paint(painter, QStringLiteral("no.such.symbol"), QRectF(0, 0, 48, 48), Qt::black));
    EXPECT_FALSE(Icons::paintCentered(painter, QString(), QPointF(24, 24), 16, Qt::black));
    painter.end();
    EXPECT_EQ(inkOf(image, Qt::black).count, 0);
    EXPECT_FALSE(Icons::has(QStringLiteral("no.such.symbol")));
    // The result is a null pixmap, which a caller can tell from a transparent one.
    EXPECT_TRUE(Icons::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
}

TEST(Icons, VariantsDifferFromTheirBase)
{
    EXPECT_NE(Icons::outline(QStringLiteral("pin")), Icons::outline(QStringLiteral("pin.slash")));
    // Compares the amount of ink, as a filled shape and its outlined form may share the same
    // bounds.
    EXPECT_NE(paintInto(QStringLiteral("rectangle")).count,
              paintInto(QStringLiteral("rectangle.fill")).count);
}

TEST(Icons, HeavierWeightsPaintMore)
{
    // The same glyph is used for all three weights, so only the weight can change the count.
    const int regular = paintInto(QStringLiteral("checkmark")).count;
    const int semibold = paintInto(QStringLiteral("checkmark"), Icons::Weight::semibold).count;
    const int bold = paintInto(QStringLiteral("checkmark"), Icons::Weight::bold).count;
    EXPECT_LT(regular, semibold);
    EXPECT_LT(semibold, bold);
}

TEST(Icons, NaturalSizeFollowsThePointSize)
{
    // A 16-point plus sign sits centred and about as high as 16-point type.
    QImage image = blank(64);
    QPainter painter(&image);
    EXPECT_TRUE(
        Icons::paintCentered(painter, QStringLiteral("plus"), QPointF(32, 32), 16, Qt::black));
    painter.end();
    const QRect bounds = inkOf(image, Qt::black).bounds;
    EXPECT_NEAR(bounds.center().x(), 32, 1.5);
    EXPECT_NEAR(bounds.center().y(), 32, 1.5);
    EXPECT_GE(bounds.height(), 10);
    EXPECT_LE(bounds.height(), 16);

    const QPixmap pm = Icons::pixmap(QStringLiteral("star.fill"), 16, Qt::black, 2.0);
    EXPECT_EQ(pm.width(), 39); // ceil(16 × 1.2 × 2)
    EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), 2.0);
}
