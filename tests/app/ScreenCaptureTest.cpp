/*
 * Checks the parts of ScreenCapture that need no real screen picture: error texts, the area to
 * capture, pixel conversion and how a failure is delivered. The first three are plain calls with
 * fixed values. The last needs the event loop, because capture answers through a callback after it
 * has returned.
 */
#include "Overlay/ScreenCapture.h"
#include "Foundation/Localization/L10n.h"

#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace zevrin;
using Case = ScreenCapture::Failure::Case;

TEST(ScreenCapture, FailureTexts)
{
    const std::vector<std::pair<Case, QString>> cases = {
        {Case::noPermission, "Zevrin needs the Screen Recording permission."},
        {Case::noDisplay, "That screen isn't available."},
        {Case::noImage, "The screen picture came back empty."},
    };
    for (const auto& [c, english] : cases) {
        const ScreenCapture::Failure failure(c);
        // what() stays English, while description() goes through the translation.
        EXPECT_EQ(QString::fromUtf8(failure.what()), english);
        EXPECT_EQ(failure.description(), L10n::text(english));
        EXPECT_EQ(ScreenCapture::describe(failure), failure.description());
    }
    EXPECT_EQ(ScreenCapture::Failure(Case::noImage), ScreenCapture::Failure(Case::noImage));
    EXPECT_FALSE(ScreenCapture::Failure(Case::noImage) == ScreenCapture::Failure(Case::noDisplay));
    // Other errors are shown with the system's own text.
    EXPECT_EQ(ScreenCapture::describe(std::runtime_error("Permission denied")),
              "Permission denied");
}

TEST(ScreenCapture, AreaIsClippedMadeIntegralAndScaled)
{
    struct Row
    {
        std::optional<QRectF> rect;
        double scale;
        QRect points;
        QSize pixels;
    };
    const QSizeF display(1440, 900);
    // Clipping comes first: 1400 + 100 passes the 1440 edge, so 40 points remain. Fractions then
    // grow outwards: 5.3 to 15.7 becomes 5 to 16, 11 points or 22 pixels at scale 2. At scale 1.5,
    // 3 points give 4.5 pixels, cut to 4.
    const std::vector<Row> rows = {
        {std::nullopt, 2, QRect(0, 0, 1440, 900), QSize(2880, 1800)},
        {QRectF(1400, 880, 100, 100), 1, QRect(1400, 880, 40, 20), QSize(40, 20)},
        {QRectF(5.3, 5.3, 10.4, 10.4), 2, QRect(5, 5, 11, 11), QSize(22, 22)},
        {QRectF(100, 100, 0.5, 30), 1, QRect(100, 100, 1, 30), QSize(1, 30)},
        {QRectF(10, 10, 3, 3), 1.5, QRect(10, 10, 3, 3), QSize(4, 4)},
    };
    for (const Row& row : rows) {
        const ScreenCapture::Area area = ScreenCapture::area(display, row.rect, row.scale);
        EXPECT_EQ(area.points, row.points);
        EXPECT_EQ(area.pixelSize, row.pixels);
    }
    // One lies past the right edge; the other ends at -10, before the origin. Nothing remains
    // after clipping, which must throw instead of giving an empty area.
    for (const QRectF outside : {QRectF(2000, 10, 50, 50), QRectF(-60, -60, 50, 50)}) {
        try {
            ScreenCapture::area(display, outside, 1);
            ADD_FAILURE() << "an area outside the display was taken";
        } catch (const ScreenCapture::Failure& failure) {
            EXPECT_EQ(failure.kind(), Case::noImage);
        }
    }
}

TEST(ScreenCapture, PixelsHaveTheirPlaceAndNoAlpha)
{
    QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(200, 100, 50, 255));
    // The origin is scaled and rounded: 10.5 × 2 = 21, and 4.25 × 2 = 8.5 becomes 9. The size is
    // already in pixels and stays 3 by 2.
    const auto pixels = ScreenCapture::pixels(image, QPointF(10.5, 4.25), 2);
    ASSERT_TRUE(pixels.has_value());
    EXPECT_EQ(pixels->left(), 21);
    EXPECT_EQ(pixels->top(), 9);
    EXPECT_EQ(pixels->width(), 3);
    EXPECT_EQ(pixels->height(), 2);
    ASSERT_EQ(pixels->pixels.size(), 6u);
    // 200, 100 and 50 are c8, 64 and 32 in hex. The top byte is zero although the image's alpha
    // was 255.
    for (std::uint32_t word : pixels->pixels)
        EXPECT_EQ(word, 0x00c86432u);
    EXPECT_FALSE(ScreenCapture::pixels(QImage(), QPointF(), 1).has_value());
}

TEST(ScreenCapture, AScreenWithoutDisplayNumberFailsLater)
{
    // Offscreen screens have no display number.
    bool called = false;
    std::optional<ScreenCapture::Failure> got;
    QObject context;
    ScreenCapture::capture(QGuiApplication::primaryScreen(), std::nullopt, {}, &context,
                           [&](QImage image, std::optional<ScreenCapture::Failure> failure) {
                               called = true;
                               got = failure;
                               EXPECT_TRUE(image.isNull());
                           });
    // The failure is known at once, yet the callback must not run inside the call itself.
    EXPECT_FALSE(called);
    // Gives the answer up to two seconds, in steps of 10 ms.
    for (int i = 0; i < 200 && !called; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(called);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind(), Case::noDisplay);

    // A context that is gone gets no answer.
    bool late = false;
    {
        QObject gone;
        ScreenCapture::capture(nullptr, std::nullopt, {}, &gone,
                               [&](QImage, std::optional<ScreenCapture::Failure>) { late = true; });
    }
    // The context died before the event loop ran again. Waiting gives a wrongly kept callback time
    // to show up.
    QTest::qWait(50);
    EXPECT_FALSE(late);
}
