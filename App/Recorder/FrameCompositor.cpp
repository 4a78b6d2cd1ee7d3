#include "Recorder/FrameCompositor.h"

#include "Recorder/CamArt.h"

#include <QPainter>

#include <cmath>

namespace zevrin {

double FrameCompositor::unit(int frameWidth) const
{
    return areaPoints_.width > 0 ? double(frameWidth) / areaPoints_.width : 1.0;
}

std::optional<ComposedFrame>
FrameCompositor::compose(const QImage& frame, const std::optional<PointerFeed::Now>& pointer,
                         const std::optional<QImage>& camera,
                         const std::optional<CameraFeed::Place>& place) const
{
    if (frame.isNull())
        return std::nullopt;
    const double k = unit(frame.width());
    const bool drawBubble = camera && !camera->isNull() && place;
    const bool drawPointer = pointer && !pointer->image.isNull() && areaPoints_.width > 0;
    if (!drawBubble && !drawPointer)
        return std::nullopt;

    ComposedFrame out;
    out.image = frame.copy();
    const QRect bounds = out.image.rect();
    if (drawBubble) {
        const Rect& r = place->rect;
        const Rect pixels{r.origin.x * k, r.origin.y * k, r.size.width * k, r.size.height * k};
        CamArt::bubble(*camera, out.image, pixels, place->radius * k, k);
        // The shadow reaches a little beyond the bubble; a margin of a few points covers it.
        const double margin = 24 * k;
        out.changed |= QRectF(pixels.origin.x - margin, pixels.origin.y - margin,
                              pixels.size.width + 2 * margin, pixels.size.height + 2 * margin)
                           .toAlignedRect()
                           .intersected(bounds);
    }
    if (drawPointer) {
        const QRectF target((pointer->x - pointer->hotX) * k, (pointer->y - pointer->hotY) * k,
                            pointer->w * k, pointer->h * k);
        QPainter painter(&out.image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, pointer->image);
        out.changed |= target.toAlignedRect().intersected(bounds);
    }
    return out;
}

} // namespace zevrin
