/*
 * Draws small scenes through a QPainterDrawingContext into an in-memory image and checks single
 * pixels of the result. A test passes a lambda to render(), which runs it against a new context
 * and returns the image; EXPECT_PIXEL then compares chosen points through near(). Many points sit
 * where a wrong rule would give another colour, such as just outside an edge. The last test builds
 * its own painter, because it looks at the painter's state after the context is destroyed.
 */
#include "Platform/Graphics/QPainterDrawingContext.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

using namespace zevrin;

namespace {

constexpr RGBA red{1, 0, 0, 1};
constexpr RGBA green{0, 1, 0, 1};
constexpr RGBA blue{0, 0, 1, 1};

// Renders into a transparent 100 x 100 image through a fresh context.
QImage render(const std::function<void(QPainterDrawingContext&)>& draw,
              QColor background = Qt::transparent)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    {
        // The context has its own block so that its destructor, which gives the painter its state
        // back, runs while the painter is still active; end() then finishes before the image is
        // returned.
        QPainterDrawingContext context(painter);
        draw(context);
    }
    painter.end();
    return image;
}

Path rectPath(double x, double y, double w, double h)
{
    Path p;
    p.addRect(Rect(x, y, w, h));
    return p;
}

// Compares all four channels, so a right colour with the wrong opacity fails too. The tolerance
// absorbs rounding: 0.5 * 255 is 127.5, and reading a premultiplied pixel back at low alpha widens
// such errors.
bool near(QColor actual, QColor expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance &&
           std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

// A macro, so a failure is reported at the line of the test that used it. It expands its arguments
// more than once, so pass expressions without side effects.
#define EXPECT_PIXEL(image, x, y, color)                                                           \
    EXPECT_TRUE(near((image).pixelColor(x, y), color))                                             \
        << "at (" << (x) << ", " << (y) << ") got "                                                \
        << qPrintable((image).pixelColor(x, y).name(QColor::HexArgb)) << " expected "              \
        << qPrintable(QColor(color).name(QColor::HexArgb))

} // namespace

TEST(QPainterDrawingContext, FillsAndStrokesConsumeThePath)
{
    const QImage image = render([](QPainterDrawingContext& c) {
        c.setFillColor(red);
        c.setStrokeColor(blue);
        c.setLineWidth(4);
        c.addPath(rectPath(10, 10, 20, 20));
        c.fillPath();
        // The path is gone: this stroke draws nothing.
        c.strokePath();
        c.fillRect(Rect(60, 60, 10, 10));
    });
    EXPECT_PIXEL(image, 20, 20, Qt::red);
    EXPECT_PIXEL(image, 10, 20, Qt::red); // the edge is filled, not stroked blue
    // A stroke 4 wide on the edge at x = 10 would cover x 8 to 12, so this pixel would be blue if
    // the path had survived the fill.
    EXPECT_PIXEL(image, 8, 20, Qt::transparent);
    EXPECT_PIXEL(image, 65, 65, Qt::red);
    EXPECT_PIXEL(image, 50, 50, Qt::transparent);
}

TEST(QPainterDrawingContext, PathKeepsTheTransformItWasAddedUnder)
{
    const QImage image = render([](QPainterDrawingContext& c) {
        c.setFillColor(green);
        c.addPath(rectPath(0, 0, 10, 10));
        c.translateBy(50, 0);
        c.fillPath();
        // Added after the translation: lands translated.
        c.addPath(rectPath(0, 40, 10, 10));
        c.fillPath();
    });
    // The first path was fixed at x 0 to 10 when added, so the later shift by 50 leaves it there;
    // resolving it at fill time would colour (55, 5) instead.
    EXPECT_PIXEL(image, 5, 5, Qt::green);
    EXPECT_PIXEL(image, 55, 5, Qt::transparent);
    EXPECT_PIXEL(image, 55, 45, Qt::green);
    EXPECT_PIXEL(image, 5, 45, Qt::transparent);
}

TEST(QPainterDrawingContext, LineWidthFollowsTheTransformAtStrokeTime)
{
    const QImage image = render([](QPainterDrawingContext& c) {
        c.setStrokeColor(blue);
        c.setLineWidth(4);
        c.strokeLine({10, 50}, {90, 50}); // 4 device pixels: y 48..51
        c.scaleBy(2, 2);
        c.strokeLine({5, 10}, {45, 10}); // 8 device pixels around y = 20: 16..23
    });
    EXPECT_PIXEL(image, 50, 48, Qt::blue);
    EXPECT_PIXEL(image, 50, 51, Qt::blue);
    EXPECT_PIXEL(image, 50, 46, Qt::transparent);
    EXPECT_PIXEL(image, 50, 16, Qt::blue);
    EXPECT_PIXEL(image, 50, 23, Qt::blue);
    EXPECT_PIXEL(image, 50, 14, Qt::transparent);
}

TEST(QPainterDrawingContext, ConcatenatePrependsToTheCurrentTransform)
{
    // translate then scale: a user point p lands at translate(scale(p)).
    const QImage image = render([](QPainterDrawingContext& c) {
        c.setFillColor(red);
        c.translateBy(40, 40);
        c.scaleBy(2, 2);
        c.fillRect(Rect(0, 0, 5, 5)); // device (40, 40, 10, 10)
    });
    // The corner (5, 5) scales to (10, 10) and then shifts to (50, 50). In the other order the
    // shift would be scaled too and the square would start at (80, 80).
    EXPECT_PIXEL(image, 41, 41, Qt::red);
    EXPECT_PIXEL(image, 49, 49, Qt::red);
    EXPECT_PIXEL(image, 51, 45, Qt::transparent);
    EXPECT_PIXEL(image, 5, 5, Qt::transparent);
}

TEST(QPainterDrawingContext, CapsAndJoins)
{
    const QImage image = render([](QPainterDrawingContext& c) {
        c.setStrokeColor(red);
        c.setLineWidth(8);
        c.strokeLine({20, 10}, {40, 10}); // butt: ends at x = 20 and 40
        c.setLineCap(LineCap::square);
        c.strokeLine({20, 30}, {40, 30}); // extends 4 beyond each end
        c.setLineCap(LineCap::round);
        c.strokeLine({20, 50}, {40, 50});

        // A right-angle corner at (80, 80): miter fills the outer corner, bevel cuts it.
        Path corner;
        corner.moveTo({60, 80});
        corner.lineTo({80, 80});
        corner.lineTo({80, 60});
        c.setLineCap(LineCap::butt);
        c.addPath(corner);
        c.strokePath();
        c.translateBy(-50, 0);
        c.setLineJoin(LineJoin::bevel);
        c.addPath(corner);
        c.strokePath();
    });
    EXPECT_PIXEL(image, 17, 10, Qt::transparent);
    EXPECT_PIXEL(image, 17, 30, Qt::red);
    EXPECT_PIXEL(image, 16, 26, Qt::red);
    // The pixel centre (16.5, 46.5) is about 4.95 from the line's end at (20, 50), beyond the cap
    // radius of 4, while the square cap covers the matching pixel (16, 26).
    EXPECT_PIXEL(image, 16, 46, Qt::transparent); // the round cap leaves the corner empty
    EXPECT_PIXEL(image, 17, 50, Qt::red);
    EXPECT_PIXEL(image, 83, 83, Qt::red);
    // The bevel runs from (30, 84) to (34, 80), where x + y = 114, and this pixel lies outside it.
    // The miter reaches out to (84, 84), so (83, 83) is filled.
    EXPECT_PIXEL(image, 33, 83, Qt::transparent);
}

TEST(QPainterDrawingContext, SaveAndRestoreCoverColoursTransformAndClip)
{
    const QImage image = render([](QPainterDrawingContext& c) {
        c.setFillColor(red);
        c.saveGState();
        c.setFillColor(blue);
        c.translateBy(50, 50);
        c.addPath(rectPath(0, 0, 50, 50));
        c.clip();
        c.fillRect(Rect(-50, -50, 100, 100)); // only the clipped quarter: device (50..100)
        c.restoreGState();
        c.fillRect(Rect(0, 0, 20, 20)); // red, untranslated, unclipped
        c.restoreGState();              // unbalanced: ignored
        c.fillRect(Rect(0, 80, 10, 10));
    });
    EXPECT_PIXEL(image, 75, 75, Qt::blue);
    // The blue rectangle covers the whole image once translated, so this pixel stays empty only
    // because of the clip.
    EXPECT_PIXEL(image, 25, 75, Qt::transparent);
    EXPECT_PIXEL(image, 10, 10, Qt::red);
    EXPECT_PIXEL(image, 5, 85, Qt::red);
}

TEST(QPainterDrawingContext, ClipsIntersectAndEmptyClipDrawsNothing)
{
    const QImage image = render([](QPainterDrawingContext& c) {
        c.setFillColor(green);
        c.saveGState();
        c.addPath(rectPath(0, 0, 60, 60));
        c.clip();
        // clip() consumes the path as fillPath() does, so this path holds only the second
        // rectangle. The two clips leave x and y 40 to 60: (30, 30) is in the first alone and (70,
        // 70) in the second alone.
        c.addPath(rectPath(40, 40, 60, 60));
        c.clip();
        c.fillRect(Rect(0, 0, 100, 100));
        // Lifts both clips, so the empty pixel at (10, 10) tests the empty clip that follows and
        // not these two.
        c.restoreGState();
        c.saveGState();
        c.clip(); // the current path is empty
        c.fillRect(Rect(0, 0, 30, 30));
        c.restoreGState();
    });
    EXPECT_PIXEL(image, 50, 50, Qt::green);
    EXPECT_PIXEL(image, 30, 30, Qt::transparent);
    EXPECT_PIXEL(image, 70, 70, Qt::transparent);
    EXPECT_PIXEL(image, 10, 10, Qt::transparent);
}

TEST(QPainterDrawingContext, FillRules)
{
    const QImage image = render([](QPainterDrawingContext& c) {
        c.setFillColor(red);
        // Two rectangles drawn the same way round: winding fills the inner one too.
        Path nested = rectPath(0, 0, 40, 40);
        nested.addPath(rectPath(10, 10, 20, 20));
        c.addPath(nested);
        // Inside the inner rectangle the winding number is 2, which is not zero and so filled;
        // even-odd sees an even count there and leaves a hole at (70, 20).
        c.fillPath(FillRule::winding);
        c.translateBy(50, 0);
        c.addPath(nested);
        c.fillPath(FillRule::evenOdd);
    });
    EXPECT_PIXEL(image, 20, 20, Qt::red);
    EXPECT_PIXEL(image, 70, 20, Qt::transparent);
    EXPECT_PIXEL(image, 55, 5, Qt::red);
}

TEST(QPainterDrawingContext, AlphaMultipliesDrawing)
{
    const QImage image = render([](QPainterDrawingContext& c) {
        c.setAlpha(0.5);
        c.setFillColor(red);
        c.fillRect(Rect(0, 0, 10, 10));
        // The context alpha and the colour's own alpha multiply: 0.5 * 0.5 = 0.25, and 0.25 * 255
        // is about 64. Setting a new fill colour does not reset the context alpha.
        c.setFillColor(blue.withAlpha(0.5));
        c.fillRect(Rect(20, 0, 10, 10));
    });
    EXPECT_PIXEL(image, 5, 5, QColor(255, 0, 0, 128));
    EXPECT_PIXEL(image, 25, 5, QColor(0, 0, 255, 64));
}

TEST(QPainterDrawingContext, BlendModes)
{
    struct Case
    {
        BlendMode mode;
        QColor background;
        RGBA source;
        QColor expected;
    };
    // Multiply gives 255 * 0.5 and 128 * 1; screen gives a + b - a * b per channel; darken and
    // lighten take the lower or higher channel. Source-atop keeps the backdrop alpha of 128, and
    // destination-out leaves 1 - 0.75 of it, about 64.
    const Case cases[] = {
        {BlendMode::normal, Qt::white, RGBA(1, 0, 0, 0.5), QColor(255, 128, 128)},
        {BlendMode::multiply, QColor(255, 128, 0), RGBA(0.5, 1, 1, 1), QColor(128, 128, 0)},
        {BlendMode::screen, QColor(128, 0, 0), RGBA(0, 0.5, 0, 1), QColor(128, 128, 0)},
        {BlendMode::darken, QColor(100, 200, 50), RGBA(200.0 / 255, 100.0 / 255, 50.0 / 255, 1),
         QColor(100, 100, 50)},
        {BlendMode::lighten, QColor(100, 200, 50), RGBA(200.0 / 255, 100.0 / 255, 50.0 / 255, 1),
         QColor(200, 200, 50)},
        {BlendMode::clear, Qt::white, red, Qt::transparent},
        {BlendMode::copy, Qt::white, RGBA(1, 0, 0, 0.5), QColor(255, 0, 0, 128)},
        {BlendMode::sourceAtop, QColor(0, 0, 255, 128), RGBA(1, 0, 0, 1), QColor(255, 0, 0, 128)},
        {BlendMode::destinationOut, Qt::white, RGBA(0, 0, 0, 0.75), QColor(255, 255, 255, 64)},
    };
    for (const auto& tc : cases) {
        const QImage image = render(
            [&](QPainterDrawingContext& c) {
                c.setBlendMode(tc.mode);
                c.setFillColor(tc.source);
                c.fillRect(Rect(0, 0, 50, 50));
            },
            tc.background);
        SCOPED_TRACE(static_cast<int>(tc.mode));
        EXPECT_PIXEL(image, 25, 25, tc.expected);
        // Outside the rectangle the backdrop must survive, which matters for clear and copy, since
        // these replace what they cover.
        EXPECT_PIXEL(image, 75, 75, tc.background);
    }
}

TEST(QPainterDrawingContext, DegenerateTransformDrawsNothing)
{
    const QImage image = render([](QPainterDrawingContext& c) {
        c.setFillColor(red);
        // Zero scale collapses all points onto the origin and has no inverse. Without it both the
        // rectangle and the diagonal would cover (50, 50).
        c.scaleBy(0, 0);
        c.fillRect(Rect(0, 0, 100, 100));
        c.strokeLine({0, 0}, {100, 100});
    });
    EXPECT_PIXEL(image, 50, 50, Qt::transparent);
}

TEST(QPainterDrawingContext, HandsThePainterBackAsItCame)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.translate(3, 4);
    painter.setOpacity(0.25);
    {
        QPainterDrawingContext context(painter);
        // The two saves stay open, so the destructor has to unwind them as well as the later
        // changes to transform, opacity and blend mode.
        context.saveGState();
        context.saveGState();
        context.scaleBy(5, 5);
        context.setAlpha(1);
        context.setBlendMode(BlendMode::clear);
    }
    EXPECT_EQ(painter.worldTransform(), QTransform::fromTranslate(3, 4));
    EXPECT_DOUBLE_EQ(painter.opacity(), 0.25);
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
}
