#pragma once
// The crop of an edit's output picture, kept in fractions of the source picture (x and y from
// its top-left corner) so that it does not depend on the video's pixel size, together with the
// aspect preset the user chose for it.
//
// Any four numbers can be stored; the operations that the crop box and panel use (`clamped`,
// `shaped`, `dragged`) always answer a crop that lies inside the picture and keeps every side at
// least `minPixels` pixels (or the whole side of a smaller picture), which `checkInvariants`
// states. The encoder needs whole, even pixels: `pixels` gives them, at least 2 × 2 and inside
// the picture. Rounding is to the nearest whole number with halves away from zero.
//
// `width` and `height` arguments are the source video's size in pixels.

#include "Core/Geometry/Geometry.h"
#include "Core/Json/JsonReader.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zevrin {

struct CropRect
{
    enum class Shape { free, wide, tall, square, classic };
    static constexpr std::array<Shape, 5> allShapes{Shape::free, Shape::wide, Shape::tall,
                                                    Shape::square, Shape::classic};

    // An even pixel rectangle of the picture, rows counted from the top.
    struct Pixels
    {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;

        friend bool operator==(const Pixels&, const Pixels&) = default;
    };

    static const CropRect whole;
    static constexpr int minPixels = 64;

    double x = 0;
    double y = 0;
    double w = 1;
    double h = 1;
    Shape shape = Shape::free;

    friend bool operator==(const CropRect&, const CropRect&) = default;

    bool isWhole() const { return x <= 0.0001 && y <= 0.0001 && w >= 0.9999 && h >= 0.9999; }

    // Inside the picture and above the minimum size; a shaped crop that became smaller than its
    // ratio's minimum box grows to that box around its centre first.
    CropRect clamped(int width, int height) const;
    // For a finite crop of a picture of at least 2 × 2; a side that is not finite reads as the
    // whole side.
    Pixels pixels(int width, int height) const;
    // The largest crop of pixel ratio `ratio` (width over height) around the current centre.
    CropRect shaped(double ratio, int width, int height) const;
    // The preset whose ratio this crop has, within half a percent.
    Shape matching(int width, int height) const;
    // A point in whole-picture fractions as fractions of the crop.
    Point inside(Point p) const;
    // The crop after dragging the flagged edges by dx, dy (fractions of the picture, measured
    // from where the drag began, applied to the crop as it was then), keeping `ratio` when given.
    CropRect dragged(bool left, bool top, bool right, bool bottom, double dx, double dy,
                     std::optional<double> ratio, int width, int height) const;
    // The smallest box of the ratio with both sides at least minPixels, in fractions of the
    // picture (each at most 1); nothing without a ratio or when one of the three is not above 0.
    static std::optional<Size> minSize(std::optional<double> ratio, int width, int height);

    // The first way in which this is not a crop that `clamped` could answer for the picture;
    // empty when it is one.
    std::string checkInvariants(int width, int height) const;
};

inline constexpr CropRect CropRect::whole{};

std::string_view rawValue(CropRect::Shape shape);
std::optional<CropRect::Shape> cropShapeFromRawValue(std::string_view text);
// "Free", "16:9", "9:16", "1:1", "4:3".
std::string_view label(CropRect::Shape shape);
// Width over height in pixels; nothing for free.
std::optional<double> ratio(CropRect::Shape shape);

// JSON form: "x", "y", "w", "h" and "shape" (its raw value), all required. Damaged input throws
// JsonError naming the field.
template <class Json> void to_json(Json& j, const CropRect& c)
{
    j = Json::object();
    j["x"] = writableNumber(c.x, "x");
    j["y"] = writableNumber(c.y, "y");
    j["w"] = writableNumber(c.w, "w");
    j["h"] = writableNumber(c.h, "h");
    j["shape"] = std::string(rawValue(c.shape));
}

template <class Json> void from_json(const Json& j, CropRect& c)
{
    const BasicJsonReader<Json> r(j);
    CropRect out{r.member("x").number(), r.member("y").number(), r.member("w").number(),
                 r.member("h").number()};
    const auto shapeField = r.member("shape");
    const auto shape = cropShapeFromRawValue(shapeField.string());
    if (!shape)
        shapeField.fail("not a crop shape");
    out.shape = *shape;
    c = out;
}

} // namespace zevrin
