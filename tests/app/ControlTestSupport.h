#pragma once
// Helpers for the tests of the hand-painted controls: render a widget into an image in a chosen
// appearance and read colours back.

#include "Foundation/Controls/BrandControls.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace zevrin::testing {

enum class Look { light, dark };

inline QImage render(QWidget& widget, Look look)
{
    BrandPaint::setAppearance(&widget, look == Look::dark);
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline QColor pixel(const QImage& image, double x, double y)
{
    return image.pixelColor(int(x), int(y));
}

inline QColor resolved(const Brand::DynamicColor& color, Look look)
{
    return color.resolved(look == Look::dark);
}

// Colours compared without alpha, allowing a little antialiasing.
inline bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && a.alpha() >= 250;
}

} // namespace zevrin::testing
