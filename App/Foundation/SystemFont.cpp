#include "Foundation/SystemFont.h"

#include "Foundation/Controls/BrandControls.h"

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
    // Wrapped as a label wraps: at word boundaries, and inside a word that is wider than the
    // width on its own (a long file name), so the height counts every line that is drawn.
    const WrappedText wrapped(text, systemFont(sizePoints), std::max(0.0, widthPoints));
    return std::ceil(wrapped.size().height());
}

} // namespace zevrin
