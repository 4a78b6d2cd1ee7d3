#include "Export/LookArt.h"

#include "Platform/Graphics/ImageOps.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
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
    static RingCache* cache = new RingCache;
    return *cache;
}

// What `framed` draws the same for every frame of one look and size.
struct Stage
{
    QImage backdrop; // with the shadow on it
    QRect content;   // where the video sits, in whole pixels
    QImage corners;  // the content's rounded mask; null for square corners
};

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
                stages_.splice(stages_.begin(), stages_, it);
                return stages_.front().second;
            }
        }
        return std::nullopt;
    }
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
    const int x0 = static_cast<int>(std::lround(exact.minX()));
    const int y0 = static_cast<int>(std::lround(exact.minY()));
    const int x1 = static_cast<int>(std::lround(exact.maxX()));
    const int y1 = static_cast<int>(std::lround(exact.maxY()));
    Stage stage;
    stage.content = QRect(x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1));
    const double radius = look.cornerRadius(exact.width(), exact.height());
    stage.backdrop = background(look.background, size);
    if (look.shadow) {
        const bool dark = look.background == VideoLook::Background::charcoal ||
                          look.background == VideoLook::Background::black;
        const QImage shade = ImageOps::shadow(size, QRectF(stage.content), radius,
                                              QColor::fromRgbF(0, 0, 0, dark ? 0.6f : 0.32f),
                                              QPointF(0, 0.008 * h), 0.018 * h);
        ImageOps::over(stage.backdrop, shade, QPoint(0, 0));
    }
    if (radius > 0.5)
        stage.corners = ImageOps::roundedRect(
            stage.content.size(), QRectF(QPointF(0, 0), stage.content.size()), radius, Qt::white);
    return stage;
}

} // namespace

QImage ringImage(double progress, double height)
{
    const int step = static_cast<int>(std::floor(std::clamp(progress, 0.0, 1.0) * ringSteps));
    const std::pair<int, int> key{step, static_cast<int>(height)};
    if (QImage cached = rings().find(key); !cached.isNull())
        return cached;
    const double p = static_cast<double>(step) / ringSteps;
    const double line = std::max(height * 0.0045, 2.0);
    const double radius = ((1 - (1 - p) * (1 - p)) * 0.03 + 0.012) * height;
    const double fade = 1 - p * p;
    const int side = static_cast<int>(std::ceil((2 * line + radius) * 2));
    if (side <= 0)
        return QImage();
    QImage ring(side, side, ImageOps::format);
    if (ring.isNull())
        return ring;
    ring.fill(Qt::transparent);
    {
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const QPointF centre(side / 2.0, side / 2.0);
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

QImage marks(const QImage& image, double t, const VideoLook& look, const RecEvents* events)
{
    if (!events || (!look.clickRings && !look.pointerHalo))
        return image;
    const double w = image.width();
    const double h = image.height();
    QImage result = ImageOps::prepared(image);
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
                painter.drawImage(
                    QPointF(ring.x * w - art.width() / 2.0, ring.y * h - art.height() / 2.0), art);
            }
        }
    }
    return result;
}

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

QImage framed(const QImage& image, const VideoLook& look, ImageOps::Filter filter)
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
    QImage result = stage->backdrop.copy();
    QImage placed = ImageOps::scaled(image, stage->content.size(), filter);
    if (!stage->corners.isNull())
        ImageOps::mask(placed, stage->corners, QPoint(0, 0));
    ImageOps::over(result, placed, stage->content.topLeft());
    return result;
}

} // namespace zevrin::LookArt
