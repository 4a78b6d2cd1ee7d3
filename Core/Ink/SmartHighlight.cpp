#include "Core/Ink/SmartHighlight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace zevrin {

bool PixelImage::isComplete() const
{
    return width_ > 0 && height_ > 0 &&
           pixels.size() >= static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
}

namespace SmartHighlight {

namespace {

// Thin nibs still get bands and search windows of a usable height.
constexpr double minimumNib = 4;

// Splitting a stroke into passes: the pen must move this far before its direction counts, and
// turn back by more than this to start a new pass (small wobbles do not).
constexpr double directionThreshold = 6;
constexpr double turnThreshold = 14;

// A pass is a highlight line when it is wide enough, flat enough and its heights stay close.
constexpr double minimumPassWidth = 12;
constexpr double maximumSlope = 0.35;
constexpr double spreadNibs = 1.3;
constexpr double spreadOfWidth = 0.3;

// The lines must make up most of the pen's travel, or the stroke was something else.
constexpr double minimumCoverage = 0.55;
// A stroke that ends near its start and is taller than this many nibs circles something.
constexpr double loopClosingShare = 0.3;
constexpr double loopHeightNibs = 1.5;
// Lines closer than this many nibs belong to the same line of text.
constexpr double mergeNibs = 0.6;

// Capture area around the lines.
constexpr double areaSideMargin = 100;
constexpr double areaHalfHeightNibs = 1.6;

// Fitting: the search window reaches this far past the band's ends (points) and this many nibs
// above and below its middle.
constexpr double searchSideMargin = 80;
constexpr double searchHalfHeightNibs = 1.4;
constexpr int inkDistanceSquared = 70 * 70;
constexpr double seedReachNibs = 0.6;
constexpr double minimumRowNibs = 0.3;
constexpr double maximumRowNibs = 2.2;
constexpr double gapOfRowHeight = 0.28;
constexpr std::int64_t minimumGap = 3;
constexpr double inwardReachPoints = 60;
constexpr double padPoints = 3;
constexpr double minimumPadPixels = 2;

bool allFinite(const std::vector<Point>& points)
{
    return std::all_of(points.begin(), points.end(),
                       [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Splits the stroke where the pen turns back horizontally; a turning point ends one pass and
// starts the next.
std::vector<std::vector<Point>> horizontalPasses(const std::vector<Point>& points)
{
    std::vector<std::vector<Point>> passes;
    std::vector<Point> current{points.front()};
    const double startX = points.front().x;
    double direction = 0;
    double extreme = startX;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point p = points[i];
        current.push_back(p);
        if (direction == 0) {
            extreme = p.x;
            if (std::abs(p.x - startX) > directionThreshold)
                direction = p.x > startX ? 1 : -1;
        } else if (direction * (p.x - extreme) > 0) {
            extreme = p.x;
        } else if (std::abs(p.x - extreme) > turnThreshold) {
            std::size_t turn = current.size() - 1;
            for (std::size_t j = current.size(); j-- > 0;) {
                if (current[j].x == extreme) {
                    turn = j;
                    break;
                }
            }
            const auto turnAt = current.begin() + static_cast<std::ptrdiff_t>(turn);
            passes.emplace_back(current.begin(), turnAt + 1);
            current.erase(current.begin(), turnAt);
            direction = -direction;
            extreme = p.x;
        }
    }
    passes.push_back(std::move(current));
    return passes;
}

std::optional<Line> passLine(const std::vector<Point>& pass, double nib)
{
    const auto [left, right] =
        std::minmax_element(pass.begin(), pass.end(), [](Point a, Point b) { return a.x < b.x; });
    const double width = right->x - left->x;
    if (width < minimumPassWidth)
        return std::nullopt;

    std::vector<double> heights;
    heights.reserve(pass.size());
    for (Point p : pass)
        heights.push_back(p.y);
    std::sort(heights.begin(), heights.end());
    const double count = static_cast<double>(heights.size());
    const double spread = heights[static_cast<std::size_t>(0.9 * count)] -
                          heights[static_cast<std::size_t>(0.1 * count)];
    const double slope = std::abs(pass.back().y - pass.front().y) / width;
    if (slope > maximumSlope || spread > std::max(spreadNibs * nib, spreadOfWidth * width))
        return std::nullopt;
    return Line{left->x, right->x, heights[heights.size() / 2]};
}

bool isClosedLoop(const std::vector<Point>& points, double nib)
{
    const auto [left, right] = std::minmax_element(points.begin(), points.end(),
                                                   [](Point a, Point b) { return a.x < b.x; });
    const auto [upper, lower] = std::minmax_element(points.begin(), points.end(),
                                                    [](Point a, Point b) { return a.y < b.y; });
    const double width = right->x - left->x;
    const double height = lower->y - upper->y;
    const double closingGap = distance(points.back(), points.front());
    return closingGap < loopClosingShare * std::max(width, height) && height > loopHeightNibs * nib;
}

// Lines of one text line drawn twice (a zigzag over a single line) become one line, placed at
// the width-weighted height of the two.
void mergeNeighbours(std::vector<Line>& found, double nib)
{
    for (std::size_t i = found.size(); i-- > 1;) {
        Line& upper = found[i - 1];
        const Line& lower = found[i];
        if (lower.y - upper.y >= mergeNibs * nib)
            continue;
        const double upperWidth = upper.x1 - upper.x0;
        const double lowerWidth = lower.x1 - lower.x0;
        upper = Line{std::min(upper.x0, lower.x0), std::max(upper.x1, lower.x1),
                     (upper.y * upperWidth + lower.y * lowerWidth) / (upperWidth + lowerWidth)};
        found.erase(found.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::int64_t floorIndex(double v)
{
    // Callers have checked that v is finite; the clamp keeps absurd values castable.
    return static_cast<std::int64_t>(std::floor(std::clamp(v, -1e15, 1e15)));
}

// Integer truncation of a non-negative measure ("cut to a whole number").
std::int64_t cut(double v)
{
    return static_cast<std::int64_t>(std::clamp(v, -1e15, 1e15));
}

} // namespace

std::optional<std::vector<Line>> lines(const std::vector<Point>& points, double nib)
{
    if (points.size() < 3 || !allFinite(points))
        return std::nullopt;
    const double nibP = std::max(nib, minimumNib);

    std::vector<Line> found;
    for (const std::vector<Point>& pass : horizontalPasses(points)) {
        if (const std::optional<Line> line = passLine(pass, nibP))
            found.push_back(*line);
    }
    if (found.empty())
        return std::nullopt;

    double covered = 0;
    for (const Line& line : found)
        covered += line.x1 - line.x0;
    double travel = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        travel += std::abs(points[i].x - points[i - 1].x) + std::abs(points[i].y - points[i - 1].y);
    if (covered < minimumCoverage * travel)
        return std::nullopt;

    if (isClosedLoop(points, nibP))
        return std::nullopt;

    std::stable_sort(found.begin(), found.end(),
                     [](const Line& a, const Line& b) { return a.y < b.y; });
    mergeNeighbours(found, nibP);
    return found;
}

Rect area(const std::vector<Line>& lines, double nib)
{
    Rect result = Rect::null();
    for (const Line& line : lines) {
        result = result.unionWith(Rect(line.x0 - areaSideMargin, line.y - areaHalfHeightNibs * nib,
                                       (line.x1 - line.x0) + 2 * areaSideMargin,
                                       2 * areaHalfHeightNibs * nib));
    }
    return result.integral();
}

std::vector<Band> bands(const std::vector<Line>& lines, double nib, const PixelImage* image,
                        double scale)
{
    const double nibP = std::max(nib, minimumNib);
    std::vector<Band> result;
    result.reserve(lines.size());
    for (const Line& line : lines) {
        Band band{line.x0, line.x1, line.y - nibP / 2, line.y + nibP / 2};
        if (image)
            fit(*image, scale, band, nibP);
        result.push_back(band);
    }
    return result;
}

bool fit(const PixelImage& image, double scale, Band& band, double nib)
{
    const double s = scale;
    const double n = nib;
    for (double v : {s, n, band.x0, band.x1, band.top, band.bottom}) {
        if (!std::isfinite(v))
            return false;
    }
    // A scale of zero or less maps nothing to pixels and would divide by zero below.
    if (s <= 0 || !image.isComplete())
        return false;

    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    const std::int64_t left = image.left();
    const std::int64_t top = image.top();

    // 1. The search window.
    const std::int64_t xs0 =
        std::max<std::int64_t>(0, floorIndex((band.x0 - searchSideMargin) * s) - left);
    const std::int64_t xs1 =
        std::min(floorIndex((band.x1 + searchSideMargin) * s) - left, width - 1);
    const double cy = (band.top + band.bottom) / 2;
    const std::int64_t ys0 =
        std::max<std::int64_t>(0, floorIndex((cy - searchHalfHeightNibs * n) * s) - top);
    const std::int64_t ys1 =
        std::min(floorIndex((cy + searchHalfHeightNibs * n) * s) - top, height - 1);
    const std::int64_t yc = floorIndex(cy * s) - top;
    if (xs1 - xs0 < 8 || ys1 - ys0 <= 3 || yc < ys0 || yc > ys1)
        return false;

    auto word = [&](std::int64_t x, std::int64_t y) {
        return image.pixels[static_cast<std::size_t>(y * width + x)];
    };

    // 2. The background is the most frequent colour of a quarter of the window. Only the top
    // four bits of each channel count, so that anti-aliasing and subtle gradients fall together
    // with their base colour; a reduced colour is a 12-bit number 0xRGB.
    std::array<int, 4096> counts{};
    auto bucket = [](std::uint32_t w) {
        return static_cast<std::size_t>(((w >> 12) & 0xF00) | ((w >> 8) & 0xF0) | ((w >> 4) & 0xF));
    };
    for (std::int64_t y = ys0; y <= ys1; y += 2) {
        for (std::int64_t x = xs0; x <= xs1; x += 2)
            ++counts[bucket(word(x, y))];
    }
    const std::size_t background =
        static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    // 3. Ink is whatever stands clearly apart from the background. Only 4096 reduced colours
    // exist, so the test is made once per colour.
    auto channel = [](std::size_t reduced, int shift) {
        return static_cast<int>((reduced >> shift) & 0xF) << 4;
    };
    std::array<bool, 4096> inkColour{};
    for (std::size_t c = 0; c < inkColour.size(); ++c) {
        const int dr = channel(c, 8) - channel(background, 8);
        const int dg = channel(c, 4) - channel(background, 4);
        const int db = channel(c, 0) - channel(background, 0);
        inkColour[c] = dr * dr + dg * dg + db * db > inkDistanceSquared;
    }
    auto isInk = [&](std::int64_t x, std::int64_t y) { return inkColour[bucket(word(x, y))]; };

    // 4. The band's own columns.
    const std::int64_t bx0 = std::max(floorIndex(band.x0 * s) - left, xs0);
    const std::int64_t bx1 = std::min(floorIndex(band.x1 * s) - left, xs1);
    if (bx1 < bx0)
        return false;

    // 5. Ink per row under the band.
    std::vector<std::int64_t> rowInk(static_cast<std::size_t>(ys1 - ys0 + 1), 0);
    auto inkInRow = [&](std::int64_t y) -> std::int64_t& {
        return rowInk[static_cast<std::size_t>(y - ys0)];
    };
    // Counting without a branch: text pixels come and go too irregularly to predict.
    for (std::int64_t y = ys0; y <= ys1; ++y) {
        std::int64_t count = 0;
        for (std::int64_t x = bx0; x <= bx1; ++x)
            count += isInk(x, y) ? 1 : 0;
        inkInRow(y) = count;
    }

    // 6, 7. The seed: the row nearest the band's middle with enough ink.
    const std::int64_t need = bx1 - bx0 <= 399 ? 2 : (bx1 - bx0) / 200;
    const std::int64_t reachRows = cut(n * seedReachNibs * s);
    std::optional<std::int64_t> seed;
    for (std::int64_t k = 0; k <= reachRows && !seed; ++k) {
        if (yc - k >= ys0 && inkInRow(yc - k) >= need)
            seed = yc - k;
        else if (yc + k <= ys1 && inkInRow(yc + k) >= need)
            seed = yc + k;
    }
    if (!seed)
        return false;

    // 8. The block of inked rows round the seed is the row of text.
    std::int64_t rowTop = *seed;
    std::int64_t rowBottom = *seed;
    while (rowTop - 1 >= ys0 && inkInRow(rowTop - 1) >= 1)
        --rowTop;
    while (rowBottom + 1 <= ys1 && inkInRow(rowBottom + 1) >= 1)
        ++rowBottom;
    // A block running into the window's edge is not one row of text (a picture, a table rule).
    if (rowTop == ys0 || rowBottom == ys1)
        return false;
    const std::int64_t rowHeight = rowBottom - rowTop + 1;
    const double rowHeightPoints = static_cast<double>(rowHeight) / s;
    if (rowHeightPoints < minimumRowNibs * n || rowHeightPoints > maximumRowNibs * n)
        return false;

    // 9. Columns with ink in the row of text.
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(xs1 - xs0 + 1), 0);
    auto isMarked = [&](std::int64_t x) { return marked[static_cast<std::size_t>(x - xs0)] != 0; };
    // Row by row, the order the pixels lie in memory.
    for (std::int64_t y = rowTop; y <= rowBottom; ++y) {
        for (std::int64_t x = xs0; x <= xs1; ++x)
            marked[static_cast<std::size_t>(x - xs0)] |= static_cast<std::uint8_t>(isInk(x, y));
    }

    // 10-12. The ends: an end on or near text runs on through the text to the next wide space;
    // an end in empty space moves inwards to the nearest text.
    const std::int64_t gap =
        std::max(floorIndex(gapOfRowHeight * static_cast<double>(rowHeight)), minimumGap);
    const std::int64_t reach = cut(s * inwardReachPoints);
    auto findEdge = [&](std::int64_t start, std::int64_t outward) -> std::optional<std::int64_t> {
        const std::int64_t innerLimit = outward < 0 ? xs1 : xs0;
        auto inWindow = [&](std::int64_t x) { return x >= xs0 && x <= xs1; };
        bool nearText = false;
        for (std::int64_t x = start - gap; x <= start + gap && !nearText; ++x)
            nearText = inWindow(x) && isMarked(x);
        if (nearText) {
            std::int64_t edge = start;
            std::int64_t emptyRun = 0;
            for (std::int64_t x = start; inWindow(x); x += outward) {
                if (isMarked(x)) {
                    edge = x;
                    emptyRun = 0;
                } else if (++emptyRun > gap) {
                    return edge;
                }
            }
            return std::nullopt; // the text runs on past the window
        }
        for (std::int64_t k = 0; k <= reach; ++k) {
            const std::int64_t x = start - outward * k;
            if (outward < 0 ? x > innerLimit : x < innerLimit)
                break;
            if (isMarked(x))
                return x;
        }
        return std::nullopt;
    };
    std::optional<std::int64_t> leftEdge = findEdge(bx0, -1);
    std::optional<std::int64_t> rightEdge = findEdge(bx1, +1);
    if (leftEdge && rightEdge && *rightEdge <= *leftEdge) {
        leftEdge.reset();
        rightEdge.reset();
    }

    // 13. Cover the row with a few pixels to spare.
    const double pad = static_cast<double>(cut(std::max(padPoints * s, minimumPadPixels)));
    band.top = (static_cast<double>(rowTop + top) - pad) / s;
    band.bottom = (static_cast<double>(rowBottom + 1 + top) + pad) / s;
    if (leftEdge)
        band.x0 = (static_cast<double>(*leftEdge + left) - pad) / s;
    if (rightEdge)
        band.x1 = (static_cast<double>(*rightEdge + 1 + left) + pad) / s;
    return true;
}

} // namespace SmartHighlight
} // namespace zevrin
