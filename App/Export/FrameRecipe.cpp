/*
 * Runs one frame through the recipe's steps, each taking the picture the step before it left. The
 * blur, marks and pointer come before the crop, so they work in whole-picture coordinates, while
 * the zoom, look and camera see the cropped picture. The zoom is worked out as a window first, so
 * that a framed look can resample only once.
 */
#include "Export/FrameRecipe.h"

#include "Export/LookArt.h"
#include "Export/PointerArt.h"
#include "Export/TrimFrames.h"
#include "Platform/Graphics/ImageOps.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zevrin {

std::optional<QRectF> zoomWindow(QSize size, const ZoomPlan::Frame& frame,
                                 const std::optional<CropRect>& crop)
{
    const double s = frame.scale;
    // The negated test also turns a NaN scale away.
    if (!(s > FrameRecipe::minZoom) || size.isEmpty())
        return std::nullopt;
    double cx = frame.cx;
    double cy = frame.cy;
    if (crop) {
        // With a crop at x 0.5 and width 0.5, a centre of 0.6 becomes 0.2. At scale 2 the window
        // is half the picture wide, so the centre is held within 0.25 to 0.75 and ends at 0.25.
        cx = (cx - crop->x) / std::max(crop->w, 0.000001);
        cy = (cy - crop->y) / std::max(crop->h, 0.000001);
        cx = std::min(std::max(cx, 0.5 / s), 1 - 0.5 / s);
        cy = std::min(std::max(cy, 0.5 / s), 1 - 0.5 / s);
    }
    const double w = size.width() / s;
    const double h = size.height() / s;
    return QRectF(size.width() * cx - w / 2, size.height() * cy - h / 2, w, h);
}

QImage zoomed(const QImage& image, const ZoomPlan::Frame& frame,
              const std::optional<CropRect>& crop, ImageOps::Filter filter)
{
    const std::optional<QRectF> window = zoomWindow(image.size(), frame, crop);
    if (!window)
        return image;
    QImage out = ImageOps::scaledWindow(image, *window, image.size(), filter);
    return out.isNull() ? image : out;
}

bool FrameRecipe::changesPicture() const
{
    return !blurs.empty() || look || pointer || (crop && !crop->isWhole()) ||
           (zoom && !zoom->isEmpty()) || camera || captions || outSize;
}

QImage FrameRecipe::apply(QImage source, double t) const
{
    const std::optional<QImage> caption = captions ? captions->image(t) : std::nullopt;
    // Read before `source` is moved from on the next line; the caption step still needs this size.
    const QRect sourceRect = source.rect();
    QImage image = TrimFrames::hidden(std::move(source), t, blurs);
    if (look)
        image = LookArt::marks(std::move(image), t, *look, events.get());
    if (pointer)
        image = pointer->draw(std::move(image), t);
    const bool isCropped = crop && !crop->isWhole();
    if (isCropped)
        image = TrimFrames::cropped(image, *crop);
    // The crop is passed on only when it was applied, since the centre must be in fractions of the
    // picture being zoomed.
    const std::optional<QRectF> window =
        zoom && !zoom->isEmpty()
            ? zoomWindow(image.size(), zoom->at(t), isCropped ? crop : std::nullopt)
            : std::nullopt;
    if (look && look->framed()) {
        // The zoom window goes straight into the look's frame: one resample, not two.
        image = LookArt::framed(image, *look, filter, window);
    } else if (window) {
        if (QImage out = ImageOps::scaledWindow(image, *window, image.size(), filter);
            !out.isNull())
            image = std::move(out);
    }
    if (camera)
        image = camera->draw(std::move(image), t);
    if (caption && !caption->isNull()) {
        // The caption spans the picture as it is now when it was cropped, else the source's.
        const QRect reference = isCropped ? image.rect() : sourceRect;
        image = ImageOps::prepared(image);
        ImageOps::over(image, *caption, QRectF(reference));
        // A picture that differs from the reference here is cut to it, so an uncropped frame
        // leaves this step at the source's size.
        if (image.rect() != reference)
            image = ImageOps::cropped(image, reference);
    }
    return TrimFrames::scaled(image, outSize);
}

} // namespace zevrin
