/*
 * Draws a recorded pointer onto video frames. The shapes are decoded once at construction; draw()
 * then looks up the position and shape for a time and paints that picture, scaled to the frame.
 * Size and smoothing may change from another thread meanwhile, so they alone are guarded by the
 * lock.
 */
#include "Export/PointerArt.h"

#include "Platform/Graphics/ImageOps.h"

#include <QPainter>

#include <algorithm>

namespace zevrin {

namespace {

std::vector<QImage> decodedShapes(const PointerTrack& track)
{
    std::vector<QImage> images;
    images.reserve(track.shapes.size());
    for (const PointerTrack::Shape& shape : track.shapes) {
        QImage image;
        // A shape that is empty or can't be decoded leaves a null image in its place, so that
        // indices keep matching track.shapes.
        if (!shape.png.empty() &&
            image.loadFromData(shape.png.data(), static_cast<int>(shape.png.size()), "PNG"))
            images.push_back(ImageOps::prepared(image));
        else
            images.emplace_back();
    }
    return images;
}

} // namespace

// Decodes from the member, as the parameter has been moved from; track_ must therefore be
// initialised before images_.
PointerArt::PointerArt(PointerTrack track)
    : track_(std::move(track)), images_(decodedShapes(track_))
{
}

void PointerArt::setSizeValue(double factor)
{
    const MutexLock hold(lock_);
    sizeValue_ = factor;
}

void PointerArt::setSmoothValue(bool smooth)
{
    const MutexLock hold(lock_);
    smoothValue_ = smooth;
}

double PointerArt::sizeValue() const
{
    const MutexLock hold(lock_);
    return sizeValue_;
}

bool PointerArt::smoothValue() const
{
    const MutexLock hold(lock_);
    return smoothValue_;
}

QImage PointerArt::draw(QImage image, double t) const
{
    double s = 1.5;
    bool smooth = true;
    {
        // Both values are copied in one hold, and the painting goes on without the lock.
        const MutexLock hold(lock_);
        s = sizeValue_;
        smooth = smoothValue_;
    }
    // Written this way round, the test also turns away NaN before the division by the width.
    if (!(track_.area.w > 0))
        return image;
    const auto at =
        track_.at(t, smooth ? PointerTrack::Smoothing::on : PointerTrack::Smoothing::off);
    if (!at || at->shape < 0)
        return image;
    const auto index = static_cast<std::size_t>(at->shape);
    if (index >= images_.size() || index >= track_.shapes.size() || images_[index].isNull())
        return image;
    const QImage& cursor = images_[index];
    const PointerTrack::Shape& shape = track_.shapes[index];
    // Recorded units to frame pixels: an area 1920 wide in a 960 pixel frame gives 0.5. With s =
    // 2, x = 100 and hotX = 4, the picture starts at 50 - 4 = 46.
    const double k = image.width() / track_.area.w;
    const double dw = shape.w * k * s;
    const double dh = shape.h * k * s;
    const double hx = shape.hotX * k;
    const double hy = shape.hotY * k;
    // The hot spot stays on the recorded position at every size.
    const double x0 = at->x * k - hx * s;
    const double y0 = at->y * k - hy * s;
    if (image.format() != ImageOps::format)
        image = ImageOps::prepared(image);
    {
        // The block ends the painter before the image it paints on is returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(x0, y0, dw, dh), cursor);
    }
    return image;
}

} // namespace zevrin
