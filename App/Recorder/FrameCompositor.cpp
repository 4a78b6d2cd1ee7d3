/*
 * Works out in frame pixels where the bubble and the pointer land, unites the two rectangles into
 * the changed area, and draws into a copy of the frame or of that area. Both extents share the
 * drawing code: `origin` stays at (0, 0) for a whole frame and otherwise shifts the drawing into
 * the smaller image. Calls do not depend on one another, as the object holds just the area's size.
 */
#include "Recorder/FrameCompositor.h"

#include "Export/CamArt.h"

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
                         const std::optional<CameraFeed::Place>& place, Extent extent) const
{
    if (frame.isNull())
        return std::nullopt;
    const double k = unit(frame.width());
    const bool drawBubble = camera && !camera->isNull() && place;
    const bool drawPointer = pointer && !pointer->image.isNull() && areaPoints_.width > 0;
    if (!drawBubble && !drawPointer)
        return std::nullopt;

    // Where the drawing lands, in frame pixels.
    const QRect bounds = frame.rect();
    Rect bubblePixels;
    QRectF pointerPixels;
    ComposedFrame out;
    if (drawBubble) {
        const Rect& r = place->rect;
        bubblePixels = Rect(r.origin.x * k, r.origin.y * k, r.size.width * k, r.size.height * k);
        // The shadow reaches a little beyond the bubble; a margin of a few points covers it.
        const double margin = 24 * k;
        out.changed |=
            QRectF(bubblePixels.origin.x - margin, bubblePixels.origin.y - margin,
                   bubblePixels.size.width + 2 * margin, bubblePixels.size.height + 2 * margin)
                .toAlignedRect();
    }
    if (drawPointer) {
        // The pointer's position is that of its hot spot, so the picture starts that far up and
        // left: x 100 with hotX 4 at 2 pixels per point puts the left edge at 192.
        pointerPixels = QRectF((pointer->x - pointer->hotX) * k, (pointer->y - pointer->hotY) * k,
                               pointer->w * k, pointer->h * k);
        out.changed |= pointerPixels.toAlignedRect();
    }
    out.changed = out.changed.intersected(bounds);
    // QRect's right and bottom are inclusive, so columns 13 to 20 widen to 12 to 21. The second
    // cut is for odd sizes: in a frame 101 wide, a right edge of 100 would become 101, one past
    // the last column.
    if (extent == Extent::changedPart) {
        // Chroma covers 2 x 2 pixels: the part starts and ends on even pixels.
        out.changed = QRect(QPoint(out.changed.left() & ~1, out.changed.top() & ~1),
                            QPoint(out.changed.right() | 1, out.changed.bottom() | 1))
                          .intersected(bounds);
        // Reached when everything lies outside the frame. The result is present but its image is
        // null, so look at `changed` before using the image.
        if (out.changed.isEmpty())
            return out;
        out.image = frame.copy(out.changed);
        out.origin = out.changed.topLeft();
    } else {
        out.image = frame.copy();
    }
    const double dx = -out.origin.x(), dy = -out.origin.y();
    if (drawBubble)
        CamArt::bubble(*camera, out.image, bubblePixels.offsetBy(dx, dy), place->radius * k, k);
    if (drawPointer) {
        QPainter painter(&out.image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pointerPixels.translated(dx, dy), pointer->image);
    }
    return out;
}

} // namespace zevrin
