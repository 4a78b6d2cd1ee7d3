/*
 * Draws the video look in two parts: `marks` puts the pointer halo and click rings on a frame, and
 * `framed` sets the frame on a backdrop with padding, shadow and rounded corners. Ring pictures
 * and the unchanging parts of a framed picture (`Stage`) are kept in two process-wide caches, each
 * with its own lock, so the work per frame is mostly resampling and blending. The blending helpers
 * work on premultiplied 32-bit pixels with alpha in the top byte. The locks are held only for
 * lookups and inserts, so two threads missing the same entry may both draw it.
 */
#include "Export/LookArt.h"

#include "Platform/Graphics/ImageOps.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <list>
#include <map>
#include <utility>

namespace zevrin::LookArt {

namespace {

QColor colourOf(const VideoLook::Colour& c)
{
    return QColor::fromRgbF(static_cast<float>(c[0]), static_cast<float>(c[1]),
                            static_cast<float>(c[2]));
}

// Ring pictures by animation step and frame height. Nothing is ever removed, so it grows with the
// number of different heights drawn, up to one entry per step for each. A null image from `find`
// means not cached.
class RingCache
{
public:
    QImage find(std::pair<int, int> key) const ZEVRIN_EXCLUDES(lock_)
    {
        const MutexLock hold(lock_);
        const auto it = rings_.find(key);
        return it == rings_.end() ? QImage() : it->second;
    }
    void store(std::pair<int, int> key, const QImage& ring) ZEVRIN_EXCLUDES(lock_)
    {
        const MutexLock hold(lock_);
        // `emplace` leaves an existing entry alone, so when two threads drew the same ring the
        // first one stored stays.
        rings_.emplace(key, ring);
    }
    std::size_t size() const ZEVRIN_EXCLUDES(lock_)
    {
        const MutexLock hold(lock_);
        return rings_.size();
    }

private:
    mutable Mutex lock_;
    // (step, whole frame height) → ring.
    std::map<std::pair<int, int>, QImage> rings_ ZEVRIN_GUARDED_BY(lock_);
};

RingCache& rings()
{
    // Allocated once and never deleted, so a thread still drawing while the process exits does not
    // meet a destroyed cache.
    static RingCache* cache = new RingCache;
    return *cache;
}

// What `framed` draws the same for every frame of one look and size.
struct Stage
{
    QImage backdrop;    // with the shadow on it
    QRect content;      // where the video sits, in whole pixels
    QImage corners;     // the content's rounded mask; null for square corners
    int cornerSide = 0; // the squares at the content's corners the mask is not opaque in
};

// The values a stage is looked up by. Any further look setting that comes to affect `makeStage`
// must be added here and in `framed`, or a stage drawn for the old setting would be reused.
struct StageKey
{
    VideoLook::Background background = VideoLook::Background::none;
    double padding = 0;
    double corners = 0;
    bool shadow = false;
    int width = 0;
    int height = 0;
    friend bool operator==(const StageKey&, const StageKey&) = default;
};

class StageCache
{
public:
    // An export uses one look and size throughout; the preview changes them while the user
    // drags a slider, so only the last few are kept.
    static constexpr std::size_t capacity = 4;

    std::optional<Stage> find(const StageKey& key) ZEVRIN_EXCLUDES(lock_)
    {
        const MutexLock hold(lock_);
        for (auto it = stages_.begin(); it != stages_.end(); ++it) {
            if (it->first == key) {
                // Moves the entry to the front without copying it, which keeps the list ordered by
                // last use; `store` drops from the back.
                stages_.splice(stages_.begin(), stages_, it);
                return stages_.front().second;
            }
        }
        return std::nullopt;
    }
    // Does not search for the key first: two threads that missed together each add an entry, and
    // `find` returns the one nearer the front.
    void store(const StageKey& key, const Stage& stage) ZEVRIN_EXCLUDES(lock_)
    {
        const MutexLock hold(lock_);
        stages_.emplace_front(key, stage);
        if (stages_.size() > capacity)
            stages_.pop_back();
    }

private:
    Mutex lock_;
    std::list<std::pair<StageKey, Stage>> stages_ ZEVRIN_GUARDED_BY(lock_);
};

StageCache& stages()
{
    static StageCache* cache = new StageCache;
    return *cache;
}

Stage makeStage(const VideoLook& look, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    const Rect exact = look.contentRect(w, h);
    // The edges are rounded rather than the width, so edges at 10.4 and 110.6 become 10 and 111, a
    // width of 101. The minimum of 1 below keeps a tiny content from becoming empty.
    const int x0 = static_cast<int>(std::lround(exact.minX()));
    const int y0 = static_cast<int>(std::lround(exact.minY()));
    const int x1 = static_cast<int>(std::lround(exact.maxX()));
    const int y1 = static_cast<int>(std::lround(exact.maxY()));
    Stage stage;
    stage.content = QRect(x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1));
    const double radius = look.cornerRadius(exact.width(), exact.height());
    stage.backdrop = background(look.background, size);
    if (look.shadow) {
        // The shadow is nearly twice as strong on the dark backdrops, where the lighter one would
        // hardly show.
        const bool dark = look.background == VideoLook::Background::charcoal ||
                          look.background == VideoLook::Background::black;
        const QImage shade = ImageOps::shadow(size, QRectF(stage.content), radius,
                                              QColor::fromRgbF(0, 0, 0, dark ? 0.6f : 0.32f),
                                              QPointF(0, 0.008 * h), 0.018 * h);
        // Blended into the backdrop once here, so later frames get the shadow with the plain row
        // copies in `framed`.
        ImageOps::over(stage.backdrop, shade, QPoint(0, 0));
    }
    // A radius of half a pixel or less counts as square and leaves the mask null. Otherwise a
    // radius of 12.3 gives corner squares of 14 pixels, capped at half the shorter side rounded
    // up: 13 for a content 25 pixels high.
    if (radius > 0.5) {
        stage.corners = ImageOps::roundedRect(
            stage.content.size(), QRectF(QPointF(0, 0), stage.content.size()), radius, Qt::white);
        // One pixel more for the anti-aliased edge.
        stage.cornerSide =
            std::min(static_cast<int>(std::ceil(radius)) + 1,
                     (std::min(stage.content.width(), stage.content.height()) + 1) / 2);
    }
    return stage;
}

// x·a/255 for 8-bit x and a, rounded.
inline std::uint32_t lookTimes(std::uint32_t x, std::uint32_t a)
{
    // Divides by 255 with shifts alone: for 200 and 128, t is 25728, t >> 8 is 100, and (25728 +
    // 100) >> 8 gives 100, the rounded value of 100.39.
    const std::uint32_t t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

// A premultiplied pixel with every channel multiplied by a/255.
inline std::uint32_t lookFaded(std::uint32_t p, std::uint32_t a)
{
    if (a == 255)
        return p;
    return lookTimes(p >> 24, a) << 24 | lookTimes((p >> 16) & 0xff, a) << 16 |
           lookTimes((p >> 8) & 0xff, a) << 8 | lookTimes(p & 0xff, a);
}

// The content pixel `p` (already multiplied by the mask) laid over the backdrop's `under`.
inline std::uint32_t lookLaid(std::uint32_t p, std::uint32_t under)
{
    // Adds whole pixels in one go, which relies on premultiplied input: no channel of `p` exceeds
    // its alpha and the faded `under` is at most 255 - alpha, so no channel carries into the next.
    const std::uint32_t alpha = p >> 24;
    if (alpha == 255)
        return p;
    return alpha != 0 || p != 0 ? p + lookFaded(under, 255 - alpha) : under;
}

// Pixels [from, to) of the content already in `row` laid over the backdrop's `under`, each
// first multiplied by the alpha of `mask`'s pixel (none: opaque). Opaque pixels stay as they
// are, which is most of a video frame: four at a time are only looked at.
void lookLayRow(std::uint32_t* row, const std::uint32_t* under, const std::uint32_t* mask, int from,
                int to)
{
    if (mask) {
        // Only the mask's alpha is used. It fades the pixel first, so the backdrop shows through
        // where the rounded corner cuts the content away.
        for (int x = from; x < to; ++x)
            row[x] = lookLaid(lookFaded(row[x], mask[x] >> 24), under[x]);
        return;
    }
    int x = from;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; x + 4 <= to; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        // All 16 mask bits are set only when each of the four alphas is 255; the pixels are then
        // already final and are not written again.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(four, opaque), opaque)) == 0xffff)
            continue;
        for (int i = x; i < x + 4; ++i)
            row[i] = lookLaid(row[i], under[i]);
    }
#endif
    // Finishes the last pixels that do not fill a group of four, or the whole span when SSE2 is
    // not available.
    for (; x < to; ++x)
        row[x] = lookLaid(row[x], under[x]);
}

} // namespace

QImage ringImage(double progress, double height)
{
    // Progress is rounded down to a whole step so that nearby times share one picture. Progress 1
    // gives step `ringSteps` itself, where the ring has faded out completely.
    const int step = static_cast<int>(std::floor(std::clamp(progress, 0.0, 1.0) * ringSteps));
    const std::pair<int, int> key{step, static_cast<int>(height)};
    if (QImage cached = rings().find(key); !cached.isNull())
        return cached;
    const double p = static_cast<double>(step) / ringSteps;
    const double line = std::max(height * 0.0045, 2.0);
    // The ring grows fast at first and then slows. At height 1080 the radius is 12.96 at the
    // start, 37.26 at half progress and 45.36 at the end, while the opacity factor at half
    // progress is still 0.75.
    const double radius = ((1 - (1 - p) * (1 - p)) * 0.03 + 0.012) * height;
    const double fade = 1 - p * p;
    // Leaves two line widths outside the radius on every side, room for the wider dark stroke; the
    // half-progress ring at height 1080 gets a 94-pixel square.
    const int side = static_cast<int>(std::ceil((2 * line + radius) * 2));
    if (side <= 0)
        return QImage();
    QImage ring(side, side, ImageOps::format);
    if (ring.isNull())
        return ring;
    ring.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has ended before the ring is stored and
        // returned.
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const QPointF centre(side / 2.0, side / 2.0);
        // The dark circle is 2 pixels wider and drawn first, so a pixel of it shows on either side
        // of the white line and the ring stands out on light pictures too.
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, static_cast<float>(0.35 * fade)), line + 2));
        painter.drawEllipse(centre, radius, radius);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, static_cast<float>(0.95 * fade)), line));
        painter.drawEllipse(centre, radius, radius);
    }
    rings().store(key, ring);
    return ring;
}

std::size_t cachedRings()
{
    return rings().size();
}

QImage marks(QImage image, double t, const VideoLook& look, const RecEvents* events)
{
    if (!events || (!look.clickRings && !look.pointerHalo))
        return image;
    const double w = image.width();
    const double h = image.height();
    // Converted only when needed: a frame already in the working format, with no other reference
    // to it, is painted in place.
    if (image.format() != ImageOps::format)
        image = ImageOps::prepared(image);
    QImage& result = image;
    // The halo goes on before the rings, so a click ring lies on top of it. Positions are
    // fractions of the picture, scaled here by its width and height.
    if (look.pointerHalo) {
        if (const auto at = events->pointer(t, haloStaleSeconds)) {
            const double r = h * 0.04;
            ImageOps::drawRadialGradient(result, QPointF(w * at->x, h * at->y), 0.55 * r, r,
                                         QColor::fromRgbF(0, 0, 0, 0.16f),
                                         QColor::fromRgbF(0, 0, 0, 0));
        }
    }
    if (look.clickRings) {
        const auto shown = events->rings(t);
        if (!shown.empty()) {
            QPainter painter(&result);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            for (const RecEvents::Ring& ring : shown) {
                const QImage art = ringImage(ring.progress, h);
                if (art.isNull())
                    continue;
                // Ring pictures are square with the ring in the middle, so half their size is
                // taken off to centre them on the click.
                painter.drawImage(
                    QPointF(ring.x * w - art.width() / 2.0, ring.y * h - art.height() / 2.0), art);
            }
        }
    }
    return image;
}

// Two colours or more give a gradient from the top-left to the bottom-right corner using the first
// two, one gives a plain fill, and none gives black.
QImage background(VideoLook::Background backdrop, QSize size)
{
    const auto list = colors(backdrop);
    if (list.size() >= 2)
        return ImageOps::linearGradient(size, QPointF(0, 0), QPointF(size.width(), size.height()),
                                        colourOf(list[0]), colourOf(list[1]));
    QImage plain(size, ImageOps::format);
    if (!plain.isNull())
        plain.fill(list.empty() ? QColor(Qt::black) : colourOf(list[0]));
    return plain;
}

// The result has the size of `image`, with the video scaled down into the content area. `window`
// picks the part of the picture to show there, so a zoom and the look share a single resample;
// without it the whole picture is used.
QImage framed(const QImage& image, const VideoLook& look, ImageOps::Filter filter,
              const std::optional<QRectF>& window)
{
    if (!look.framed() || image.isNull())
        return image;
    const StageKey key{look.background, look.padding,  look.corners,
                       look.shadow,     image.width(), image.height()};
    std::optional<Stage> stage = stages().find(key);
    if (!stage) {
        stage = makeStage(look, image.size());
        stages().store(key, *stage);
    }
    // Rounding or the minimum size may put the content partly outside the frame; only the part
    // inside can be written.
    const QRect content = stage->content.intersected(stage->backdrop.rect());
    const QRectF source = window.value_or(QRectF(image.rect()));
    // The content and the backdrop rows copied below cover the frame between them, so nothing has
    // to be cleared first.
    QImage result = ImageOps::recycled(stage->backdrop.size());
    if (result.isNull() || content.isEmpty() || !(source.width() > 0) || !(source.height() > 0))
        return ImageOps::copied(stage->backdrop);
    const auto stride = static_cast<std::size_t>(result.bytesPerLine());
    const auto inResult = [&](int x, int y) {
        return result.bits() + std::size_t(y) * stride + std::size_t(x) * 4;
    };
    if (content == stage->content) {
        // The resampled picture goes straight into its place in the frame.
        QImage place(inResult(content.x(), content.y()), content.width(), content.height(),
                     result.bytesPerLine(), ImageOps::format);
        // `place` borrows the memory and row stride of `result`, so scaling into it fills the
        // content area of the frame without another copy.
        ImageOps::scaledWindowInto(image, source, place, filter);
    } else {
        // The full content is resampled even though part of it is cut off, which keeps the scale
        // the same. The loop then copies the visible part: with the content at x -1, column 1 of
        // `placed` lands in column 0 of the frame.
        const QImage placed = ImageOps::scaledWindow(image, source, stage->content.size(), filter);
        if (placed.isNull())
            return ImageOps::copied(stage->backdrop);
        for (int y = 0; y < content.height(); ++y)
            std::memcpy(inResult(content.x(), content.y() + y),
                        placed.constScanLine(content.y() - stage->content.y() + y) +
                            std::size_t(content.x() - stage->content.x()) * 4,
                        std::size_t(content.width()) * 4);
    }
    // One more pass over the frame: the backdrop is copied only around the content, the rounded
    // mask only matters in the corner squares, and the rest of the content is looked at.
    const int dx = content.x() - stage->content.x();
    // `dx` and `dy` say how far the visible part starts inside the full content; both are 0 unless
    // it was cut at the left or top.
    const int dy = content.y() - stage->content.y();
    const int w = content.width();
    // With square corners `side` is 0, so every content row takes the unmasked branch below and
    // the null mask is never read.
    const int side = stage->corners.isNull() ? 0 : stage->cornerSide;
    const int h = stage->content.height();
    const auto rowBytes = static_cast<std::size_t>(result.width()) * 4;
    for (int y = 0; y < result.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        const auto* under =
            reinterpret_cast<const std::uint32_t*>(stage->backdrop.constScanLine(y));
        // `QRect::bottom` is the last row inside the rectangle, hence the strict comparison.
        if (y < content.top() || y > content.bottom()) {
            std::memcpy(row, under, rowBytes);
            continue;
        }
        std::memcpy(row, under, static_cast<std::size_t>(content.x()) * 4);
        const int after = content.x() + w;
        std::memcpy(row + after, under + after,
                    static_cast<std::size_t>(result.width() - after) * 4);
        row += content.x();
        under += content.x();
        // The row counted from the top of the full content, which is how the mask is laid out.
        const int sy = y - content.y() + dy;
        // Rows between the corner squares need no mask, but are still blended in case the picture
        // has pixels that are not opaque.
        if (sy >= side && sy < h - side) {
            lookLayRow(row, under, nullptr, 0, w);
            continue;
        }
        // Shifted by `dx` so that one index serves the frame, the backdrop and the mask.
        const auto* mask =
            reinterpret_cast<const std::uint32_t*>(stage->corners.constScanLine(sy)) + dx;
        // A content 100 wide with corners of 14 is masked in 0 to 14 and 86 to 100. For one 25
        // wide with corners of 13, the right bound of 12 is raised to 13, so the middle span is
        // empty and no pixel is blended twice.
        const int left = std::clamp(side - dx, 0, w);
        const int right = std::clamp(stage->content.width() - side - dx, left, w);
        lookLayRow(row, under, mask, 0, left);
        lookLayRow(row, under, nullptr, left, right);
        lookLayRow(row, under, mask, right, w);
    }
    return result;
}

} // namespace zevrin::LookArt
