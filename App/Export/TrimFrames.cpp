#include "Export/TrimFrames.h"

#include "Platform/Graphics/ImageOps.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace zevrin::TrimFrames {

double blurSigma(int width)
{
    return std::max(width * 0.02, 12.0);
}

double pixelCell(int width)
{
    return std::max(width / 48.0, 12.0);
}

QImage scaled(const QImage& image, std::optional<QSize> size)
{
    if (!size || image.width() <= 0 || image.height() <= 0)
        return image;
    return ImageOps::scaled(image, *size);
}

QImage cover(const QImage& image, BlurSegment::Style style, const std::vector<QRect>& areas)
{
    switch (style) {
    case BlurSegment::Style::pixelate:
        return ImageOps::pixellated(image, pixelCell(image.width()), QPointF(0, image.height()),
                                    areas);
    case BlurSegment::Style::blur:
        break;
    }
    return ImageOps::blurred(image, blurSigma(image.width()), areas, ImageOps::Edges::clamp);
}

QRect boxPixels(const BlurBox& box, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    const Rect exact = Rect(box.x * w, box.y * h, box.w * w, box.h * h).integral();
    const Rect inside = exact.intersection(Rect(0, 0, w, h));
    if (inside.isNull() || inside.isEmpty())
        return QRect();
    return QRect(static_cast<int>(inside.minX()), static_cast<int>(inside.minY()),
                 static_cast<int>(inside.width()), static_cast<int>(inside.height()));
}

QImage hidden(const QImage& image, double t, const std::vector<BlurSegment>& blurs)
{
    const QSize size = image.size();
    // The boxes of each style first, so that every cover is made once over all of them.
    std::map<BlurSegment::Style, std::vector<QRect>> areas;
    for (const BlurSegment& span : blurs)
        if (contains(span, t) && !span.boxes.empty())
            for (const BlurBox& box : span.boxes)
                areas[span.style].push_back(boxPixels(box, size));
    if (areas.empty())
        return image;
    std::map<BlurSegment::Style, QImage> covers;
    for (const auto& [style, rects] : areas)
        covers[style] = cover(image, style, rects);
    QImage result = ImageOps::prepared(image);
    QPainter painter(&result);
    for (const BlurSegment& span : blurs) {
        if (!contains(span, t) || span.boxes.empty())
            continue;
        const QImage& art = covers[span.style];
        for (const BlurBox& box : span.boxes) {
            const QRect rect = boxPixels(box, size);
            if (!rect.isEmpty())
                painter.drawImage(rect.topLeft(), art, rect);
        }
    }
    return result;
}

QImage cropped(const QImage& image, const CropRect& crop)
{
    const CropRect::Pixels p = crop.pixels(image.width(), image.height());
    return ImageOps::cropped(image, QRect(p.x, p.y, p.w, p.h));
}

} // namespace zevrin::TrimFrames
