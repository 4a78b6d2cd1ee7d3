#include "Platform/Graphics/ImageOps.h"

#include "Platform/Graphics/LanczosScale.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <QPainter>
#include <QPainterPath>

#include <sched.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zevrin::ImageOps {

namespace {

struct SliceRun
{
    int slices = 0;
    int count = 0;
    const std::function<void(int, int)>* work = nullptr;
    std::atomic<int> next{0};
    std::mutex lock;
    std::condition_variable allDone;
    int done = 0;

    bool exhausted() const { return next.load() >= slices; }

    // Takes slices until none is left.
    void drain()
    {
        for (;;) {
            const int slice = next.fetch_add(1);
            if (slice >= slices)
                return;
            const long long begin = static_cast<long long>(count) * slice / slices;
            const long long end = static_cast<long long>(count) * (slice + 1) / slices;
            (*work)(static_cast<int>(begin), static_cast<int>(end));
            const std::lock_guard<std::mutex> hold(lock);
            if (++done == slices)
                allDone.notify_all();
        }
    }
};

// The helpers that take slices beside each caller: at most four threads, fewer on a small
// machine, so that several workers compositing frames at once do not starve the encoder. They
// live as long as the process. Posted runs wait in `jobs_` until a helper finds every slice
// taken; a helper that finds a run exhausted drops it.
class RowPool
{
public:
    explicit RowPool(int helpers)
    {
        for (int i = 0; i < helpers; ++i)
            threads_.push_back(std::make_unique<StoppableThread>(
                "zevrin-rows", [this](StoppableThread::Control& control) { serve(control); }));
    }
    ~RowPool()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        threads_.clear();
    }
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    int helpers() const { return static_cast<int>(threads_.size()); }

    void post(std::shared_ptr<SliceRun> run)
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            jobs_.push_back(std::move(run));
        }
        wake_.notify_all();
    }

private:
    void serve(StoppableThread::Control& control)
    {
        for (;;) {
            std::shared_ptr<SliceRun> run;
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold,
                           [&] { return stopping_ || control.stopRequested() || !jobs_.empty(); });
                if (stopping_ || control.stopRequested())
                    return;
                run = jobs_.front();
                if (run->exhausted()) {
                    jobs_.pop_front();
                    continue;
                }
            }
            run->drain();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<SliceRun>> jobs_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<StoppableThread>> threads_;
};

// The cores this process may run on: a process held to one core gains nothing from helpers,
// only the cost of handing slices over.
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

RowPool& rowPool()
{
    // Never destroyed: helpers may still be finishing a slice of a caller on another thread
    // while the process exits.
    static RowPool* pool = new RowPool(std::clamp(usableCores() - 1, 0, 4));
    return *pool;
}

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

// Rows or columns per slice so that a slice is worth handing to another thread (about 128k
// values); smaller jobs stay on the calling thread.
int slicesOf(std::size_t valuesPerLine)
{
    return static_cast<int>(
        std::max<std::size_t>(1, (std::size_t{1} << 17) / std::max<std::size_t>(valuesPerLine, 1)));
}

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

QImage prepared(const QImage& image)
{
    return image.format() == format ? image : image.convertToFormat(format);
}

namespace {

// Frame-sized memory handed back when the last picture on it goes, for the next frame: fresh
// memory costs a page fault every 4 KiB on first touch, more than copying a frame into it.
class FramePool
{
public:
    // Enough for the few frames a chain holds at once on a few threads.
    static constexpr std::size_t kept = 8;

    void* take(std::size_t bytes) ZEVRIN_EXCLUDES(lock_)
    {
        {
            const MutexLock hold(lock_);
            // The newest first: its memory is the likeliest still in the cache.
            for (auto it = free_.rbegin(); it != free_.rend(); ++it)
                if (it->second == bytes) {
                    void* data = it->first;
                    free_.erase(std::next(it).base());
                    return data;
                }
        }
        return std::aligned_alloc(64, (bytes + 63) / 64 * 64);
    }
    // The memory handed back last is kept, the oldest let go when the pool is full: the size
    // in use now is the one the next frame asks for, not whatever an earlier task left behind.
    void give(void* data, std::size_t bytes) ZEVRIN_EXCLUDES(lock_)
    {
        void* oldest = nullptr;
        {
            const MutexLock hold(lock_);
            if (free_.size() >= kept) {
                oldest = free_.front().first;
                free_.erase(free_.begin());
            }
            free_.emplace_back(data, bytes);
        }
        std::free(oldest);
    }

private:
    Mutex lock_;
    std::vector<std::pair<void*, std::size_t>> free_ ZEVRIN_GUARDED_BY(lock_);
};

FramePool& framePool()
{
    static FramePool* pool = new FramePool;
    return *pool;
}

struct PooledFrame
{
    void* data;
    std::size_t bytes;
};

void returnPooledFrame(void* info)
{
    auto* frame = static_cast<PooledFrame*>(info);
    framePool().give(frame->data, frame->bytes);
    delete frame;
}

} // namespace

QImage recycled(QSize size)
{
    if (size.isEmpty())
        return QImage();
    const qsizetype line = qsizetype(size.width()) * 4;
    const std::size_t bytes = std::size_t(line) * std::size_t(size.height());
    void* data = framePool().take(bytes);
    if (!data)
        return QImage(size, format);
    return QImage(static_cast<uchar*>(data), size.width(), size.height(), line, format,
                  returnPooledFrame, new PooledFrame{data, bytes});
}

QImage copied(const QImage& image)
{
    const QImage source = prepared(image);
    QImage out = recycled(source.size());
    if (out.isNull() || source.isNull())
        return source.copy();
    const auto width = std::size_t(source.width()) * 4;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(out.scanLine(y), source.constScanLine(y), width);
    return out;
}

void parallel(int count, int minimum, const std::function<void(int, int)>& rows)
{
    if (count <= 0)
        return;
    RowPool& pool = rowPool();
    const int slices = std::clamp(count / std::max(minimum, 1), 1, pool.helpers() + 1);
    if (slices == 1) {
        rows(0, count);
        return;
    }
    auto run = std::make_shared<SliceRun>();
    run->slices = slices;
    run->count = count;
    run->work = &rows;
    // A helper that comes to the run after every slice is taken does nothing and never touches
    // `rows`, which is gone by then; one that took a slice is waited for below.
    pool.post(run);
    run->drain();
    std::unique_lock<std::mutex> hold(run->lock);
    run->allDone.wait(hold, [&] { return run->done == run->slices; });
}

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

QImage cropped(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return QImage();
    return prepared(image).copy(inside);
}

QImage scaled(const QImage& source, QSize size, Filter filter)
{
    if (!size.isValid() || size.isEmpty() || source.isNull() || source.size() == size)
        return source;
    QImage result = scaledWindow(source, QRectF(source.rect()), size, filter);
    return result.isNull() ? source : result;
}

namespace {

// A frame without alpha has the bytes of an opaque premultiplied one: read it as that rather
// than converting a whole decoded frame first.
QImage resampleSource(const QImage& source)
{
    return source.format() == QImage::Format_RGB32
               ? QImage(source.constBits(), source.width(), source.height(), source.bytesPerLine(),
                        format)
               : prepared(source);
}

} // namespace

QImage scaledWindow(const QImage& source, const QRectF& window, QSize size, Filter filter)
{
    if (!size.isValid() || size.isEmpty() || source.isNull() || !(window.width() > 0) ||
        !(window.height() > 0))
        return QImage();
    if (filter == Filter::lanczos)
        return windowScaled(resampleSource(source), window, size, ResampleKernel::lanczos);
    // The preview's frames go into pooled memory that is theirs alone, so that the chain's next
    // step draws on them without a copy.
    QImage out = recycled(size);
    if (!out.isNull())
        windowScaledInto(resampleSource(source), window, out, ResampleKernel::area);
    return out;
}

void scaledWindowInto(const QImage& source, const QRectF& window, QImage& out, Filter filter)
{
    if (out.isNull() || out.format() != format || source.isNull() || !(window.width() > 0) ||
        !(window.height() > 0))
        return;
    windowScaledInto(resampleSource(source), window, out,
                     filter == Filter::bilinear ? ResampleKernel::area : ResampleKernel::lanczos);
}

QImage roundedRect(QSize canvas, const QRectF& rect, double radius, const QColor& colour)
{
    QImage image(canvas, format);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r > 0)
        painter.drawRoundedRect(rect, r, r);
    else
        painter.drawRect(rect);
    return image;
}

QImage linearGradient(QSize canvas, QPointF start, QPointF end, const QColor& from,
                      const QColor& to)
{
    QImage image(canvas, format);
    if (image.isNull())
        return image;
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    gradient.setSpread(QGradient::PadSpread);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(image.rect(), gradient);
    return image;
}

void drawRadialGradient(QImage& image, QPointF centre, double innerRadius, double outerRadius,
                        const QColor& inner, const QColor& outer)
{
    if (!(outerRadius > 0))
        return;
    QRadialGradient gradient(centre, outerRadius);
    const double stop = std::clamp(innerRadius / outerRadius, 0.0, 1.0);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(stop, inner);
    gradient.setColorAt(1, outer);
    QPainter painter(&image);
    painter.fillRect(QRectF(centre.x() - outerRadius, centre.y() - outerRadius, 2 * outerRadius,
                            2 * outerRadius),
                     gradient);
}

QImage shadow(QSize canvas, const QRectF& rect, double radius, const QColor& colour, QPointF offset,
              double sigma)
{
    const QImage shape = roundedRect(canvas, rect.translated(offset), radius, colour);
    return blurred(shape, sigma, Edges::transparent);
}

void over(QImage& image, const QImage& top, QPoint at)
{
    QPainter painter(&image);
    painter.drawImage(at, top);
}

void over(QImage& image, const QImage& top, const QRectF& target)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, top);
}

void mask(QImage& image, const QImage& maskImage, QPoint at)
{
    image = prepared(image);
    if (image.isNull())
        return;
    // In place: a frame's worth of new pixels each time costs more than the multiplying.
    const QImage shape = prepared(maskImage);
    const QRect inside = QRect(at, shape.size()).intersected(image.rect());
    const int w = image.width();
    std::uint8_t* bits = image.bits(); // detaches here, once, not on the row threads
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    parallel(image.height(), slicesOf(static_cast<std::size_t>(w) * 4), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(y) * stride);
            if (y < inside.top() || y > inside.bottom()) {
                std::fill(row, row + w, 0u);
                continue;
            }
            std::fill(row, row + inside.left(), 0u);
            std::fill(row + inside.right() + 1, row + w, 0u);
            const auto* kept =
                reinterpret_cast<const std::uint32_t*>(shape.constScanLine(y - at.y())) +
                (inside.left() - at.x());
            for (int x = inside.left(); x <= inside.right(); ++x, ++kept) {
                const std::uint32_t a = *kept >> 24;
                if (a == 255)
                    continue;
                std::uint32_t p = 0;
                for (int c = 0; c < 32; c += 8) {
                    // Channel × a / 255, rounded.
                    const std::uint32_t t = ((row[x] >> c) & 0xff) * a + 128;
                    p |= ((t + (t >> 8)) >> 8) << c;
                }
                row[x] = p;
            }
        }
    });
}

} // namespace zevrin::ImageOps
