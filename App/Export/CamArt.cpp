#include "Export/CamArt.h"

#include "Platform/Runtime/ThreadAnnotations.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace zevrin::CamArt {

namespace {

// Fixed in points: the white ring, the shadow's drop and blur, and how far the shadow may reach.
constexpr double kBorderPoints = 3;
constexpr double kShadowDropPoints = 3;
constexpr double kShadowSigmaPoints = 6;
constexpr double kShadowMarginPoints = 30;
constexpr float kShadowAlpha = 0.28f;
// A bubble keeps its size for many frames; a few sizes cover a resize in progress and a second
// caller (the export) without letting the cache grow.
constexpr std::size_t kCachedSizes = 6;

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    const double limit = std::min(rect.width(), rect.height()) * 0.5;
    const double r = std::clamp(radius, 0.0, std::max(0.0, limit));
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

// Blurs the alpha of a premultiplied black picture with a Gaussian of `sigma` pixels, one
// direction after the other.
QImage blurredShadow(const QImage& shape, double sigma)
{
    const int width = shape.width();
    const int height = shape.height();
    std::vector<float> alpha(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(qAlpha(row[x]));
    }
    if (sigma > 0.1) {
        const int reach = int(std::ceil(sigma * 3));
        std::vector<float> kernel(std::size_t(2 * reach + 1));
        float sum = 0;
        for (int i = -reach; i <= reach; ++i) {
            const auto weight = float(std::exp(-double(i * i) / (2 * sigma * sigma)));
            kernel[std::size_t(i + reach)] = weight;
            sum += weight;
        }
        for (float& weight : kernel)
            weight /= sum;
        std::vector<float> pass(alpha.size());
        auto run = [&](const std::vector<float>& from, std::vector<float>& to, int count, int lines,
                       std::size_t step, std::size_t lineStep) {
            for (int line = 0; line < lines; ++line) {
                const std::size_t base = std::size_t(line) * lineStep;
                for (int i = 0; i < count; ++i) {
                    float total = 0;
                    const int from0 = std::max(0, i - reach);
                    const int to0 = std::min(count - 1, i + reach);
                    for (int j = from0; j <= to0; ++j)
                        total +=
                            from[base + std::size_t(j) * step] * kernel[std::size_t(j - i + reach)];
                    to[base + std::size_t(i) * step] = total;
                }
            }
        };
        run(alpha, pass, width, height, 1, std::size_t(width));
        run(pass, alpha, height, width, std::size_t(width), 1);
    }
    QImage blurred(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(blurred.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float value = alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            row[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(value)), 0, 255));
        }
    }
    return blurred;
}

struct ArtKey
{
    int width = 0;
    int height = 0;
    double radius = 0;
    double unit = 0;
    friend bool operator==(const ArtKey&, const ArtKey&) = default;
};

// What depends only on the bubble's size, corners and scale.
struct ArtPieces
{
    QImage mask;   // the picture's rounded shape, white, at the bubble's size
    QImage shadow; // the blurred shadow, covering the bubble grown by the shadow's margin
    int shadowMargin = 0;
};

ArtPieces makePieces(const ArtKey& key)
{
    ArtPieces pieces;
    const double border = kBorderPoints * key.unit;
    pieces.mask = QImage(key.width, key.height, QImage::Format_ARGB32_Premultiplied);
    pieces.mask.fill(Qt::transparent);
    {
        QPainter painter(&pieces.mask);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF inner =
            QRectF(0, 0, key.width, key.height).adjusted(border, border, -border, -border);
        if (inner.width() > 0 && inner.height() > 0)
            painter.fillPath(roundedPath(inner, std::max(key.radius - border, 0.0)), Qt::white);
    }

    pieces.shadowMargin = int(std::ceil(kShadowMarginPoints * key.unit));
    const int margin = pieces.shadowMargin;
    QImage shape(key.width + 2 * margin, key.height + 2 * margin,
                 QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF dropped(margin, margin + kShadowDropPoints * key.unit, key.width, key.height);
        painter.fillPath(roundedPath(dropped, key.radius), QColor::fromRgbF(0, 0, 0, kShadowAlpha));
    }
    pieces.shadow = blurredShadow(shape, kShadowSigmaPoints * key.unit);
    return pieces;
}

// Pieces per size, shared by every thread that draws bubbles. The lock guards the list only;
// pieces are made outside it, and the images handed out are shared copies nobody changes.
class ArtCache
{
public:
    ArtPieces pieces(const ArtKey& key) ZEVRIN_EXCLUDES(mutex_)
    {
        {
            MutexLock lock(mutex_);
            for (const auto& [cachedKey, cached] : entries_)
                if (cachedKey == key)
                    return cached;
        }
        ArtPieces made = makePieces(key);
        MutexLock lock(mutex_);
        entries_.emplace_front(key, made);
        if (entries_.size() > kCachedSizes)
            entries_.pop_back();
        return made;
    }

private:
    Mutex mutex_;
    std::deque<std::pair<ArtKey, ArtPieces>> entries_ ZEVRIN_GUARDED_BY(mutex_);
};

ArtCache& artCache()
{
    static ArtCache cache;
    return cache;
}

} // namespace

QImage roundRect(const Rect& rect, double radius, QColor colour)
{
    // Whole pixels covering the rectangle; the image's offset is its place in frame pixels.
    const Rect r = rect.standardized();
    if (r.isEmpty() || !std::isfinite(r.minX()) || !std::isfinite(r.maxY()))
        return {};
    const int left = int(std::floor(r.minX()));
    const int top = int(std::floor(r.minY()));
    const int right = int(std::ceil(r.maxX()));
    const int bottom = int(std::ceil(r.maxY()));
    QImage image(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setOffset(QPoint(left, top));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedPath(QRectF(r.minX() - left, r.minY() - top, r.width(), r.height()),
                                 std::isfinite(radius) ? radius : 0.0),
                     colour);
    return image;
}

void bubble(const QImage& camera, QImage& frame, const Rect& rect, double radius, double unit)
{
    const Rect r = rect.standardized();
    if (!(r.width() > 4) || !(r.height() > 4) || camera.isNull() || camera.width() <= 0 ||
        camera.height() <= 0 || frame.isNull())
        return;
    if (!std::isfinite(r.minX()) || !std::isfinite(r.minY()) || !std::isfinite(r.width()) ||
        !std::isfinite(r.height()) || !std::isfinite(radius) || !std::isfinite(unit) || unit < 0)
        return;
    // Whole pixels, so the cached pieces fit every bubble of the same size.
    const int left = int(std::lround(r.minX()));
    const int top = int(std::lround(r.minY()));
    const int width = int(std::lround(r.maxX())) - left;
    const int height = int(std::lround(r.maxY())) - top;
    const ArtPieces pieces = artCache().pieces({width, height, radius, unit});

    // The picture: the camera covering the bubble, centred, the overflow cut by the mask.
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double scale =
            std::max(double(width) / camera.width(), double(height) / camera.height());
        const double scaledWidth = camera.width() * scale;
        const double scaledHeight = camera.height() * scale;
        painter.drawImage(QRectF((width - scaledWidth) * 0.5, (height - scaledHeight) * 0.5,
                                 scaledWidth, scaledHeight),
                          camera);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, pieces.mask);
    }

    QPainter painter(&frame);
    painter.drawImage(left - pieces.shadowMargin, top - pieces.shadowMargin, pieces.shadow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedPath(QRectF(left, top, width, height), radius), Qt::white);
    painter.drawImage(left, top, picture);
}

} // namespace zevrin::CamArt
