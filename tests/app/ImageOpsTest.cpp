// The picture operations on synthetic pictures: the blur against the Gaussian it stands for,
// against itself over the whole picture and on its coarse grid against every pixel, its two
// edge rules, pixel cells, the Lanczos scaler, rounded shapes, shadows and the row-splitting
// pool.

#include "Platform/Graphics/ImageOps.h"
#include "Platform/Graphics/LanczosScale.h"

#include <gtest/gtest.h>

#include <QPainter>

extern "C" {
#include <libswscale/swscale.h>
}

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace zevrin {
namespace {

QImage filled(QSize size, QColor colour)
{
    QImage image(size, ImageOps::format);
    image.fill(colour);
    return image;
}

// A busy picture: coloured stripes, text and a gradient.
QImage busyPicture(QSize size)
{
    QImage image = filled(size, Qt::white);
    QPainter painter(&image);
    for (int x = 0; x < size.width(); x += 16)
        painter.fillRect(x, 0, 8, size.height() / 2, QColor::fromHsv((x * 3) % 360, 200, 220));
    QLinearGradient gradient(0, 0, size.width(), 0);
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(0, size.height() / 2, size.width(), size.height() / 2, gradient);
    painter.setPen(Qt::black);
    painter.drawText(QRect(10, 10, size.width(), 40), QStringLiteral("Quarterly numbers 2026"));
    return image;
}

bool sameInside(const QImage& a, const QImage& b, const QRect& area)
{
    return a.copy(area) == b.copy(area);
}

TEST(ImageOps, ThreeBoxPassesHaveTheGaussiansSpread)
{
    for (double sigma : {3.0, 12.0, 38.4}) {
        SCOPED_TRACE(sigma);
        const std::vector<int> widths = ImageOps::boxWidths(sigma);
        ASSERT_EQ(widths.size(), 3U);
        double variance = 0;
        for (int w : widths)
            variance += (static_cast<double>(w) * w - 1) / 12;
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.5);

        // A bright band five columns wide spreads into a bell of that width (wider by the
        // band's own spread, whose variance is (5² - 1) / 12 = 2).
        QImage image = filled(QSize(401, 8), Qt::black);
        for (int y = 0; y < 8; ++y)
            for (int x = 198; x <= 202; ++x)
                image.setPixel(x, y, qRgb(255, 255, 255));
        const QImage blurred = ImageOps::blurred(image, sigma);
        double sum = 0;
        double moment = 0;
        for (int x = 0; x < 401; ++x) {
            const double v = qRed(blurred.pixel(x, 4));
            sum += v;
            moment += v * (x - 200) * (x - 200);
        }
        EXPECT_NEAR(sum, 5 * 255, 5 * 255 * 0.03); // the light is kept
        EXPECT_NEAR(std::sqrt(moment / sum), std::sqrt(sigma * sigma + 2), sigma * 0.05 + 0.5);
    }
}

TEST(ImageOps, BlurringOnlyTheAreasGivesTheSamePixelsAsBlurringEverything)
{
    // On the pixels themselves and on a coarser grid (whose cells must not move with the areas:
    // odd corners on purpose).
    for (double sigma : {12.0, 30.0}) {
        SCOPED_TRACE(sigma);
        const QImage image = busyPicture(QSize(641, 361));
        const std::vector<QRect> areas = {QRect(21, 19, 101, 61), QRect(500, 250, 200, 200),
                                          QRect(61, 41, 80, 79), QRect(301, 0, 10, 11)};
        const QImage whole = ImageOps::blurred(image, sigma);
        const QImage parts = ImageOps::blurred(image, sigma, areas);
        for (const QRect& area : areas)
            EXPECT_TRUE(sameInside(parts, whole, area.intersected(image.rect())));
        // Outside the areas the picture is untouched.
        EXPECT_TRUE(sameInside(parts, image, QRect(200, 100, 100, 100)));
        EXPECT_FALSE(sameInside(parts, image, QRect(21, 19, 101, 61)));
    }
}

// Mean and largest difference of two pictures' channels, in levels.
std::pair<double, int> difference(const QImage& a, const QImage& b)
{
    double sum = 0;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                          qAlpha(p) - qAlpha(q)}) {
                sum += std::abs(d);
                most = std::max(most, std::abs(d));
            }
        }
    return {sum / (4.0 * a.width() * a.height()), most};
}

TEST(ImageOps, BlurOnACoarseGridLooksLikeTheBlurOnEveryPixel)
{
    // A hard black-to-white edge and a busy picture, at the preview's and the export's sigma.
    QImage edge = filled(QSize(400, 120), Qt::black);
    QPainter(&edge).fillRect(203, 0, 197, 120, Qt::white);
    const QImage busy = busyPicture(QSize(400, 240));
    for (double sigma : {25.6, 38.4}) {
        SCOPED_TRACE(sigma);
        ASSERT_GT(ImageOps::blurFactor(sigma), 2);
        for (const QImage& image : {edge, busy}) {
            const std::vector<QRect> area = {QRect(37, 11, 301, 97)};
            const QImage coarse = ImageOps::blurredParts(image, sigma, area)[0];
            const QImage fine =
                ImageOps::blurredParts(image, sigma, area, ImageOps::Edges::clamp, 1)[0];
            const auto [mean, most] = difference(coarse, fine);
            EXPECT_LT(mean, 0.5);
            EXPECT_LE(most, 3);
        }
        // The edge stays where it was: the light on either side of it is the Gaussian's
        // (a shift by half a pixel would move 127 levels per row).
        const QImage blurred = ImageOps::blurred(edge, sigma);
        double missing = 0;
        for (int x = 0; x < 400; ++x) {
            const double exact = 255 * 0.5 * std::erfc((202.5 - x) / (sigma * std::sqrt(2)));
            missing += exact - qRed(blurred.pixel(x, 60));
        }
        EXPECT_NEAR(missing, 0, 40);
    }
}

TEST(ImageOps, EdgesRepeatForFramesAndFadeForShadows)
{
    const QImage image = filled(QSize(200, 100), QColor(200, 40, 40));
    // A flat frame stays flat up to its border: a blurred box there must not darken, also where
    // the border cuts a cell of the coarse grid (199 and 99 are no multiples of its side).
    for (double sigma : {20.0, 40.0}) {
        SCOPED_TRACE(sigma);
        const QImage odd = image.copy(0, 0, 199, 99);
        const QImage clamped = ImageOps::blurred(
            odd, sigma, {QRect(0, 0, 50, 50), QRect(150, 60, 100, 100), QRect(-20, 80, 40, 40)});
        for (QPoint p : {QPoint(0, 0), QPoint(49, 49), QPoint(198, 98), QPoint(198, 60),
                         QPoint(0, 98), QPoint(19, 80)})
            EXPECT_EQ(clamped.pixel(p), image.pixel(0, 0)) << p.x() << "," << p.y();
    }
    // A shadow shape fades into the transparent surroundings: about half at the border.
    const QImage faded = ImageOps::blurred(image, 8, ImageOps::Edges::transparent);
    EXPECT_NEAR(qAlpha(faded.pixel(0, 50)), 128, 12);
    EXPECT_LT(qAlpha(faded.pixel(0, 0)), qAlpha(faded.pixel(0, 50)));
    EXPECT_EQ(qAlpha(faded.pixel(100, 50)), 255); // six sigma from every edge
}

TEST(ImageOps, PixelCellsLineUpWithTheOriginAndHoldTheirMean)
{
    // Columns alternate black and white, so every cell of even width is mid grey.
    QImage image = filled(QSize(120, 60), Qt::black);
    for (int x = 0; x < 120; x += 2)
        for (int y = 0; y < 60; ++y)
            image.setPixel(x, y, qRgb(255, 255, 255));
    image.setPixel(5, 5, qRgb(255, 0, 0)); // one odd pixel makes its cell differ
    const QImage cells = ImageOps::pixellated(image, 12, QPointF(0, 60), {QRect(0, 0, 120, 60)});
    // Cell rows counted up from the bottom edge: 48..59, 36..47, 24..35, 12..23, 0..11.
    EXPECT_EQ(cells.pixel(30, 48), cells.pixel(41, 59));
    EXPECT_NEAR(qGreen(cells.pixel(30, 48)), 128, 1);
    EXPECT_EQ(cells.pixel(0, 0), cells.pixel(11, 11));
    EXPECT_NE(cells.pixel(0, 0), cells.pixel(12, 0));
    EXPECT_NE(qRed(cells.pixel(0, 0)), qGreen(cells.pixel(0, 0)));
    // Only the asked area changes.
    const QImage part = ImageOps::pixellated(image, 12, QPointF(0, 60), {QRect(0, 0, 24, 24)});
    EXPECT_EQ(part.pixel(60, 30), image.pixel(60, 30));
    EXPECT_EQ(part.pixel(23, 23), part.pixel(12, 12));
}

TEST(ImageOps, ScalingHitsTheSizeAndKeepsFlatColoursAndPremultipliedPixels)
{
    const QImage flat = filled(QSize(333, 187), QColor(30, 140, 220));
    const QImage scaled = ImageOps::scaled(flat, QSize(128, 72));
    ASSERT_EQ(scaled.size(), QSize(128, 72));
    for (QPoint p : {QPoint(0, 0), QPoint(64, 36), QPoint(127, 71)}) {
        const QRgb c = scaled.pixel(p);
        EXPECT_NEAR(qRed(c), 30, 2);
        EXPECT_NEAR(qGreen(c), 140, 2);
        EXPECT_NEAR(qBlue(c), 220, 2);
    }
    // The same size comes back as it is.
    EXPECT_EQ(ImageOps::scaled(flat, flat.size()).cacheKey(), flat.cacheKey());
    // Lanczos rings around a hard edge into transparency; no channel may exceed alpha.
    QImage edge = filled(QSize(64, 64), Qt::transparent);
    QPainter(&edge).fillRect(16, 16, 32, 32, Qt::white);
    const QImage up = ImageOps::scaled(edge, QSize(150, 150));
    for (int y = 0; y < up.height(); ++y)
        for (int x = 0; x < up.width(); ++x) {
            const QRgb c = up.pixel(x, y);
            ASSERT_LE(qRed(c), qAlpha(c)) << x << "," << y;
        }
}

TEST(ImageOps, ScalingKeepsFlatColoursAtEverySize)
{
    // Tiny sides have fewer pixels than the filter has taps; edge pixels repeat beyond them.
    const QColor colour(200, 90, 17, 255);
    for (const auto& [from, to] : std::vector<std::pair<QSize, QSize>>{{{1, 1}, {5, 4}},
                                                                       {{3, 2}, {7, 9}},
                                                                       {{7, 5}, {1, 1}},
                                                                       {{640, 8}, {17, 3}},
                                                                       {{9, 1000}, {2, 333}}}) {
        for (const auto filter : {ImageOps::Filter::lanczos, ImageOps::Filter::bilinear}) {
            const QImage scaled = ImageOps::scaled(filled(from, colour), to, filter);
            ASSERT_EQ(scaled.size(), to);
            for (int y = 0; y < to.height(); ++y)
                for (int x = 0; x < to.width(); ++x)
                    ASSERT_EQ(scaled.pixel(x, y), colour.rgba())
                        << from.width() << "x" << from.height() << " at " << x << "," << y;
        }
    }
}

TEST(ImageOps, RecycledPicturesAreDrawnInPlaceAndTheirMemoryComesBack)
{
    const QImage source = filled(QSize(97, 31), QColor(10, 200, 30));
    // The pool full of other sizes, as an earlier task may leave it: the newest memory stays.
    {
        std::vector<QImage> others;
        for (int i = 1; i <= 12; ++i)
            others.push_back(ImageOps::recycled(QSize(40 + i, 10)));
    }
    const uchar* first = nullptr;
    {
        QImage copy = ImageOps::copied(source);
        EXPECT_EQ(copy, source);
        first = copy.constBits();
        // Painting on the only holder neither copies the picture nor touches the source.
        QPainter(&copy).fillRect(0, 0, 5, 5, Qt::red);
        EXPECT_EQ(copy.constBits(), first);
        EXPECT_EQ(copy.pixel(2, 2), QColor(Qt::red).rgba());
        EXPECT_EQ(source.pixel(2, 2), QColor(10, 200, 30).rgba());
        // A second holder makes drawing copy as for any picture.
        const QImage held = copy;
        QPainter(&copy).fillRect(0, 0, 5, 5, Qt::blue);
        EXPECT_NE(copy.constBits(), first);
        EXPECT_EQ(held.pixel(2, 2), QColor(Qt::red).rgba());
    }
    // Once nobody holds it, the next picture of that size reuses the memory.
    EXPECT_EQ(ImageOps::recycled(QSize(97, 31)).constBits(), first);
    EXPECT_TRUE(ImageOps::recycled(QSize(0, 31)).isNull());
}

TEST(ImageOps, AWindowIsResampledAsIfCutOutFirst)
{
    // Columns of changing colour, so that any misplaced sample shows.
    QImage stripes(120, 80, ImageOps::format);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, qRgb((x * 37) % 256, (y * 11) % 256, (x * y) % 256));
    const QRect inside(30, 20, 40, 30);
    for (const auto filter : {ImageOps::Filter::lanczos, ImageOps::Filter::bilinear}) {
        // Well inside the picture the window's own pixels are all the filter reads.
        const QImage direct = ImageOps::scaledWindow(stripes, QRectF(inside), {80, 60}, filter);
        const QImage twoStep =
            ImageOps::scaled(stripes.copy(inside.adjusted(-8, -8, 8, 8)), {112, 92}, filter)
                .copy(16, 16, 80, 60);
        EXPECT_EQ(direct, twoStep);
        // Beyond the picture the edge pixels repeat: a window left of it shows the first column.
        const QImage past =
            ImageOps::scaledWindow(stripes, QRectF(-50, 10, 20, 20), {8, 8}, filter);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(past.pixel(x, y), past.pixel(0, y)) << x << "," << y;
                ASSERT_EQ(qRed(past.pixel(x, y)) + qBlue(past.pixel(x, y)), 0) << x << "," << y;
            }
    }
    EXPECT_TRUE(ImageOps::scaledWindow(stripes, QRectF(0, 0, 0, 10), {8, 8}).isNull());
}

TEST(ImageOps, ShrinkingBilinearAveragesWhatEachPixelCovers)
{
    // A 3:2 shrink: every output pixel covers one source pixel and half of the next.
    const int levels[] = {30, 90, 210, 0, 60, 150};
    const int expected[] = {50, 170, 20, 120};
    QImage across(6, 1, ImageOps::format);
    QImage down(1, 6, ImageOps::format);
    for (int i = 0; i < 6; ++i) {
        across.setPixel(i, 0, qRgb(levels[i], levels[i], levels[i]));
        down.setPixel(0, i, qRgb(levels[i], levels[i], levels[i]));
    }
    const QImage wide = ImageOps::scaled(across, {4, 1}, ImageOps::Filter::bilinear);
    const QImage tall = ImageOps::scaled(down, {1, 4}, ImageOps::Filter::bilinear);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(qRed(wide.pixel(i, 0)), expected[i], 1) << i;
        EXPECT_NEAR(qRed(tall.pixel(0, i)), expected[i], 1) << i;
    }
}

// The stored (premultiplied) value of a pixel: pixel() would unpremultiply it.
QRgb storedPixel(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

TEST(ImageOps, ShrinkingByThreeToTwoAveragesTheSquareEachPixelCovers)
{
    // 1080p to 720p takes a path of its own: each output pixel is its 2×2 source pixels weighted
    // (2/3, 1/3) each way, rounded to the nearest level; frames without alpha are read as they
    // are. Widths past one vector and with a remainder, translucent pixels, and opaque ones.
    for (const auto& [from, opaque] : std::vector<std::pair<QSize, bool>>{
             {{3, 3}, false}, {{30, 9}, false}, {{33, 12}, true}, {{54, 6}, true}}) {
        QImage source(from, ImageOps::format);
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width(); ++x) {
                const int a = opaque ? 255 : (x * 53 + y * 29) % 256;
                source.setPixel(x, y,
                                qRgba((x * 37 + y * 11) % (a + 1), (x * 7 + y * 61) % (a + 1),
                                      (x * y * 13) % (a + 1), a));
            }
        const QImage input = opaque ? source.convertToFormat(QImage::Format_RGB32) : source;
        const QSize to(from.width() * 2 / 3, from.height() * 2 / 3);
        const QImage out = ImageOps::scaled(input, to, ImageOps::Filter::bilinear);
        ASSERT_EQ(out.size(), to);
        const auto taps = [](int i) {
            return i % 2 == 0 ? std::pair{3 * (i / 2), 3 * (i / 2) + 1}
                              : std::pair{3 * (i / 2) + 2, 3 * (i / 2) + 1};
        };
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) {
                const auto [x0, x1] = taps(x);
                const auto [y0, y1] = taps(y);
                const QRgb p[4] = {storedPixel(source, x0, y0), storedPixel(source, x1, y0),
                                   storedPixel(source, x0, y1), storedPixel(source, x1, y1)};
                const QRgb got = storedPixel(out, x, y);
                for (int shift = 0; shift < 32; shift += 8) {
                    const auto level = [&](int i) { return int(p[i] >> shift & 0xff); };
                    const int sum = 4 * level(0) + 2 * level(1) + 2 * level(2) + level(3);
                    ASSERT_EQ(int(got >> shift & 0xff), (2 * sum + 9) / 18)
                        << from.width() << "x" << from.height() << " at " << x << "," << y;
                }
            }
    }
}

TEST(ImageOps, ScaledPicturesStayAsTheyAreWhileHeld)
{
    // The scaler writes into its earlier pictures once nobody holds them; held ones never.
    const QImage red = ImageOps::scaled(filled(QSize(64, 64), Qt::red), QSize(32, 32));
    QImage blue = ImageOps::scaled(filled(QSize(64, 64), Qt::blue), QSize(32, 32));
    const QImage green = ImageOps::scaled(filled(QSize(64, 64), Qt::green), QSize(32, 32));
    EXPECT_EQ(red.pixel(16, 16), QColor(Qt::red).rgba());
    EXPECT_EQ(blue.pixel(16, 16), QColor(Qt::blue).rgba());
    EXPECT_EQ(green.pixel(16, 16), QColor(Qt::green).rgba());
    blue = QImage();
    const QImage white = ImageOps::scaled(filled(QSize(64, 64), Qt::white), QSize(32, 32));
    EXPECT_EQ(red.pixel(16, 16), QColor(Qt::red).rgba());
    EXPECT_EQ(green.pixel(16, 16), QColor(Qt::green).rgba());
    EXPECT_EQ(white.pixel(16, 16), QColor(Qt::white).rgba());
}

TEST(ImageOps, ScalingAFinePatternStaysWithinTwoLevelsOfSwscaleLanczos)
{
    // One-pixel stripes and checks in three colours: what small text puts through the scaler.
    QImage pattern(1920, 1080, ImageOps::format);
    for (int y = 0; y < pattern.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pattern.scanLine(y));
        for (int x = 0; x < pattern.width(); ++x)
            row[x] = qRgb((x + y) % 2 * 255, x / 3 % 2 * 200, (x * 7 + y * 3) % 256);
    }
    const QSize size(1280, 720);
    const QImage ours = ImageOps::scaled(pattern, size);

    // The reference: swscale's Lanczos with every accuracy flag it has.
    QImage reference(size, ImageOps::format);
    SwsContext* sws =
        sws_getContext(1920, 1080, AV_PIX_FMT_BGRA, size.width(), size.height(), AV_PIX_FMT_BGRA,
                       SWS_LANCZOS | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND,
                       nullptr, nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    const std::uint8_t* in[4] = {pattern.constBits(), nullptr, nullptr, nullptr};
    const int inStrides[4] = {int(pattern.bytesPerLine()), 0, 0, 0};
    std::uint8_t* out[4] = {reference.bits(), nullptr, nullptr, nullptr};
    const int outStrides[4] = {int(reference.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, in, inStrides, 0, 1080, out, outStrides);
    sws_freeContext(sws);

    int worst = 0;
    double total = 0;
    for (int y = 0; y < size.height(); ++y) {
        const std::uint8_t* a = ours.constScanLine(y);
        const std::uint8_t* b = reference.constScanLine(y);
        for (int i = 0; i < 4 * size.width(); ++i) {
            const int difference = std::abs(int(a[i]) - int(b[i]));
            worst = std::max(worst, difference);
            total += difference;
        }
    }
    EXPECT_LE(worst, 2);
    EXPECT_LT(total / (4.0 * size.width() * size.height()), 0.2);
    EXPECT_EQ(qAlpha(ours.pixel(640, 360)), 255);
}

TEST(ImageOps, ResamplingGivesTheSameBitsOnAnyVectorsAndInAnySlices)
{
    // Translucent noise: every channel, alpha included, differs from its neighbours, so a
    // sample taken from the wrong pixel, lane or row shows.
    QImage noise(203, 117, ImageOps::format);
    std::uint32_t state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int alpha = int(state >> 24);
            noise.setPixel(x, y,
                           qRgba(int(state >> 16) % (alpha + 1), int(state >> 8) % (alpha + 1),
                                 int(state) % (alpha + 1), alpha));
        }
    struct Case
    {
        const char* name;
        QRectF window;
        QSize size;
        ResampleKernel kernel;
    };
    const Case cases[] = {
        {"shrink", QRectF(noise.rect()), {181, 101}, ResampleKernel::lanczos},
        {"zoom into a frame", QRectF(40.3, 20.6, 101.5, 57.1), {177, 99}, ResampleKernel::lanczos},
        {"odd taps", QRectF(noise.rect()), {67, 39}, ResampleKernel::lanczos},
        {"preview zoom", QRectF(50.5, 29.25, 101.5, 58.5), {183, 105}, ResampleKernel::area},
        {"preview shrink", QRectF(noise.rect()), {97, 55}, ResampleKernel::area},
        {"three to two", QRectF(0, 0, 201, 117), {134, 78}, ResampleKernel::area},
    };
    // Slices of seven rows taken last first, all on this thread.
    const RowSplit backwards = [](int count, const std::function<void(int, int)>& rows) {
        for (int end = count; end > 0; end -= 7)
            rows(std::max(0, end - 7), end);
    };
    const QImage source = noise.copy(0, 0, 201, 117);
    for (const Case& c : cases) {
        const QImage& image = c.size == QSize(134, 78) ? source : noise;
        useBaselineResample(true);
        QImage baseline(c.size, ImageOps::format);
        windowScaledInto(image, c.window, baseline, c.kernel);
        useBaselineResample(false);
        QImage widest(c.size, ImageOps::format);
        windowScaledInto(image, c.window, widest, c.kernel);
        QImage sliced(c.size, ImageOps::format);
        windowScaledInto(image, c.window, sliced, c.kernel, backwards);
        EXPECT_EQ(widest, baseline) << c.name;
        EXPECT_EQ(sliced, baseline) << c.name;
    }
}

TEST(ImageOps, RoundedShapesAndShadows)
{
    const QImage round =
        ImageOps::roundedRect(QSize(100, 100), QRectF(10, 10, 80, 80), 20, Qt::white);
    EXPECT_EQ(qAlpha(round.pixel(11, 11)), 0);   // cut off by the corner
    EXPECT_EQ(qAlpha(round.pixel(50, 11)), 255); // the straight edge
    EXPECT_EQ(qAlpha(round.pixel(50, 50)), 255);
    EXPECT_EQ(qAlpha(round.pixel(5, 50)), 0);
    // A radius beyond half the side makes a circle, not a wrong shape.
    const QImage circle =
        ImageOps::roundedRect(QSize(100, 100), QRectF(0, 0, 100, 100), 500, Qt::white);
    EXPECT_EQ(qAlpha(circle.pixel(50, 50)), 255);
    EXPECT_EQ(qAlpha(circle.pixel(3, 3)), 0);

    const QImage shade = ImageOps::shadow(QSize(200, 200), QRectF(50, 50, 100, 100), 10,
                                          QColor(0, 0, 0, 128), QPointF(0, 20), 8);
    // Moved down: more shade below the rectangle than above it, soft edges.
    EXPECT_GT(qAlpha(shade.pixel(100, 165)), qAlpha(shade.pixel(100, 55)));
    EXPECT_NEAR(qAlpha(shade.pixel(100, 110)), 128, 2);
    EXPECT_GT(qAlpha(shade.pixel(100, 68)), 0);
    EXPECT_LT(qAlpha(shade.pixel(100, 68)), 128);
}

TEST(ImageOps, MaskKeepsOnlyTheMaskedPartAndOverDraws)
{
    QImage image = filled(QSize(40, 40), Qt::red);
    const QImage shape = ImageOps::roundedRect(QSize(20, 20), QRectF(0, 0, 20, 20), 10, Qt::white);
    ImageOps::mask(image, shape, QPoint(10, 10));
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 255);
    EXPECT_EQ(qAlpha(image.pixel(11, 11)), 0);
    EXPECT_EQ(qAlpha(image.pixel(35, 35)), 0);
    QImage canvas = filled(QSize(40, 40), Qt::blue);
    ImageOps::over(canvas, image, QPoint(0, 0));
    EXPECT_EQ(canvas.pixel(20, 20), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(0, 0, 255));
}

TEST(ImageOps, ParallelRunsEveryRowOnceFromManyThreadsAtOnce)
{
    std::vector<std::thread> callers;
    std::atomic<bool> wrong{false};
    for (int k = 0; k < 6; ++k)
        callers.emplace_back([&wrong] {
            for (int round = 0; round < 20; ++round) {
                std::vector<std::atomic<int>> seen(1000);
                ImageOps::parallel(1000, 10, [&](int begin, int end) {
                    for (int i = begin; i < end; ++i)
                        seen[static_cast<std::size_t>(i)].fetch_add(1);
                });
                for (const auto& s : seen)
                    if (s.load() != 1)
                        wrong = true;
            }
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_FALSE(wrong.load());
}

TEST(ImageOps, BlursOnSeveralThreadsAgreeWithOne)
{
    const QImage image = busyPicture(QSize(320, 180));
    const QImage expected = ImageOps::blurred(image, 9, {QRect(10, 10, 200, 100)});
    std::vector<std::thread> callers;
    std::atomic<int> matches{0};
    for (int k = 0; k < 4; ++k)
        callers.emplace_back([&] {
            if (ImageOps::blurred(image, 9, {QRect(10, 10, 200, 100)}) == expected)
                ++matches;
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(matches.load(), 4);
}

} // namespace
} // namespace zevrin
