#pragma once
// Where the video picture lies in an overlay over the editor's preview: the rectangle of the
// video's aspect fitted into the overlay's bounds and centred, and a rectangle given in fractions
// of that picture (from its top-left corner) in overlay coordinates. The overlays lie over the
// preview exactly, so these rectangles coincide with the picture on screen.

#include <QRectF>
#include <QSizeF>

#include <algorithm>

namespace zevrin {

inline QRectF fittedPicture(QSizeF bounds, double aspect)
{
    const double pw = std::min(bounds.height() * aspect, bounds.width());
    const double ph = pw / aspect;
    return {(bounds.width() - pw) / 2, (bounds.height() - ph) / 2, pw, ph};
}

inline QRectF pictureRect(const QRectF& picture, double x, double y, double w, double h)
{
    return {picture.left() + x * picture.width(), picture.top() + y * picture.height(),
            w * picture.width(), h * picture.height()};
}

} // namespace zevrin
