#include "Platform/Graphics/ImageOps.h"
#include "Platform/Graphics/ImageOpsRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace zevrin::ImageOps {

namespace {

// The blur's working grid: the picture reduced by a whole `factor`, each cell the mean of a
// block of factor × factor pixels, covering the cells [`origin`, `origin` + size). Blocks lie on
// a grid from the picture's own origin, so that an area comes out the same whether it is blurred
// alone or with the whole picture. Channels are kept with eight more bits between the passes:
// rounding each pass to whole levels would lose a thin bright line's light under a wide blur.
struct BlurGrid
{
    using Plane = std::vector<std::uint16_t>;
    int factor = 1;
    QPoint origin;
    int width = 0;
    int height = 0;
    Plane a;
    Plane b;
};

// Whole-number division rounding towards minus infinity.
int floorDiv(int n, int d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// The four channels of a pixel side by side, so that every step below handles a pixel in one
// vector operation (GCC and Clang both know these types). Signed, since the processor converts
// only signed whole numbers to and from floats in one step; no sum comes near 2³¹.
using Lanes = std::int32_t __attribute__((vector_size(16)));
using Lanes16 = std::uint16_t __attribute__((vector_size(8)));
using LanesF = float __attribute__((vector_size(16)));

Lanes load(const std::uint16_t* p)
{
    Lanes16 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Lanes);
}

Lanes loadBytes(const std::uint8_t* p)
{
    return Lanes{p[0], p[1], p[2], p[3]};
}

void store(std::uint16_t* p, Lanes v)
{
    const Lanes16 narrow = __builtin_convertvector(v, Lanes16);
    std::memcpy(p, &narrow, sizeof narrow);
}

// The mean of a box from its sum, rounded.
Lanes boxMean(Lanes sum, float inverse)
{
    return __builtin_convertvector(__builtin_convertvector(sum, LanesF) * inverse + 0.5f, Lanes);
}

// The cells whose means `grid` holds, from `image`; outside the picture its edge pixels repeat
// or it is transparent.
void fillGrid(BlurGrid& grid, const QImage& image, Edges edges)
{
    const int k = grid.factor;
    const std::size_t values =
        static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(grid.height) * 4;
    grid.a.resize(values);
    grid.b.resize(values);
    const int w = image.width();
    const int h = image.height();
    // The pixels of a grid row, [x0, x0 + span); those inside the picture are [in0, in1).
    const int x0 = grid.origin.x() * k;
    const int span = grid.width * k;
    const int in0 = std::clamp(0, x0, x0 + span);
    const int in1 = std::clamp(w, x0, x0 + span);
    const float inverse = 256.0f / static_cast<float>(k * k);
    const auto rowSize = static_cast<std::size_t>(grid.width) * 4;
    parallel(grid.height, slicesOf(rowSize * std::size_t(k * k)), [&](int begin, int end) {
        // Each pixel column's sum over the block's rows.
        std::vector<Lanes> columns(static_cast<std::size_t>(span));
        for (int gy = begin; gy < end; ++gy) {
            std::fill(columns.begin(), columns.end(), Lanes{0, 0, 0, 0});
            for (int dy = 0; dy < k; ++dy) {
                const int y = (grid.origin.y() + gy) * k + dy;
                if (edges == Edges::transparent && (y < 0 || y >= h))
                    continue;
                const std::uint8_t* source = image.constScanLine(std::clamp(y, 0, h - 1));
                int x = in0;
#if defined(__SSE2__)
                // Four pixels a load, widened to their lanes without a trip through memory.
                const __m128i zero = _mm_setzero_si128();
                for (; x + 4 <= in1; x += 4) {
                    const __m128i four = _mm_loadu_si128(
                        reinterpret_cast<const __m128i*>(source + std::size_t(x) * 4));
                    const __m128i low = _mm_unpacklo_epi8(four, zero);
                    const __m128i high = _mm_unpackhi_epi8(four, zero);
                    Lanes* sums = &columns[std::size_t(x - x0)];
                    sums[0] += reinterpret_cast<Lanes>(_mm_unpacklo_epi16(low, zero));
                    sums[1] += reinterpret_cast<Lanes>(_mm_unpackhi_epi16(low, zero));
                    sums[2] += reinterpret_cast<Lanes>(_mm_unpacklo_epi16(high, zero));
                    sums[3] += reinterpret_cast<Lanes>(_mm_unpackhi_epi16(high, zero));
                }
#endif
                for (; x < in1; ++x)
                    columns[std::size_t(x - x0)] += loadBytes(source + std::size_t(x) * 4);
            }
            // Beyond the picture's sides: its edge columns again, or nothing.
            const Lanes left = in1 > in0 && edges == Edges::clamp ? columns[std::size_t(in0 - x0)]
                                                                  : Lanes{0, 0, 0, 0};
            const Lanes right = in1 > in0 && edges == Edges::clamp
                                    ? columns[std::size_t(in1 - 1 - x0)]
                                    : Lanes{0, 0, 0, 0};
            for (int x = x0; x < in0; ++x)
                columns[std::size_t(x - x0)] = left;
            for (int x = in1; x < x0 + span; ++x)
                columns[std::size_t(x - x0)] = right;
            std::uint16_t* out = grid.a.data() + static_cast<std::size_t>(gy) * rowSize;
            for (std::size_t cell = 0; cell < std::size_t(grid.width); ++cell) {
                Lanes sum{0, 0, 0, 0};
                for (std::size_t dx = 0; dx < std::size_t(k); ++dx)
                    sum += columns[cell * std::size_t(k) + dx];
                store(out + cell * 4, boxMean(sum, inverse));
            }
        }
    });
}

// One box pass of radius `r` along rows (from `in` into `out`); samples beyond the grid repeat
// its edge, which the margin makes the picture's own edge rule.
void boxRows(const BlurGrid& grid, const BlurGrid::Plane& in, BlurGrid::Plane& out, int r)
{
    const int w = grid.width;
    const float inverse = 1.0f / static_cast<float>(2 * r + 1);
    const auto rowSize = static_cast<std::size_t>(w) * 4;
    parallel(grid.height, slicesOf(rowSize), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint16_t* src = in.data() + static_cast<std::size_t>(y) * rowSize;
            std::uint16_t* dst = out.data() + static_cast<std::size_t>(y) * rowSize;
            const auto at = [&](int x) {
                return load(src + static_cast<std::size_t>(std::clamp(x, 0, w - 1)) * 4);
            };
            Lanes sum{0, 0, 0, 0};
            for (int k = -r; k <= r; ++k)
                sum += at(k);
            for (int x = 0; x < w; ++x) {
                store(dst + static_cast<std::size_t>(x) * 4, boxMean(sum, inverse));
                sum += at(x + r + 1) - at(x - r);
            }
        }
    });
}

// The same along columns, each slice a band of columns walked row by row (rows stay in cache).
void boxColumns(const BlurGrid& grid, const BlurGrid::Plane& in, BlurGrid::Plane& out, int r)
{
    const int w = grid.width;
    const int h = grid.height;
    const float inverse = 1.0f / static_cast<float>(2 * r + 1);
    parallel(w, slicesOf(static_cast<std::size_t>(h) * 4), [&](int begin, int end) {
        const auto band = static_cast<std::size_t>(end - begin);
        std::vector<Lanes> sums(band, Lanes{0, 0, 0, 0});
        const auto row = [&](const BlurGrid::Plane& plane, int y) {
            return plane.data() +
                   (static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * std::size_t(w) +
                    std::size_t(begin)) *
                       4;
        };
        for (int k = -r; k <= r; ++k) {
            const std::uint16_t* p = row(in, k);
            for (std::size_t i = 0; i < band; ++i)
                sums[i] += load(p + i * 4);
        }
        for (int y = 0; y < h; ++y) {
            std::uint16_t* q =
                out.data() +
                (static_cast<std::size_t>(y) * std::size_t(w) + std::size_t(begin)) * 4;
            const std::uint16_t* add = row(in, y + r + 1);
            const std::uint16_t* drop = row(in, y - r);
            for (std::size_t i = 0; i < band; ++i) {
                store(q + i * 4, boxMean(sums[i], inverse));
                sums[i] += load(add + i * 4) - load(drop + i * 4);
            }
        }
    });
}

// Where a pixel falls between the cells of a grid of `factor`: the cell left of (or above) its
// centre, counted from `origin`, and the next cell's weight in 1/256.
struct CellStep
{
    int cell = 0;
    std::uint32_t weight = 0;
};

CellStep cellOf(int pixel, int factor, int origin)
{
    // Cell centres lie at factor × (j + 1/2) − 1/2 in pixels.
    const int num = 2 * pixel + 1 - factor;
    const int den = 2 * factor;
    const int cell = floorDiv(num, den);
    const int rest = num - cell * den;
    return {cell - origin, static_cast<std::uint32_t>((rest * 256 + factor) / den)};
}

// The first and last cell (absolute) that the pixels [first, last] read.
std::pair<int, int> cellsRead(int first, int last, int factor)
{
    if (factor == 1)
        return {first, last};
    return {cellOf(first, factor, 0).cell, cellOf(last, factor, 0).cell + 1};
}

// `area` of the blurred picture from the grid's `plane`: the cells themselves at factor 1,
// else interpolated between the four nearest cell centres.
QImage partOf(const BlurGrid& grid, const BlurGrid::Plane& plane, const QRect& area)
{
    QImage part(area.size(), format);
    if (part.isNull())
        return part;
    const int k = grid.factor;
    const auto rowSize = static_cast<std::size_t>(grid.width) * 4;
    if (k == 1) {
        for (int y = 0; y < area.height(); ++y) {
            const std::uint16_t* src =
                plane.data() +
                static_cast<std::size_t>(area.top() + y - grid.origin.y()) * rowSize +
                static_cast<std::size_t>(area.left() - grid.origin.x()) * 4;
            std::uint8_t* dst = part.scanLine(y);
            const std::size_t count = static_cast<std::size_t>(area.width()) * 4;
            for (std::size_t i = 0; i < count; ++i)
                dst[i] = static_cast<std::uint8_t>(std::min((src[i] + 128) >> 8, 255));
        }
        return part;
    }
    std::vector<CellStep> across(static_cast<std::size_t>(area.width()));
    for (int i = 0; i < area.width(); ++i)
        across[std::size_t(i)] = cellOf(area.left() + i, k, grid.origin.x());
    const auto firstCell = static_cast<std::size_t>(across.front().cell);
    const std::size_t cells = static_cast<std::size_t>(across.back().cell) - firstCell + 2;
    std::uint8_t* bits = part.bits(); // rows go to several threads: no detaching there
    const auto stride = static_cast<std::size_t>(part.bytesPerLine());
    parallel(
        area.height(), slicesOf(static_cast<std::size_t>(area.width()) * 8),
        [&](int begin, int end) {
            // The two cell rows mixed for this pixel row, 16.8 fixed point.
            std::vector<std::uint32_t> mixed(cells * 4);
            for (int y = begin; y < end; ++y) {
                const CellStep down = cellOf(area.top() + y, k, grid.origin.y());
                const std::uint16_t* upper =
                    plane.data() + static_cast<std::size_t>(down.cell) * rowSize + firstCell * 4;
                const std::uint16_t* lower = upper + rowSize;
                const std::uint32_t wl = down.weight;
                const std::uint32_t wu = 256 - wl;
                for (std::size_t i = 0; i < cells * 4; ++i)
                    mixed[i] = upper[i] * wu + lower[i] * wl;
                std::uint8_t* dst = bits + static_cast<std::size_t>(y) * stride;
                for (std::size_t x = 0; x < across.size(); ++x) {
                    const std::uint32_t* left =
                        mixed.data() + (static_cast<std::size_t>(across[x].cell) - firstCell) * 4;
                    const std::uint32_t wr = across[x].weight;
                    const std::uint32_t wl2 = 256 - wr;
                    for (std::size_t c = 0; c < 4; ++c) {
                        // At most 65280 × 65536: fits, with the rounding half, in 32 bits.
                        const std::uint32_t v = left[c] * wl2 + left[c + 4] * wr;
                        dst[x * 4 + c] = static_cast<std::uint8_t>(
                            std::min<std::uint32_t>((v + (1u << 23)) >> 24, 255));
                    }
                }
            }
        });
    return part;
}

// Groups the areas (by index) whose reach, grown by `margin`, overlaps, so that pixels are
// blurred once.
std::vector<std::vector<std::size_t>> clusters(const std::vector<QRect>& areas, int margin)
{
    std::vector<std::vector<std::size_t>> groups;
    std::vector<QRect> reach;
    for (std::size_t index = 0; index < areas.size(); ++index) {
        if (areas[index].isEmpty())
            continue;
        std::vector<std::size_t> members{index};
        QRect grown = areas[index].adjusted(-margin, -margin, margin, margin);
        for (bool merged = true; merged;) {
            merged = false;
            for (std::size_t i = 0; i < groups.size(); ++i) {
                if (reach[i].intersects(grown)) {
                    members.insert(members.end(), groups[i].begin(), groups[i].end());
                    grown = grown.united(reach[i]);
                    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
                    reach.erase(reach.begin() + static_cast<std::ptrdiff_t>(i));
                    merged = true;
                    break;
                }
            }
        }
        groups.push_back(std::move(members));
        reach.push_back(grown);
    }
    return groups;
}

// The areas cut to the picture, in order; one that misses it becomes empty.
std::vector<QRect> cutAreas(const std::vector<QRect>& areas, const QRect& bounds)
{
    std::vector<QRect> cut;
    for (const QRect& area : areas) {
        const QRect inside = area.intersected(bounds);
        cut.push_back(inside.isEmpty() ? QRect() : inside);
    }
    return cut;
}

// `image` with each part laid into its area.
QImage withParts(const QImage& image, const std::vector<QRect>& areas,
                 const std::vector<QImage>& parts)
{
    QImage result = image.copy();
    if (result.isNull())
        return image;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (parts[i].isNull())
            continue;
        for (int y = 0; y < areas[i].height(); ++y)
            std::memcpy(result.scanLine(areas[i].top() + y) +
                            static_cast<std::size_t>(areas[i].left()) * 4,
                        parts[i].constScanLine(y), static_cast<std::size_t>(areas[i].width()) * 4);
    }
    return result;
}

} // namespace

std::vector<int> boxWidths(double sigma)
{
    // Three passes of widths wl (m of them) and wl + 2 have the variance of the Gaussian.
    constexpr int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const double m =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) /
        (-4.0 * lower - 4);
    const int firstCount = static_cast<int>(std::lround(m));
    std::vector<int> widths;
    for (int i = 0; i < passes; ++i)
        widths.push_back(i < firstCount ? lower : lower + 2);
    return widths;
}

int blurFactor(double sigma)
{
    // Six pixels of sigma per cell keep the grid's own three boxes a dozen cells wide, where
    // they still make a smooth bell; below that the blur runs on the pixels themselves.
    return std::clamp(static_cast<int>(sigma / 6), 1, 16);
}

std::vector<QImage> blurredParts(const QImage& source, double sigma,
                                 const std::vector<QRect>& areas, Edges edges)
{
    return blurredParts(source, sigma, areas, edges, blurFactor(sigma));
}

std::vector<QImage> blurredParts(const QImage& source, double sigma,
                                 const std::vector<QRect>& areas, Edges edges, int factor)
{
    const QImage image = prepared(source);
    const std::vector<QRect> inside = cutAreas(areas, image.rect());
    std::vector<QImage> parts(inside.size());
    if (image.isNull())
        return parts;
    if (!(sigma > 0.3)) {
        for (std::size_t i = 0; i < inside.size(); ++i)
            if (!inside[i].isEmpty())
                parts[i] = image.copy(inside[i]);
        return parts;
    }
    const int k = std::max(factor, 1);
    // Averaging blocks of k pixels and interpolating back between cell centres spread the
    // picture by a variance of (k² − 1) / 12 and (k² − 1) / 6; the grid's boxes add the rest.
    const double spread = (static_cast<double>(k) * k - 1) / 4;
    const double cellSigma = std::sqrt(std::max(sigma * sigma - spread, 0.09)) / k;
    std::vector<int> radii;
    int reach = 0;
    for (int width : boxWidths(cellSigma)) {
        radii.push_back((width - 1) / 2);
        reach += (width - 1) / 2;
    }
    for (const auto& group : clusters(inside, (reach + 2) * k)) {
        QRect bounds;
        for (std::size_t index : group)
            bounds = bounds.united(inside[index]);
        const auto [x0, x1] = cellsRead(bounds.left(), bounds.right(), k);
        const auto [y0, y1] = cellsRead(bounds.top(), bounds.bottom(), k);
        BlurGrid grid;
        grid.factor = k;
        grid.origin = QPoint(x0 - reach, y0 - reach);
        grid.width = x1 - x0 + 1 + 2 * reach;
        grid.height = y1 - y0 + 1 + 2 * reach;
        fillGrid(grid, image, edges);
        for (int r : radii) {
            boxRows(grid, grid.a, grid.b, r);
            std::swap(grid.a, grid.b);
        }
        for (int r : radii) {
            boxColumns(grid, grid.a, grid.b, r);
            std::swap(grid.a, grid.b);
        }
        for (std::size_t index : group)
            parts[index] = partOf(grid, grid.a, inside[index]);
    }
    return parts;
}

QImage blurred(const QImage& image, double sigma, const std::vector<QRect>& areas, Edges edges)
{
    const QImage source = prepared(image);
    return withParts(source, cutAreas(areas, source.rect()),
                     blurredParts(source, sigma, areas, edges));
}

QImage blurred(const QImage& image, double sigma, Edges edges)
{
    return blurred(image, sigma, {image.rect()}, edges);
}

std::vector<QImage> pixellatedParts(const QImage& source, double cell, QPointF origin,
                                    const std::vector<QRect>& areas)
{
    const QImage image = prepared(source);
    const std::vector<QRect> inside = cutAreas(areas, image.rect());
    std::vector<QImage> parts(inside.size());
    if (image.isNull())
        return parts;
    cell = std::max(cell, 1.0);
    // Pixel i belongs to the cell whose span holds its centre i + 0.5.
    const auto cellOf = [cell](double offset, int i) {
        return static_cast<int>(std::floor((i + 0.5 - offset) / cell));
    };
    const auto firstPixel = [cell](double offset, int k) {
        return static_cast<int>(std::ceil(offset + k * cell - 0.5));
    };
    for (std::size_t index = 0; index < inside.size(); ++index) {
        const QRect area = inside[index];
        if (area.isEmpty())
            continue;
        QImage part(area.size(), format);
        if (part.isNull())
            continue;
        const int row0 = cellOf(origin.y(), area.top());
        const int row1 = cellOf(origin.y(), area.bottom());
        const int col0 = cellOf(origin.x(), area.left());
        const int col1 = cellOf(origin.x(), area.right());
        std::uint8_t* bits = part.bits(); // rows go to several threads: no detaching there
        const auto stride = static_cast<std::size_t>(part.bytesPerLine());
        parallel(row1 - row0 + 1, 1, [&](int begin, int end) {
            for (int k = row0 + begin; k < row0 + end; ++k) {
                const int y0 = std::max(firstPixel(origin.y(), k), 0);
                const int y1 = std::min(firstPixel(origin.y(), k + 1), image.height());
                for (int j = col0; j <= col1; ++j) {
                    const int x0 = std::max(firstPixel(origin.x(), j), 0);
                    const int x1 = std::min(firstPixel(origin.x(), j + 1), image.width());
                    if (x1 <= x0 || y1 <= y0)
                        continue;
                    std::uint64_t sum[4] = {0, 0, 0, 0};
                    for (int y = y0; y < y1; ++y) {
                        const auto* p =
                            reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
                        for (int x = x0; x < x1; ++x)
                            for (int c = 0; c < 4; ++c)
                                sum[c] += (p[x] >> (8 * c)) & 0xff;
                    }
                    const std::uint64_t n =
                        static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
                    std::uint32_t mean = 0;
                    for (int c = 0; c < 4; ++c)
                        mean |= static_cast<std::uint32_t>((sum[c] + n / 2) / n) << (8 * c);
                    const int fy0 = std::max(y0, area.top());
                    const int fy1 = std::min(y1, area.bottom() + 1);
                    const int fx0 = std::max(x0, area.left());
                    const int fx1 = std::min(x1, area.right() + 1);
                    for (int y = fy0; y < fy1; ++y) {
                        auto* q = reinterpret_cast<std::uint32_t*>(
                            bits + static_cast<std::size_t>(y - area.top()) * stride);
                        std::fill(q + (fx0 - area.left()), q + (fx1 - area.left()), mean);
                    }
                }
            }
        });
        parts[index] = part;
    }
    return parts;
}

QImage pixellated(const QImage& image, double cell, QPointF origin, const std::vector<QRect>& areas)
{
    const QImage source = prepared(image);
    return withParts(source, cutAreas(areas, source.rect()),
                     pixellatedParts(source, cell, origin, areas));
}

} // namespace zevrin::ImageOps
