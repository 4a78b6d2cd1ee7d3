#include "Export/FrameRecipe.h"

#include "Export/LookArt.h"
#include "Export/PointerArt.h"
#include "Export/TrimFrames.h"
#include "Platform/Graphics/ImageOps.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// `image` grown by `margin` pixels on every side, the new pixels repeating the nearest edge pixel.
QImage edgeRepeated(const QImage& image, int margin)
{
    const int w = image.width();
    const int h = image.height();
    QImage out(w + 2 * margin, h + 2 * margin, ImageOps::format);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(margin, margin, image);
    // Edge rows and columns stretched outwards, then the four corner pixels.
    painter.drawImage(QRect(margin, 0, w, margin), image, QRect(0, 0, w, 1));
    painter.drawImage(QRect(margin, margin + h, w, margin), image, QRect(0, h - 1, w, 1));
    painter.drawImage(QRect(0, margin, margin, h), image, QRect(0, 0, 1, h));
    painter.drawImage(QRect(margin + w, margin, margin, h), image, QRect(w - 1, 0, 1, h));
    const auto corner = [&](int x, int y, int sx, int sy) {
        painter.fillRect(QRect(x, y, margin, margin), QColor::fromRgba(image.pixel(sx, sy)));
    };
    corner(0, 0, 0, 0);
    corner(margin + w, 0, w - 1, 0);
    corner(0, margin + h, 0, h - 1);
    corner(margin + w, margin + h, w - 1, h - 1);
    return out;
}

} // namespace

QImage zoomed(const QImage& image, const ZoomPlan::Frame& frame,
              const std::optional<CropRect>& crop)
{
    const double s = frame.scale;
    if (!(s > FrameRecipe::minZoom) || image.isNull())
        return image;
    double cx = frame.cx;
    double cy = frame.cy;
    if (crop) {
        cx = (cx - crop->x) / std::max(crop->w, 0.000001);
        cy = (cy - crop->y) / std::max(crop->h, 0.000001);
        cx = std::min(std::max(cx, 0.5 / s), 1 - 0.5 / s);
        cy = std::min(std::max(cy, 0.5 / s), 1 - 0.5 / s);
    }
    const QImage source = ImageOps::prepared(image);
    const double w = source.width() / s;
    const double h = source.height() / s;
    QRectF window(source.width() * cx - w / 2, source.height() * cy - h / 2, w, h);
    QImage from = source;
    if (!QRectF(source.rect()).contains(window)) {
        const QRectF inside = QRectF(source.rect());
        const double reach =
            std::max({inside.left() - window.left(), window.right() - inside.right(),
                      inside.top() - window.top(), window.bottom() - inside.bottom()});
        // A centre far outside the picture would ask for an unbounded margin; past one window
        // every pixel is an edge pixel anyway.
        const int margin = static_cast<int>(std::ceil(std::min(reach, std::max(w, h)))) + 1;
        from = edgeRepeated(source, margin);
        window.translate(margin, margin);
        window = window.intersected(QRectF(from.rect()));
    }
    QImage out(source.size(), ImageOps::format);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(out.rect()), from, window);
    return out;
}

bool FrameRecipe::changesPicture() const
{
    return !blurs.empty() || look || pointer || (crop && !crop->isWhole()) ||
           (zoom && !zoom->isEmpty()) || camera || captions || outSize;
}

QImage FrameRecipe::apply(const QImage& source, double t) const
{
    const std::optional<QImage> caption = captions ? captions->image(t) : std::nullopt;
    QImage image = TrimFrames::hidden(source, t, blurs);
    if (look)
        image = LookArt::marks(image, t, *look, events.get());
    if (pointer)
        image = pointer->draw(image, t);
    const bool isCropped = crop && !crop->isWhole();
    if (isCropped)
        image = TrimFrames::cropped(image, *crop);
    if (zoom && !zoom->isEmpty())
        image = zoomed(image, zoom->at(t), isCropped ? crop : std::nullopt);
    if (look)
        image = LookArt::framed(image, *look, filter);
    if (camera)
        image = camera->draw(image, t);
    if (caption && !caption->isNull()) {
        // The caption spans the picture as it is now when it was cropped, else the source's.
        const QRect reference = isCropped ? image.rect() : source.rect();
        image = ImageOps::prepared(image);
        ImageOps::over(image, *caption, QRectF(reference));
        if (image.rect() != reference)
            image = ImageOps::cropped(image, reference);
    }
    return TrimFrames::scaled(image, outSize);
}

} // namespace zevrin
