/*
 * Draws shapes and gradients with QPainter and combines pictures. Shapes and the linear gradient
 * come back as new pictures of the canvas size, null if that picture can't be made, and a shadow
 * is such a shape blurred. The radial gradient, the overlays and the mask change the picture
 * passed in; masking works on the pixels directly, its rows split over slices.
 */
#include "Platform/Graphics/ImageOps.h"
#include "Platform/Graphics/ImageOpsRows.h"

#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zevrin::ImageOps {

QImage roundedRect(QSize canvas, const QRectF& rect, double radius, const QColor& colour)
{
    QImage image(canvas, format);
    if (image.isNull())
        return image;
    // A new QImage holds uninitialised memory, and the antialiased edges blend with what lies
    // beneath.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // At most half the shorter side, so opposite corners never overlap: a 40 × 20 rect with radius
    // 15 gets 10.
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
    // Source mode replaces the pixels instead of blending, so the uninitialised canvas needs no
    // clearing even when the colours are translucent.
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
    // The inner colour stays flat up to here: radii 30 and 120 put the stop at 0.25.
    gradient.setColorAt(stop, inner);
    gradient.setColorAt(1, outer);
    QPainter painter(&image);
    // The square around the circle; its corners lie past the last stop and take the outer colour.
    painter.fillRect(QRectF(centre.x() - outerRadius, centre.y() - outerRadius, 2 * outerRadius,
                            2 * outerRadius),
                     gradient);
}

QImage shadow(QSize canvas, const QRectF& rect, double radius, const QColor& colour, QPointF offset,
              double sigma)
{
    // The offset moves the shape before the blur, so what leaves the canvas is already cut off and
    // adds nothing to the blur.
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
    // Without overlap this is QRect(), top 0 and bottom -1, so the loop below clears every row.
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
            // Points at the mask pixel over inside.left(): with at.x() = -10 the row starts at
            // mask column 10.
            const auto* kept =
                reinterpret_cast<const std::uint32_t*>(shape.constScanLine(y - at.y())) +
                (inside.left() - at.x());
            for (int x = inside.left(); x <= inside.right(); ++x, ++kept) {
                const std::uint32_t a = *kept >> 24;
                if (a == 255)
                    continue;
                std::uint32_t p = 0;
                // Alpha is scaled along with the colours, which keeps the pixel premultiplied. For
                // 200 and a = 128, t is 25728 and the result 100.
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
