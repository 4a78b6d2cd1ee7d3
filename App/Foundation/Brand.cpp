/*
 * Converts the palette to Qt colours and draws the logo mark in two ways from the same geometry.
 * `markTemplate` strokes the swoosh with a black pen into a new image, while `drawColorMark` turns
 * the stroke into an outline so that a gradient can fill it, and paints with the caller's painter.
 * Both scale the painter first, so every coordinate and the line width stay in units of the mark's
 * box.
 */
#include "Foundation/Brand.h"

#include "Platform/Graphics/QPainterDrawingContext.h"
#include <QLinearGradient>
#include <QPainter>

#include <QPainterPathStroker>

#include <cmath>

namespace zevrin::Brand {

namespace {

QPointF toQt(Point p)
{
    return {p.x, p.y};
}

// Whole pixels for a length, rounded up, but not for the last bits of rounding error.
int pixelsFor(double length)
{
    // A template 22 high at ratio 2 needs 56.41 x 44 pixels and gets 57 x 44. The small
    // subtraction keeps a 44 that was computed as a hair more from becoming 45, and the result is
    // at least 1.
    return std::max(1, static_cast<int>(std::ceil(length - 1e-9)));
}

} // namespace

QColor DynamicColor::resolved(bool darkAppearance) const
{
    // This `fromRgb` overload ignores the top byte and makes the colour opaque, so a 0xRRGGBB
    // value does not turn out transparent.
    return QColor::fromRgb(static_cast<QRgb>(value(darkAppearance)));
}

QColor qColor(const RGBA& color)
{
    return QColor::fromRgbF(static_cast<float>(color.r), static_cast<float>(color.g),
                            static_cast<float>(color.b), static_cast<float>(color.a));
}

Path swooshPath()
{
    // Each segment as end point, first control point, second control point.
    static constexpr Point segments[8][3] = {
        {{32, 108}, {20.3, 133}, {26, 117}},     {{54, 84}, {38, 99}, {46.3, 89}},
        {{78, 78}, {61.7, 79}, {70.3, 77}},      {{100, 90}, {85.7, 79}, {92.7, 86.7}},
        {{122, 98}, {107.3, 93.3}, {115, 98.7}}, {{142, 86}, {129, 97.3}, {136.2, 92}},
        {{157, 62}, {147.8, 80}, {152.7, 70}},   {{168, 38}, {161.3, 54}, {166.2, 42}},
    };
    Path path;
    path.moveTo({18, 138});
    // The table lists the end point first, but the curve takes it last. Each segment starts where
    // the one before ended, so the rows cannot be reordered.
    for (const auto& s : segments)
        path.curveTo(s[1], s[2], s[0]);
    return path;
}

QPainterPath swooshPainterPath()
{
    return QPainterDrawingContext::toQPainterPath(swooshPath());
}

QSizeF markTemplateSize(double height)
{
    return {height * markBox.width / markBox.height, height};
}

QImage markTemplate(double height, double devicePixelRatio)
{
    // Written as negated comparisons so that NaN is turned away too.
    if (!(height > 0) || !(devicePixelRatio > 0))
        return {};
    const QSizeF size = markTemplateSize(height);
    QImage image(pixelsFor(size.width() * devicePixelRatio),
                 pixelsFor(size.height() * devicePixelRatio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter opens, so that the painter works in points and the scale below only
    // has to map box units to points.
    image.setDevicePixelRatio(devicePixelRatio);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = size.width() / markBox.width;
    painter.scale(scale, scale);
    painter.setPen(QPen(Qt::black, swooshLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(swooshPainterPath());
    // With the pen still on, the 30-unit stroke would widen the dot's radius from 24 to 39.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(
        QRectF(markDot.origin.x, markDot.origin.y, markDot.size.width, markDot.size.height));
    return image;
}

void drawColorMark(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Only the width sets the scale: a rectangle 100 wide gives 0.5 and a mark 78 high, whatever
    // the rectangle's own height.
    const double scale = rect.width() / markBox.width;
    painter.scale(scale, scale);

    QPainterPathStroker stroker;
    stroker.setWidth(swooshLineWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(swooshPainterPath());
    // A stroke outline can overlap itself at bends and joins; the odd-even rule would leave holes
    // there.
    outline.setFillRule(Qt::WindingFill);

    QLinearGradient gradient(toQt(gradientStart), toQt(gradientEnd));
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0, qColor(violet));
    gradient.setColorAt(1, qColor(cyan));
    // Filling the outline is the clip-then-gradient of the design, with antialiased edges.
    painter.fillPath(outline, gradient);

    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(yellow));
    painter.drawEllipse(
        QRectF(markDot.origin.x, markDot.origin.y, markDot.size.width, markDot.size.height));
    painter.restore();
}

} // namespace zevrin::Brand
