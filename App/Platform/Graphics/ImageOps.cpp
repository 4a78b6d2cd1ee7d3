#include "Platform/Graphics/ImageOps.h"

#include "Platform/Graphics/LanczosScale.h"
#include "Platform/Runtime/StoppableThread.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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

RowPool& rowPool()
{
    // Never destroyed: helpers may still be finishing a slice of a caller on another thread
    // while the process exits.
    static RowPool* pool =
        new RowPool(std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 4));
    return *pool;
}

// The frame as a padded working copy for the box passes: `area` grown by `margin` on every
// side, outside pixels taken from the nearest edge pixel or transparent. Channels are kept with
// eight more bits between the passes: rounding each pass to whole levels would lose a thin
// bright line's light under a wide blur.
struct BoxBuffer
{
    using Plane = std::vector<std::uint16_t>;
    int width = 0;
    int height = 0;
    Plane a;
    Plane b;
};

void fillBuffer(BoxBuffer& buffer, const QImage& image, QRect work, Edges edges)
{
    buffer.width = work.width();
    buffer.height = work.height();
    const std::size_t values =
        static_cast<std::size_t>(buffer.width) * static_cast<std::size_t>(buffer.height) * 4;
    buffer.a.assign(values, 0);
    buffer.b.assign(values, 0);
    const int w = image.width();
    const int h = image.height();
    parallel(buffer.height, 32, [&](int begin, int end) {
        for (int by = begin; by < end; ++by) {
            const int y = work.top() + by;
            if (edges == Edges::transparent && (y < 0 || y >= h))
                continue;
            const std::uint8_t* source = image.constScanLine(std::clamp(y, 0, h - 1));
            std::uint16_t* out =
                buffer.a.data() + static_cast<std::size_t>(by) * std::size_t(buffer.width) * 4;
            for (int bx = 0; bx < buffer.width; ++bx) {
                const int x = work.left() + bx;
                if (edges == Edges::transparent && (x < 0 || x >= w))
                    continue;
                const std::uint8_t* p =
                    source + static_cast<std::size_t>(std::clamp(x, 0, w - 1)) * 4;
                for (std::size_t c = 0; c < 4; ++c)
                    out[std::size_t(bx) * 4 + c] = static_cast<std::uint16_t>(p[c] << 8);
            }
        }
    });
}

// Sum × scale >> 24 divides by the box width with rounding.
std::uint64_t divisor(int r)
{
    const std::uint64_t n = static_cast<std::uint64_t>(2 * r + 1);
    return ((std::uint64_t{1} << 24) + n / 2) / n;
}

std::uint16_t divided(std::uint32_t sum, std::uint64_t scale)
{
    return static_cast<std::uint16_t>((sum * scale + (std::uint64_t{1} << 23)) >> 24);
}

// One box pass of radius `r` along rows (from `in` into `out`); samples beyond the buffer
// repeat its edge, which the margin makes the picture's own edge rule.
void boxRows(const BoxBuffer& buffer, const BoxBuffer::Plane& in, BoxBuffer::Plane& out, int r)
{
    const int w = buffer.width;
    const std::uint64_t scale = divisor(r);
    parallel(buffer.height, 16, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint16_t* src = in.data() + static_cast<std::size_t>(y) * std::size_t(w) * 4;
            std::uint16_t* dst = out.data() + static_cast<std::size_t>(y) * std::size_t(w) * 4;
            const auto at = [&](int x) {
                return src + static_cast<std::size_t>(std::clamp(x, 0, w - 1)) * 4;
            };
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int k = -r; k <= r; ++k) {
                const std::uint16_t* p = at(k);
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c];
            }
            for (int x = 0; x < w; ++x) {
                std::uint16_t* q = dst + static_cast<std::size_t>(x) * 4;
                for (int c = 0; c < 4; ++c)
                    q[c] = divided(sum[c], scale);
                const std::uint16_t* add = at(x + r + 1);
                const std::uint16_t* drop = at(x - r);
                for (int c = 0; c < 4; ++c)
                    sum[c] = sum[c] + add[c] - drop[c];
            }
        }
    });
}

// The same along columns, each slice a band of columns walked row by row (rows stay in cache).
void boxColumns(const BoxBuffer& buffer, const BoxBuffer::Plane& in, BoxBuffer::Plane& out, int r)
{
    const int w = buffer.width;
    const int h = buffer.height;
    const std::uint64_t scale = divisor(r);
    parallel(w, 64, [&](int begin, int end) {
        const std::size_t band = static_cast<std::size_t>(end - begin) * 4;
        std::vector<std::uint32_t> sums(band, 0);
        const auto row = [&](const BoxBuffer::Plane& plane, int y) {
            return plane.data() +
                   (static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * std::size_t(w) +
                    std::size_t(begin)) *
                       4;
        };
        for (int k = -r; k <= r; ++k) {
            const std::uint16_t* p = row(in, k);
            for (std::size_t i = 0; i < band; ++i)
                sums[i] += p[i];
        }
        for (int y = 0; y < h; ++y) {
            std::uint16_t* q =
                out.data() +
                (static_cast<std::size_t>(y) * std::size_t(w) + std::size_t(begin)) * 4;
            for (std::size_t i = 0; i < band; ++i)
                q[i] = divided(sums[i], scale);
            const std::uint16_t* add = row(in, y + r + 1);
            const std::uint16_t* drop = row(in, y - r);
            for (std::size_t i = 0; i < band; ++i)
                sums[i] = sums[i] + add[i] - drop[i];
        }
    });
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

QImage partOf(const BoxBuffer& from, const BoxBuffer::Plane& plane, QPoint origin,
              const QRect& area)
{
    QImage part(area.size(), format);
    if (part.isNull())
        return part;
    for (int y = 0; y < area.height(); ++y) {
        const std::uint16_t* src =
            plane.data() +
            (static_cast<std::size_t>(area.top() + y - origin.y()) * std::size_t(from.width) +
             static_cast<std::size_t>(area.left() - origin.x())) *
                4;
        std::uint8_t* dst = part.scanLine(y);
        const std::size_t count = static_cast<std::size_t>(area.width()) * 4;
        for (std::size_t i = 0; i < count; ++i)
            dst[i] = static_cast<std::uint8_t>(std::min((src[i] + 128) >> 8, 255));
    }
    return part;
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

std::vector<QImage> blurredParts(const QImage& source, double sigma,
                                 const std::vector<QRect>& areas, Edges edges)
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
    std::vector<int> radii;
    int margin = 0;
    for (int width : boxWidths(sigma)) {
        radii.push_back((width - 1) / 2);
        margin += (width - 1) / 2;
    }
    for (const auto& group : clusters(inside, margin)) {
        QRect bounds;
        for (std::size_t index : group)
            bounds = bounds.united(inside[index]);
        const QRect work = bounds.adjusted(-margin, -margin, margin, margin);
        BoxBuffer buffer;
        fillBuffer(buffer, image, work, edges);
        for (int r : radii) {
            boxRows(buffer, buffer.a, buffer.b, r);
            std::swap(buffer.a, buffer.b);
        }
        for (int r : radii) {
            boxColumns(buffer, buffer.a, buffer.b, r);
            std::swap(buffer.a, buffer.b);
        }
        for (std::size_t index : group)
            parts[index] = partOf(buffer, buffer.a, work.topLeft(), inside[index]);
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
    const QImage image = prepared(source);
    if (filter == Filter::bilinear)
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage result = lanczosScaled(image, size);
    return result.isNull() ? source : result;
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
    QImage kept(image.size(), format);
    if (kept.isNull())
        return;
    kept.fill(Qt::transparent);
    QPainter painter(&kept);
    painter.drawImage(at, maskImage);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.drawImage(0, 0, prepared(image));
    painter.end();
    image = kept;
}

} // namespace zevrin::ImageOps
