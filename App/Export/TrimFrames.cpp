/*
 * Covers, scales and crops single frames, with the pixel work done by ImageOps. Covering has two
 * steps: `coverParts` computes the blurred or pixellated pieces from a frame, and `cover` or
 * `hide` then paints them over it. `hide` gathers the boxes of all active spans by style, computes
 * every piece while the frame is still untouched, and only then draws.
 */
#include "Export/TrimFrames.h"

#include "Platform/Graphics/ImageOps.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace zevrin::TrimFrames {

double blurSigma(int width)
{
    // Two percent of the width: 38.4 for a frame 1920 wide. Below 600 the floor of 12 takes over,
    // so small frames are still clearly blurred.
    return std::max(width * 0.02, 12.0);
}

double pixelCell(int width)
{
    // A frame 1920 wide gets cells of 40; below 576 the side stays at 12.
    return std::max(width / 48.0, 12.0);
}

QImage scaled(const QImage& image, std::optional<QSize> size)
{
    if (!size || image.width() <= 0 || image.height() <= 0)
        return image;
    return ImageOps::scaled(image, *size);
}

std::vector<QImage> coverParts(const QImage& image, BlurSegment::Style style,
                               const std::vector<QRect>& areas)
{
    switch (style) {
    case BlurSegment::Style::pixelate:
        return ImageOps::pixellatedParts(image, pixelCell(image.width()),
                                         QPointF(0, image.height()), areas);
    case BlurSegment::Style::blur:
        break;
    }
    return ImageOps::blurredParts(image, blurSigma(image.width()), areas, ImageOps::Edges::clamp);
}

QImage cover(const QImage& image, BlurSegment::Style style, const std::vector<QRect>& areas)
{
    QImage result = ImageOps::copied(image);
    const std::vector<QImage> parts = coverParts(image, style, areas);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Part i belongs to area i. The part is already cut to the frame, so it goes to the corner of
    // the cut area: an area starting at x = -10 has its part drawn at x = 0.
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].isNull())
            painter.drawImage(areas[i].intersected(result.rect()).topLeft(), parts[i]);
    return result;
}

QRect boxPixels(const BlurBox& box, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    // In a frame 1366 wide, a box with x 0.1 and w 0.25 spans 136.6 to 478.1 and becomes pixels
    // 136 to 479, 343 wide.
    const Rect exact = Rect(box.x * w, box.y * h, box.w * w, box.h * h).integral();
    const Rect inside = exact.intersection(Rect(0, 0, w, h));
    if (inside.isNull() || inside.isEmpty())
        return QRect();
    return QRect(static_cast<int>(inside.minX()), static_cast<int>(inside.minY()),
                 static_cast<int>(inside.width()), static_cast<int>(inside.height()));
}

QImage hidden(QImage image, double t, const std::vector<BlurSegment>& blurs)
{
    hide(image, t, blurs);
    return image;
}

bool hide(QImage& image, double t, const std::vector<BlurSegment>& blurs)
{
    const QSize size = image.size();
    // The boxes of each style first, in span order, so that every cover is made once over all
    // of them; then each box's part of its cover is laid over the result in span order.
    std::map<BlurSegment::Style, std::vector<QRect>> areas;
    // A box outside the frame is still added, as an empty rectangle, because the drawing loop
    // below counts boxes to find their parts.
    for (const BlurSegment& span : blurs)
        if (contains(span, t) && !span.boxes.empty())
            for (const BlurBox& box : span.boxes)
                areas[span.style].push_back(boxPixels(box, size));
    if (areas.empty())
        return false;
    // This must come before any drawing: a part computed afterwards would blur or pixellate covers
    // that are already painted.
    std::map<BlurSegment::Style, std::vector<QImage>> parts;
    for (const auto& [style, rects] : areas)
        parts[style] = coverParts(image, style, rects);
    // Drawing on a shared picture would copy it into fresh memory; the pool's is cheaper.
    if (!image.isDetached() || image.format() != ImageOps::format)
        image = ImageOps::copied(image);
    // Counts the parts drawn so far for each style. With spans of two blur boxes, one pixelate box
    // and one blur box, the last span takes blur part 2. This holds only while both loops skip the
    // same spans and visit the boxes in the same order.
    std::map<BlurSegment::Style, std::size_t> used;
    QPainter painter(&image);
    for (const BlurSegment& span : blurs) {
        if (!contains(span, t) || span.boxes.empty())
            continue;
        for (std::size_t i = 0; i < span.boxes.size(); ++i) {
            const std::size_t index = used[span.style]++;
            const QImage& part = parts[span.style][index];
            if (!part.isNull())
                painter.drawImage(areas[span.style][index].topLeft(), part);
        }
    }
    return true;
}

QImage cropped(const QImage& image, const CropRect& crop)
{
    const CropRect::Pixels p = crop.pixels(image.width(), image.height());
    return ImageOps::cropped(image, QRect(p.x, p.y, p.w, p.h));
}

} // namespace zevrin::TrimFrames
