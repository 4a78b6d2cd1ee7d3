#pragma once
// How grainy an area of a picture is: the variance of its grey levels. A blurred area of a
// textured picture has far less than the same area left alone.

#include <QImage>
#include <QRect>

namespace zevrin {

inline double imageGrain(const QImage& image, const QRect& area)
{
    double sum = 0;
    double squares = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double v = qGray(image.pixel(x, y));
            sum += v;
            squares += v * v;
        }
    const double n = double(area.width()) * area.height();
    return squares / n - (sum / n) * (sum / n);
}

} // namespace zevrin
