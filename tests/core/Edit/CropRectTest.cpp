/*
 * Checks a crop rectangle held as fractions of the picture, with an optional fixed shape. The
 * tests follow it through its uses: conversion to even pixels, clamping into the picture, fitting
 * to a ratio, dragging by edges or corners, and JSON. The picture's width and height are passed to
 * each of these calculations because the minimum side is 64 pixels and ratios are measured in
 * pixels, so the same fractions give other results in another picture. Results that a user could
 * keep are also passed to checkInvariants with the same size.
 */
#include "Core/Edit/CropRect.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using namespace zevrin;

namespace {

using Shape = CropRect::Shape;

// The sides are sums and quotients of doubles, so they get a small tolerance; the shape must match
// exactly.
void expectCrop(const CropRect& actual, const CropRect& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-9) << what;
    EXPECT_NEAR(actual.h, expected.h, 1e-9) << what;
    EXPECT_EQ(actual.shape, expected.shape) << what;
}

// A drag of the edges named by their first letters (left, top, right, bottom).
struct Drag
{
    const char* what;
    std::string_view edges;
    // Moves are fractions of the picture, positive to the right and downwards.
    double dx;
    double dy;
    CropRect expected;
};

// Turns the letters into the four edge flags, so their order doesn't matter and an empty string
// moves nothing. The result must satisfy the invariants as well as match, which guards against an
// expected value that is itself out of bounds.
void expectDrag(const CropRect& start, const Drag& d, std::optional<double> ratio, int width,
                int height)
{
    const auto has = [&d](char edge) { return d.edges.find(edge) != std::string_view::npos; };
    const CropRect moved =
        start.dragged(has('l'), has('t'), has('r'), has('b'), d.dx, d.dy, ratio, width, height);
    expectCrop(moved, d.expected, d.what);
    EXPECT_EQ(moved.checkInvariants(width, height), "") << d.what;
}

} // namespace

TEST(CropRect, WholeAndShapes)
{
    EXPECT_TRUE(CropRect::whole.isWhole());
    EXPECT_EQ(CropRect::whole, (CropRect{0, 0, 1, 1, Shape::free}));
    // Being whole has a tolerance: a gap of 0.00005 still counts, 0.0002 no longer does.
    EXPECT_TRUE((CropRect{0.00005, 0, 0.99995, 1}).isWhole());
    EXPECT_FALSE((CropRect{0.0002, 0, 0.9998, 1}).isWhole());
    EXPECT_EQ(CropRect::whole.checkInvariants(1920, 1080), "");

    struct Case
    {
        Shape shape;
        const char* raw;
        const char* label;
        std::optional<double> ratio;
    };
    for (const Case& c :
         {Case{Shape::free, "free", "Free", std::nullopt},
          Case{Shape::wide, "wide", "16:9", 1.7777777777777777},
          Case{Shape::tall, "tall", "9:16", 0.5625}, Case{Shape::square, "square", "1:1", 1.0},
          Case{Shape::classic, "classic", "4:3", 1.3333333333333333}}) {
        EXPECT_EQ(rawValue(c.shape), c.raw);
        EXPECT_EQ(label(c.shape), c.label);
        // This compares doubles exactly, so the ratios in the table are written with all their
        // digits.
        EXPECT_EQ(ratio(c.shape), c.ratio) << c.raw;
        EXPECT_EQ(cropShapeFromRawValue(c.raw), c.shape);
    }
    EXPECT_EQ(cropShapeFromRawValue("Wide"), std::nullopt);
}

TEST(CropRect, EvenPixels)
{
    struct Case
    {
        const char* what;
        CropRect crop;
        int width;
        int height;
        CropRect::Pixels pixels;
    };
    // Each side is 2 x round(pixels / 2), at least 2 and at most the even part of the picture; the
    // origin is rounded the same way and then pushed back so the crop fits. In the last row 0.5 of
    // 1921 gives a width of 960, and the origin may be at most 1921 - 960 = 961. That limit is
    // applied after the rounding, which is how an odd origin arises.
    const Case cases[] = {
        {"whole", CropRect::whole, 1920, 1080, {0, 0, 1920, 1080}},
        {"a third wide: 2 x round(319.97)", {0, 0, 0.3333, 1}, 1920, 1080, {0, 0, 640, 1080}},
        {"odd picture gives the even part", CropRect::whole, 1921, 1081, {0, 0, 1920, 1080}},
        {"origin rounded to even", {0.25, 0.5, 0.5, 0.25}, 1000, 600, {250, 300, 500, 150}},
        {"half rounds away from zero: 2 x round(2.5)",
         {0.005, 0, 0.5, 1},
         1000,
         10,
         {6, 0, 500, 10}},
        {"tiny side becomes 2", {0, 0, 0.0001, 0.0001}, 1920, 1080, {0, 0, 2, 2}},
        {"pushed back inside", {0.9, 0.9, 0.5, 0.5}, 1920, 1080, {960, 540, 960, 540}},
        {"negative origin", {-0.2, -3, 0.5, 0.5}, 1920, 1080, {0, 0, 960, 540}},
        {"odd picture pushes the origin to an odd place",
         {0.9, 0, 0.5, 1},
         1921,
         1081,
         {961, 0, 960, 1080}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crop.pixels(c.width, c.height), c.pixels) << c.what;

    // Not a number: the whole side, at 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((CropRect{nan, nan, nan, nan}).pixels(1920, 1080),
              (CropRect::Pixels{0, 0, 1920, 1080}));
}

TEST(CropRect, ClampedKeepsInsideAndAboveTheMinimum)
{
    struct Case
    {
        const char* what;
        CropRect crop;
        int width;
        int height;
        CropRect expected;
    };
    // The minimum side is 64 pixels as a fraction, capped at 1: 64 / 100 is 0.64, while 64 / 50
    // would be 1.28 and becomes 1. In the shaped row just the width is under the 16:9 box, yet
    // both sides are replaced to keep the ratio. The height therefore drops from 0.2 to 0.0593,
    // around the old centre (0.505, 0.6).
    const Case cases[] = {
        {"64 pixels exceed a small height", {0, 0, 0.1, 0.2}, 100, 50, {0, 0, 0.64, 1}},
        {"pushed back from the right", {0.8, 0.9, 0.5, 0.5}, 1920, 1080, {0.5, 0.5, 0.5, 0.5}},
        {"too big", {-1, -1, 3, 2}, 1920, 1080, {0, 0, 1, 1}},
        {"no picture size uses a tenth", {0.5, 0.5, 0.01, 0.01}, 0, -5, {0.5, 0.5, 0.1, 0.1}},
        {"a shaped crop below its box grows around its centre",
         {0.5, 0.5, 0.01, 0.2, Shape::wide},
         1920,
         1080,
         {0.505 - 64.0 / 1080 * 16 / 9 * 1080 / 1920 / 2, 0.6 - 64.0 / 1080 / 2,
          64.0 * 16 / 9 / 1920, 64.0 / 1080, Shape::wide}},
    };
    for (const Case& c : cases) {
        const CropRect clamped = c.crop.clamped(c.width, c.height);
        expectCrop(clamped, c.expected, c.what);
        EXPECT_EQ(clamped.checkInvariants(c.width, c.height), "") << c.what;
    }

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const CropRect& odd : {CropRect{nan, nan, nan, nan}, CropRect{inf, -inf, inf, -inf},
                                CropRect{-inf, inf, -inf, nan, Shape::square}}) {
        // The check must first reject the odd input; otherwise the next line would prove nothing
        // about clamped.
        EXPECT_NE(odd.checkInvariants(640, 480), "");
        EXPECT_EQ(odd.clamped(640, 480).checkInvariants(640, 480), "");
    }
}

TEST(CropRect, MinSize)
{
    // The shorter side gets the 64 pixels and the ratio sets the other: 64 x 16 / 9 = 113.78. In a
    // 16:9 picture both fractions are then equal.
    const auto wide = CropRect::minSize(16.0 / 9, 1920, 1080);
    ASSERT_TRUE(wide);
    EXPECT_NEAR(wide->width * 1920, 113.78, 0.005);
    EXPECT_NEAR(wide->width, 0.0593, 0.0001);
    EXPECT_NEAR(wide->height, 0.0593, 0.0001);
    const auto tall = CropRect::minSize(0.5625, 1920, 1080);
    ASSERT_TRUE(tall);
    EXPECT_NEAR(tall->width * 1920, 64, 1e-9);
    EXPECT_NEAR(tall->height * 1080, 113.78, 0.005);
    // A picture 32 pixels wide can't hold 64, so the width is capped at 1 while the height stays
    // 64 / 100. The limit of the picture wins over the ratio here.
    EXPECT_EQ(CropRect::minSize(1, 32, 100), (Size{1, 0.64}));
    // Without a ratio above zero and a real picture size there is no box, which callers must
    // handle.
    EXPECT_EQ(CropRect::minSize(std::nullopt, 1920, 1080), std::nullopt);
    EXPECT_EQ(CropRect::minSize(0, 1920, 1080), std::nullopt);
    EXPECT_EQ(CropRect::minSize(1, 0, 1080), std::nullopt);
}

TEST(CropRect, ShapedAndMatching)
{
    // The full width of 1080 pixels needs a height of 1080 x 9 / 16 = 607.5, centred in 1920.
    const CropRect wide = CropRect::whole.shaped(16.0 / 9, 1080, 1920);
    expectCrop(wide, {0, (1 - 607.5 / 1920) / 2, 1, 607.5 / 1920, Shape::wide}, "portrait wide");
    EXPECT_EQ(wide.checkInvariants(1080, 1920), "");
    EXPECT_EQ(wide.matching(1080, 1920), Shape::wide);

    // A ratio with no named shape is still applied, but the crop is marked free.
    const CropRect two = CropRect::whole.shaped(2.0, 1080, 1920);
    EXPECT_EQ(two.shape, Shape::free);
    EXPECT_EQ(two.checkInvariants(1080, 1920), "");

    // Around the old centre, then pushed back inside.
    const CropRect corner = CropRect{0.8, 0.8, 0.2, 0.2}.shaped(1, 1920, 1080);
    expectCrop(corner, {1 - 1080.0 / 1920, 0, 1080.0 / 1920, 1, Shape::square}, "corner square");
    EXPECT_EQ(corner.checkInvariants(1920, 1080), "");

    const CropRect same{0.1, 0.2, 0.3, 0.4};
    // A ratio of 0 or a picture without width returns the crop unchanged.
    EXPECT_EQ(same.shaped(0, 1920, 1080), same);
    EXPECT_EQ(same.shaped(1, 0, 1080), same);

    struct Case
    {
        CropRect crop;
        int width;
        int height;
        Shape shape;
    };
    // The match is made on the crop's pixels, not the picture's: half of 2000 x 1000 is a square.
    // The tolerance is tight, as 1000 x 995, a ratio of 1.005, is already free.
    for (const Case& c : {Case{CropRect::whole, 1920, 1080, Shape::wide},
                          Case{CropRect::whole, 1280, 1024, Shape::free},
                          Case{CropRect::whole, 1080, 1920, Shape::tall},
                          Case{CropRect::whole, 1024, 1024, Shape::square},
                          Case{CropRect::whole, 1024, 768, Shape::classic},
                          Case{{0, 0, 0.5, 1}, 2000, 1000, Shape::square},
                          Case{CropRect::whole, 1000, 995, Shape::free}}) {
        EXPECT_EQ(c.crop.matching(c.width, c.height), c.shape) << c.width << "x" << c.height;
    }
}

TEST(CropRect, Inside)
{
    const CropRect crop{0.25, 0.5, 0.5, 0.25};
    // Maps a point of the picture to fractions of the crop: (0.625 - 0.5) / 0.25 = 0.5.
    EXPECT_EQ(crop.inside({0.5, 0.625}), (Point{0.5, 0.5}));
    EXPECT_EQ(crop.inside({0.25, 0.5}), (Point{0, 0}));
    // An empty crop divides by 0.000001 instead of 0, so the result is huge but finite.
    EXPECT_EQ((CropRect{0, 0, 0, 0}).inside({0.5, 0.5}), (Point{500000, 500000}));
}

TEST(CropRect, DraggingFreeEdges)
{
    const CropRect start{0.2, 0.2, 0.5, 0.5};
    const double minW = 64.0 / 1920;
    const double minH = 64.0 / 1080;
    // The opposite edge stays put while the dragged one stops at the picture or at the minimum
    // size. The right edge starts at 0.7, so pulling the left one by 0.9 ends at 0.7 - minW. A
    // move along an axis without a flag is ignored, as with dy = 0.3 on the right edge.
    const Drag drags[] = {
        {"left edge stops at 0", "l", -0.5, 0, {0, 0.2, 0.7, 0.5}},
        {"left edge stops minW before the right", "l", 0.9, 0, {0.7 - minW, 0.2, minW, 0.5}},
        {"right edge stops at 1", "r", 0.6, 0.3, {0.2, 0.2, 0.8, 0.5}},
        {"bottom edge stops minH below the top", "b", 0, -0.9, {0.2, 0.2, 0.5, minH}},
        {"top-left corner", "lt", 0.1, -0.1, {0.3, 0.1, 0.4, 0.6}},
        {"no flag moves nothing", "", 0.3, 0.3, start},
    };
    for (const Drag& drag : drags)
        expectDrag(start, drag, std::nullopt, 1920, 1080);
}

TEST(CropRect, DraggingWithARatio)
{
    const double r = 16.0 / 9;
    // In a square picture, 16:9 in fractions is k = 16/9 as well.
    const CropRect start{0.2, 0.2, 0.4, 0.225, Shape::wide};
    // A corner takes the move that changes the size more: 0.1 down gives height 0.325 and width
    // 0.578, against 0.41 from the horizontal move. A single edge sets its own side, and the other
    // side grows evenly around its centre. In the last row even a height of 0.8, down to the
    // picture's bottom, would need a width of 1.42, so the width stops at 1 and the height at
    // 0.5625.
    const Drag drags[] = {
        {"corner follows the larger vertical move",
         "rb",
         0.01,
         0.1,
         {0.2, 0.2, 0.325 * r, 0.325, Shape::wide}},
        {"corner follows the larger horizontal move",
         "rb",
         0.2,
         0.01,
         {0.2, 0.2, 0.6, 0.6 / r, Shape::wide}},
        {"left handle keeps the right edge and the vertical centre",
         "l",
         -0.2,
         0,
         {0, 0.3125 - 0.6 / r / 2, 0.6, 0.6 / r, Shape::wide}},
        {"top handle keeps the horizontal centre",
         "t",
         0.5,
         -0.1,
         {0.4 - 0.325 * r / 2, 0.1, 0.325 * r, 0.325, Shape::wide}},
        {"too wide from the height is cut to the full width",
         "b",
         0,
         0.6,
         {0, 0.2, 1, 1 / r, Shape::wide}},
    };
    for (const Drag& drag : drags)
        expectDrag(start, drag, r, 1000, 1000);

    // Shrinking below the ratio's minimum box gives that box.
    const auto m = CropRect::minSize(r, 1000, 1000);
    ASSERT_TRUE(m);
    // The right and bottom edges are dragged, so the top-left corner must stay at 0.2, 0.2.
    const CropRect tiny = start.dragged(false, false, true, true, -0.5, -0.5, r, 1000, 1000);
    expectCrop(tiny, {0.2, 0.2, m->width, m->height, Shape::wide}, "minimum box");
    EXPECT_EQ(tiny.checkInvariants(1000, 1000), "");

    // Too tall for a portrait ratio is cut to the full height.
    const CropRect tall = CropRect{0.1, 0.3, 0.3, 0.4, Shape::tall}.dragged(
        false, false, true, false, 0.5, 0, 0.5625, 1000, 1000);
    expectCrop(tall, {0.1, 0, 0.5625, 1, Shape::tall}, "full height");
    EXPECT_EQ(tall.checkInvariants(1000, 1000), "");
}

TEST(CropRect, Json)
{
    const CropRect crop{0.125, 0.25, 0.5, 0.75, Shape::classic};
    const nlohmann::json j = crop;
    // nlohmann::json sorts object keys by name, which gives this order rather than that of the
    // fields.
    EXPECT_EQ(j.dump(), R"({"h":0.75,"shape":"classic","w":0.5,"x":0.125,"y":0.25})");
    EXPECT_EQ(j.get<CropRect>(), crop);

    // Reading is strict: a missing shape, an unknown shape and a number given as a string each
    // throw, with no default filled in.
    for (const char* bad :
         {R"({"x":0,"y":0,"w":1,"h":1})", R"({"x":0,"y":0,"w":1,"h":1,"shape":"wider"})",
          R"({"x":"0","y":0,"w":1,"h":1,"shape":"free"})"}) {
        EXPECT_THROW(nlohmann::json::parse(bad).get<CropRect>(), JsonError) << bad;
    }
    // JSON has no infinity and the library would write null, which could not be read back as a
    // number, so writing throws.
    nlohmann::json notFinite;
    EXPECT_THROW(to_json(notFinite, CropRect{std::numeric_limits<double>::infinity()}), JsonError);
}
