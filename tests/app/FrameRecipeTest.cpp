// The one order every edited frame goes through, on synthetic halves of colour: the zoom window
// and its edges, the zoom inside a crop, where a burnt-in caption lands and the output size.

#include "Export/FrameRecipe.h"
#include "Export/LookArt.h"
#include "Platform/Graphics/ImageOps.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace zevrin {
namespace {

const QRgb recipeRed = qRgb(220, 20, 20);
const QRgb recipeBlue = qRgb(20, 20, 220);

// Left half red, right half blue.
QImage halvesFrame(QSize size = {200, 100})
{
    QImage image(size, ImageOps::format);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(recipeRed));
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                     QColor(recipeBlue));
    return image;
}

// Whether every pixel is within a few steps of `colour` (edges of a smooth scale blend a little).
bool allNear(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) > 6 || std::abs(qBlue(p) - qBlue(colour)) > 6 ||
                qAlpha(p) != 255)
                return false;
        }
    return true;
}

class SolidCaption : public CaptionSource
{
public:
    std::optional<QImage> image(double t) const override
    {
        if (t < 1)
            return std::nullopt;
        QImage green(10, 10, ImageOps::format);
        green.fill(qRgb(20, 220, 20));
        return green;
    }
};

TEST(FrameRecipe, ZoomWindowFillsTheFrameAndRepeatsEdges)
{
    const QImage frame = halvesFrame();
    struct Row
    {
        const char* name;
        ZoomPlan::Frame zoom;
        QRectF window;
        QRgb expected;
    };
    // The windows stay a few pixels clear of the middle: the filter reads the picture's own
    // pixels around a window, so its border columns blend with what lies beyond them.
    const Row rows[] = {
        {"left of the middle", {2, 0.22, 0.5}, {-6, 25, 100, 50}, recipeRed},
        {"right of the middle", {2, 0.78, 0.5}, {106, 25, 100, 50}, recipeBlue},
        // Half the window lies left of the picture: the edge column repeats, never transparent.
        {"past the left edge", {2, 0, 0.5}, {-50, 25, 100, 50}, recipeRed},
        {"past the corner", {4, 1, 1}, {175, 87.5, 50, 25}, recipeBlue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(zoomWindow(frame.size(), row.zoom), row.window);
        for (const auto filter : {ImageOps::Filter::lanczos, ImageOps::Filter::bilinear}) {
            const QImage out = zoomed(frame, row.zoom, std::nullopt, filter);
            EXPECT_EQ(out.size(), frame.size());
            EXPECT_TRUE(allNear(out, row.expected));
        }
    }
    // At or below the least zoom the frame passes untouched.
    EXPECT_EQ(zoomed(frame, {1.0004, 0.25, 0.5}).cacheKey(), frame.cacheKey());
}

TEST(FrameRecipe, ZoomInsideACropStaysInTheCroppedPicture)
{
    // The crop keeps the blue half; a zoom centred on the middle of the whole picture would show
    // red, but its centre is moved into the crop and kept a half window from its edge.
    FrameRecipe recipe;
    recipe.crop = CropRect{0.5, 0, 0.5, 1};
    // Without recorded events the zoom centres on the middle of the picture.
    recipe.zoom = ZoomPlan({ZoomSegment{0, 10, 2}}, nullptr, 10);
    ASSERT_GT(recipe.zoom->at(5).scale, 1.9);
    const QImage out = recipe.apply(halvesFrame(), 5);
    EXPECT_EQ(out.size(), QSize(100, 100));
    EXPECT_TRUE(allNear(out, recipeBlue));
}

TEST(FrameRecipe, ZoomIntoAFramedLookLooksLikeZoomingThenFraming)
{
    // A steep ramp across the picture: a window placed a few pixels off shows as a shift of
    // many levels.
    QImage ramp(200, 100, ImageOps::format);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x * 255 / 199, 255 - y * 2, 90));
    FrameRecipe recipe;
    recipe.look = VideoLook(VideoLook::Background::ocean, 0.08, 0.025, true, false, false);
    recipe.zoom = ZoomPlan({ZoomSegment{0, 10, 2}}, nullptr, 10);
    for (const auto filter : {ImageOps::Filter::lanczos, ImageOps::Filter::bilinear}) {
        recipe.filter = filter;
        const QImage once = recipe.apply(ramp, 5);
        const QImage twice = LookArt::framed(zoomed(ramp, recipe.zoom->at(5), std::nullopt, filter),
                                             *recipe.look, filter);
        ASSERT_EQ(once.size(), twice.size());
        int worst = 0;
        for (int y = 0; y < once.height(); ++y)
            for (int x = 0; x < once.width(); ++x) {
                const QRgb a = once.pixel(x, y);
                const QRgb b = twice.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 3);
    }
}

TEST(FrameRecipe, CaptionSpansTheCroppedPictureAndTheOutputSizeComesLast)
{
    FrameRecipe recipe;
    recipe.captions = std::make_shared<SolidCaption>();
    EXPECT_TRUE(recipe.changesPicture());
    // Between captions the frame is its own.
    EXPECT_TRUE(allNear(recipe.apply(halvesFrame(), 0.5).copy(0, 0, 100, 100), recipeRed));
    EXPECT_TRUE(allNear(recipe.apply(halvesFrame(), 1.5), qRgb(20, 220, 20)));

    recipe.crop = CropRect{0.5, 0, 0.5, 1};
    recipe.outSize = QSize(50, 40);
    const QImage out = recipe.apply(halvesFrame(), 1.5);
    EXPECT_EQ(out.size(), QSize(50, 40));
    EXPECT_TRUE(allNear(out, qRgb(20, 220, 20)));

    EXPECT_FALSE(FrameRecipe{}.changesPicture());
    FrameRecipe wholeCrop;
    wholeCrop.crop = CropRect::whole;
    EXPECT_FALSE(wholeCrop.changesPicture());
}

} // namespace
} // namespace zevrin
