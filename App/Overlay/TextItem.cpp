/*
 * Measures and draws the text items of a canvas, typed texts and step badges. Measuring and
 * drawing share one font, one set of alignment flags and one layout area, so an item's bounds
 * match what is painted. A badge reuses the fields of a text: its number is the text and its
 * diameter the font size, which is why it replaces the bounds, the hit area and the drawing.
 */
#include "Overlay/TextItem.h"

#include "Foundation/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop;

} // namespace

std::optional<QColor> qColorFrom(const RGBA& color)
{
    for (double v : {color.r, color.g, color.b, color.a}) {
        if (!std::isfinite(v))
            return std::nullopt;
    }
    // Finite values outside the range are clamped, so 1.2 is drawn as 1; only infinities and NaN
    // make the colour unusable.
    auto unit = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(color.r), unit(color.g), unit(color.b), unit(color.a));
}

TextItem::TextItem(QString textValue, Point originValue, RGBA colorValue, double fontSizeValue)
    : text(std::move(textValue)), origin(originValue), color(colorValue), fontSize(fontSizeValue)
{
}

TextItem::~TextItem() = default;

TextItem::Attributed TextItem::attributed() const
{
    return {text, systemFont(fontSize, QFont::DemiBold), qColorFrom(color).value_or(Qt::red)};
}

Rect TextItem::bounds() const
{
    const Attributed a = attributed();
    const QRectF measured = QFontMetricsF(a.font).boundingRect(
        QRectF(0, 0, layoutExtent, layoutExtent), textFlags, a.text);
    return Rect(origin.x, origin.y, std::ceil(measured.width()), std::ceil(measured.height()));
}

Rect TextItem::hitBounds() const
{
    return bounds().insetBy(-6, -4);
}

bool TextItem::isEditable() const
{
    return true;
}

void TextItem::draw(QPainter& painter) const
{
    const Attributed a = attributed();
    painter.save();
    painter.setFont(a.font);
    painter.setPen(a.color);
    painter.drawText(QRectF(origin.x, origin.y, layoutExtent, layoutExtent), textFlags, a.text);
    painter.restore();
}

// The origin is the corner of the badge's square, not its centre: a centre of (100, 100) with a
// diameter of 30 gives (85, 85). Code that moves or resizes a badge has to keep to this.
StepItem::StepItem(int number, Point center, RGBA colorValue, double diameter)
    : TextItem(QString::number(number), Point{center.x - diameter / 2, center.y - diameter / 2},
               colorValue, diameter)
{
}

Rect StepItem::bounds() const
{
    return Rect(origin.x, origin.y, fontSize, fontSize);
}

Rect StepItem::hitBounds() const
{
    return bounds().insetBy(-3, -3);
}

bool StepItem::isEditable() const
{
    return false;
}

// Gives 0.55 for "7", 0.45 for "12" and 0.55 for "007", whose leading zeros don't count. On a
// badge of 30 points that makes fonts of 16.5 and 13.5.
double StepItem::numberSizeFactor(const QString& text)
{
    // A decimal integer with an optional sign; anything else (or a value under 10) keeps the
    // larger size.
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        i = 1;
    // Empty text or a lone sign has no digits to judge.
    if (i >= text.size())
        return 0.55;
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text[k] < u'0' || text[k] > u'9')
            return 0.55;
    }
    if (text[0] == u'-')
        return 0.55;
    // Any run of digits past two is at least 10; only the leading zeros need care.
    const QString digits = text.mid(i);
    qsizetype first = 0;
    // Stops before the last digit, so "00" still leaves "0" rather than nothing.
    while (first < digits.size() - 1 && digits[first] == u'0')
        ++first;
    const QString significant = digits.mid(first);
    return significant.size() >= 2 ? 0.45 : 0.55;
}

// The weights add up to 1, so the brightness runs from 0 to 255 for components from 0 to 1. Yellow
// (1, 1, 0) comes to about 226 and gets black, red (1, 0, 0) to about 76 and gets white. A NaN
// component fails the comparison and gives white, which suits the red that draw() falls back to.
QColor StepItem::numberColor(const RGBA& badge)
{
    const double brightness = 0.299 * badge.r * 255 + 0.587 * badge.g * 255 + 0.114 * badge.b * 255;
    return brightness > 170 ? Qt::black : Qt::white;
}

void StepItem::draw(QPainter& painter) const
{
    const double d = fontSize;
    const QRectF badge(origin.x, origin.y, d, d);
    QColor fill = qColorFrom(color).value_or(Qt::red);
    fill.setAlphaF(1); // a badge is always opaque, whatever the item colour's alpha

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // A soft shadow under the disc only: a radial fade standing in for a blur of 8 points.
    const QPointF shadowCenter = badge.center() + QPointF(0, 1);
    const double blur = 8;
    const double outer = d / 2 + blur / 2;
    QRadialGradient shadow(shadowCenter, outer);
    // The share of the radius that stays at full darkness before the fade. With a diameter of 30
    // the outer radius is 19 and the fade starts at 11, so the stop is about 0.58. Below a
    // diameter of 8 the value would be negative, outside the range of a gradient stop, hence the
    // floor of 0.
    const double inner = std::max(0.0, (d / 2 - blur / 2) / outer);
    shadow.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.45f));
    shadow.setColorAt(inner, QColor::fromRgbF(0, 0, 0, 0.45f));
    shadow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCenter, outer, outer);

    painter.setBrush(fill);
    painter.drawEllipse(badge);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    // The pen is 2 wide and centred on its path, so moving the path in by 1 keeps the ring within
    // the badge's edge.
    painter.drawEllipse(badge.adjusted(1, 1, -1, -1));

    const QFont font = systemFont(numberSizeFactor(text) * d, QFont::Bold);
    const QFontMetricsF metrics(font);
    const QRectF measured =
        metrics.boundingRect(QRectF(0, 0, layoutExtent, layoutExtent), textFlags, text);
    painter.setFont(font);
    painter.setPen(numberColor(color));
    // Centres the number by its measured size, as textFlags would place it at the top left.
    const QPointF at(badge.center().x() - measured.width() * 0.5,
                     badge.center().y() - measured.height() * 0.5);
    painter.drawText(QRectF(at, measured.size()), textFlags, text);
    painter.restore();
}

} // namespace zevrin
