#include "Foundation/SystemFont.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace zevrin {

QFont systemFont(double sizePoints, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(std::max(1.0, sizePoints) * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

double textHeight(const QString& text, double sizePoints, double widthPoints)
{
    const QFontMetricsF metrics(systemFont(sizePoints));
    const QRectF bounds(0, 0, std::max(0.0, widthPoints), 1000);
    return std::ceil(metrics.boundingRect(bounds, Qt::TextWordWrap, text).height());
}

} // namespace zevrin
