#include "Platform/Graphics/ImageOps.h"

#include "Platform/Graphics/LanczosScale.h"

namespace zevrin::ImageOps {

QImage cropped(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return QImage();
    return prepared(image).copy(inside);
}

QImage scaled(const QImage& source, QSize size, Filter filter)
{
    if (!size.isValid() || size.isEmpty() || source.isNull() || source.size() == size)
        return source;
    QImage result = scaledWindow(source, QRectF(source.rect()), size, filter);
    return result.isNull() ? source : result;
}

namespace {

// A frame without alpha has the bytes of an opaque premultiplied one: read it as that rather
// than converting a whole decoded frame first.
QImage resampleSource(const QImage& source)
{
    return source.format() == QImage::Format_RGB32
               ? QImage(source.constBits(), source.width(), source.height(), source.bytesPerLine(),
                        format)
               : prepared(source);
}

// The preview's resizer has its frame waited for by the player alone, so its rows go out over
// the row pool; the export's Lanczos runs on several workers at once, each its own frame, and
// would only pay for the hand-over.
void previewRows(int count, const std::function<void(int, int)>& rows)
{
    // A slice of fewer rows costs more to hand over than it saves.
    constexpr int minimumRows = 24;
    parallel(count, minimumRows, rows);
}

} // namespace

QImage scaledWindow(const QImage& source, const QRectF& window, QSize size, Filter filter)
{
    if (!size.isValid() || size.isEmpty() || source.isNull() || !(window.width() > 0) ||
        !(window.height() > 0))
        return QImage();
    if (filter == Filter::lanczos)
        return windowScaled(resampleSource(source), window, size, ResampleKernel::lanczos);
    // The preview's frames go into pooled memory that is theirs alone, so that the chain's next
    // step draws on them without a copy.
    QImage out = recycled(size);
    if (!out.isNull())
        windowScaledInto(resampleSource(source), window, out, ResampleKernel::area, previewRows);
    return out;
}

void scaledWindowInto(const QImage& source, const QRectF& window, QImage& out, Filter filter)
{
    if (out.isNull() || out.format() != format || source.isNull() || !(window.width() > 0) ||
        !(window.height() > 0))
        return;
    if (filter == Filter::bilinear)
        windowScaledInto(resampleSource(source), window, out, ResampleKernel::area, previewRows);
    else
        windowScaledInto(resampleSource(source), window, out, ResampleKernel::lanczos);
}

} // namespace zevrin::ImageOps
