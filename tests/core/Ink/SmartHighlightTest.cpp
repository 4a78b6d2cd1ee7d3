#include "Core/Ink/SmartHighlight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zevrin;
using SmartHighlight::Band;
using SmartHighlight::Line;

namespace {

// Appends the points of a straight pen movement, one point per unit of length, without
// repeating the start point.
void moveTo(std::vector<Point>& points, Point to)
{
    const Point from = points.back();
    const int steps = std::max(1, static_cast<int>(std::ceil(distance(from, to))));
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        points.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
}

std::vector<Point> path(std::initializer_list<Point> corners)
{
    std::vector<Point> points{*corners.begin()};
    for (auto it = corners.begin() + 1; it != corners.end(); ++it)
        moveTo(points, *it);
    return points;
}

// A sweep right, left, right over three lines `spacing` apart.
std::vector<Point> zigzag(double spacing)
{
    return path(
        {{0, 0}, {200, 0}, {200, spacing}, {0, spacing}, {0, 2 * spacing}, {200, 2 * spacing}});
}

} // namespace

TEST(SmartHighlight, LinesOfSweeps)
{
    EXPECT_FALSE(SmartHighlight::lines({{0, 0}, {100, 0}}, 20));

    std::vector<Point> sweep;
    for (int i = 0; i < 200; ++i)
        sweep.push_back({10.0 + i, 50.0 + 0.25 * (i % 5)});
    const auto one = SmartHighlight::lines(sweep, 20);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, (std::vector<Line>{{10, 209, 50.5}}));

    const auto three = SmartHighlight::lines(zigzag(30), 26);
    ASSERT_TRUE(three);
    EXPECT_EQ(*three, (std::vector<Line>{{0, 200, 0}, {0, 200, 30}, {0, 200, 60}}));

    // 10 points apart is less than 0.6 nibs: the lines merge from the bottom up, each merge at
    // the width-weighted height.
    const auto merged = SmartHighlight::lines(zigzag(10), 26);
    ASSERT_TRUE(merged);
    EXPECT_EQ(*merged, (std::vector<Line>{{0, 200, 7.5}}));
}

TEST(SmartHighlight, LinesMergeByWeightedHeight)
{
    // A long pass at 0 and a short one back at 10: merged height leans to the long line.
    const auto lines = SmartHighlight::lines(path({{0, 0}, {300, 0}, {300, 10}, {200, 10}}), 26);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ((*lines)[0].x0, 0);
    EXPECT_EQ((*lines)[0].x1, 300);
    EXPECT_DOUBLE_EQ((*lines)[0].y, 10.0 * 100 / 400);
}

TEST(SmartHighlight, LinesRejectOtherShapes)
{
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        std::size_t lineCount; // 0: not a sweep
    };
    std::vector<Point> circle;
    for (int i = 0; i <= 360; i += 2) {
        const double a = i * M_PI / 180;
        circle.push_back({100 + 60 * std::cos(a), 100 - 30 * std::sin(a)});
    }
    std::vector<Point> jittery;
    for (int i = 0; i < 200; ++i)
        jittery.push_back({10.0 + i, 50.0 + (i % 5)});
    const Case cases[] = {
        {"narrower than 12", path({{0, 0}, {11.5, 0}}), 0},
        {"12 wide", path({{0, 0}, {12, 0}}), 1},
        {"slope 0.36", path({{0, 0}, {1, 36}, {100, 36}}), 0},
        {"slope 0.34", path({{0, 0}, {1, 34}, {100, 34}}), 1},
        {"steep diagonal", path({{0, 0}, {100, 80}}), 0},
        // Both halves of the loop are flat enough, but it closes round something.
        {"circle round a word", circle, 0},
        // Shaking up and down while sweeping: the line covers too little of the travel.
        {"jittery sweep", jittery, 0},
        // Turning back by 14 stays one pass; by 15 the back stroke becomes a pass of its own.
        {"turn back 14", path({{0, 0}, {200, 0}, {200, 40}, {186, 40}}), 1},
        {"turn back 15", path({{0, 0}, {200, 0}, {200, 40}, {185, 40}}), 2},
        {"not finite", {{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {100, 0}}, 0},
    };
    for (const Case& c : cases) {
        const auto lines = SmartHighlight::lines(c.points, 20);
        EXPECT_EQ(lines ? lines->size() : 0u, c.lineCount) << c.name;
    }
}

TEST(SmartHighlight, AreaAndPlainBands)
{
    EXPECT_EQ(SmartHighlight::area({{10, 20, 50}}, 20), Rect(-90, 18, 210, 64));
    EXPECT_EQ(SmartHighlight::area({{10, 20, 50}, {0, 5, 80.5}}, 20), Rect(-100, 18, 220, 95));
    EXPECT_TRUE(SmartHighlight::area({}, 20).isNull());

    EXPECT_TRUE(SmartHighlight::bands({}, 20, nullptr, 2).empty());
    // The band height never drops below 4 points.
    EXPECT_EQ(SmartHighlight::bands({{10, 90, 50}, {0, 40, 80}}, 2, nullptr, 2),
              (std::vector<Band>{{10, 90, 48, 52}, {0, 40, 78, 82}}));
    EXPECT_EQ(SmartHighlight::bands({{10, 90, 50}}, 20, nullptr, 1),
              (std::vector<Band>{{10, 90, 40, 60}}));
}

namespace {

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x101010;

// A picture of the canvas from (20, 10) to (420, 110) at the given scale, with rectangles
// (canvas points) painted in the ink colour.
struct Scene
{
    double scale = 1;
    std::uint32_t background = white;
    std::uint32_t ink = black;

    PixelImage picture(const std::vector<Rect>& marks) const
    {
        const int left = static_cast<int>(20 * scale);
        const int top = static_cast<int>(10 * scale);
        const int width = static_cast<int>(400 * scale);
        const int height = static_cast<int>(100 * scale);
        PixelImage image(
            width, height, left, top,
            std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), background));
        for (const Rect& r : marks) {
            for (int y = static_cast<int>(r.minY() * scale) - top;
                 y < static_cast<int>(r.maxY() * scale) - top; ++y) {
                for (int x = static_cast<int>(r.minX() * scale) - left;
                     x < static_cast<int>(r.maxX() * scale) - left; ++x) {
                    if (x >= 0 && y >= 0 && x < width && y < height)
                        image.pixels[static_cast<std::size_t>(y * width + x)] = ink;
                }
            }
        }
        return image;
    }
};

// Three words on a row of text from y 40 to 56, spaces of 3 points between them.
const std::vector<Rect> textRow{{100, 40, 60, 16}, {163, 40, 57, 16}, {223, 40, 77, 16}};

} // namespace

TEST(SmartHighlight, FitSnapsBandToTheRowOfText)
{
    for (const Scene scene :
         {Scene{1, white, black}, Scene{2, white, black}, Scene{2, 0x202830, 0xE0E0E0}}) {
        // The left end lies on the first word, the right end 20 points past the last word.
        Band band{120, 320, 38, 58};
        ASSERT_TRUE(SmartHighlight::fit(scene.picture(textRow), scene.scale, band, 20))
            << scene.scale;
        // Three points of padding: 3 pixels at scale 1, 6 at scale 2.
        EXPECT_EQ(band, (Band{97, 303, 37, 59})) << scene.scale;
    }
}

TEST(SmartHighlight, FitEndsRunThroughSpacesUpToTheGap)
{
    // A row 16 pixels high allows spaces of 4 columns inside the text.
    const Scene scene{1};
    for (const auto& [space, left] : {std::pair{4.0, 97.0}, std::pair{5.0, 162.0}}) {
        Band band{170, 250, 38, 58};
        const std::vector<Rect> words{{100, 40, 60, 16}, {160 + space, 40, 60, 16}};
        ASSERT_TRUE(SmartHighlight::fit(scene.picture(words), 1, band, 20));
        EXPECT_EQ(band.x0, left) << space;
    }
}

TEST(SmartHighlight, FitEndsInEmptySpaceMoveInwards)
{
    const Scene scene{2};
    // Both ends in empty space: they move in to the text, within reach.
    Band band{60, 340, 38, 58};
    ASSERT_TRUE(SmartHighlight::fit(scene.picture(textRow), 2, band, 20));
    EXPECT_EQ(band, (Band{97, 303, 37, 59}));

    // Far from any text the ends stay where the stroke put them; the height still fits.
    const std::vector<Rect> shortText{{200, 40, 20, 16}};
    band = Band{100, 300, 38, 58};
    ASSERT_TRUE(SmartHighlight::fit(scene.picture(shortText), 2, band, 20));
    EXPECT_EQ(band, (Band{100, 300, 37, 59}));

    // A row running on past the window keeps the stroke's end on that side.
    const std::vector<Rect> longRow{{20, 40, 300, 16}};
    band = Band{150, 250, 38, 58};
    ASSERT_TRUE(SmartHighlight::fit(scene.picture(longRow), 2, band, 20));
    EXPECT_EQ(band, (Band{150, 323, 37, 59}));
}

TEST(SmartHighlight, FitLeavesBandAloneWithoutARowOfText)
{
    const Scene scene{1};
    struct Case
    {
        const char* name;
        PixelImage image;
    };
    PixelImage incomplete = scene.picture(textRow);
    incomplete.pixels.resize(100);
    const Case cases[] = {
        {"window narrower than 8 pixels",
         PixelImage(5, 100, 20, 10, std::vector<std::uint32_t>(500, white))},
        {"blank", scene.picture({})},
        {"ink far from the middle", scene.picture({{100, 70, 200, 5}})},
        {"block touches the window top", scene.picture({{100, 0, 200, 52}})},
        {"row lower than 0.3 nibs", scene.picture({{100, 46, 200, 5}})},
        {"row taller than 2.2 nibs", scene.picture({{100, 22, 100, 52}})},
        {"pixels missing", incomplete},
    };
    for (const Case& c : cases) {
        Band band{120, 320, 38, 58};
        EXPECT_FALSE(SmartHighlight::fit(c.image, 1, band, 20)) << c.name;
        EXPECT_EQ(band, (Band{120, 320, 38, 58})) << c.name;
    }
    Band band{120, 320, 38, 58};
    EXPECT_FALSE(SmartHighlight::fit(scene.picture(textRow), 0, band, 20));
}

TEST(SmartHighlight, BandsFitEveryLineToItsText)
{
    const Scene scene{2};
    const std::vector<Rect> twoRows{{100, 20, 200, 12}, {180, 70, 120, 12}};
    const PixelImage image = scene.picture(twoRows);
    const auto lines =
        SmartHighlight::lines(path({{100, 26}, {310, 26}, {310, 76}, {200, 76}}), 16);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<Line>{{100, 310, 26}, {200, 310, 76}}));
    EXPECT_EQ(SmartHighlight::bands(*lines, 16, &image, 2),
              (std::vector<Band>{{97, 303, 17, 35}, {177, 303, 67, 85}}));
}
