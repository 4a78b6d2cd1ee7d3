#include "Foundation/Controls/BrandControls.h"

#include "Foundation/Controls/BrandAccessible.h"
#include "Platform/Graphics/Appearance.h"
#include "Platform/Graphics/Icons.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr const char* appearanceProperty = "zevrinAppearance";

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

namespace BrandPaint {

bool isDark(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant forced = w->property(appearanceProperty);
        if (forced.isValid())
            return forced.toBool();
    }
    return Appearance::isDark();
}

void setAppearance(QWidget* widget, std::optional<bool> dark)
{
    widget->setProperty(appearanceProperty, dark ? QVariant(*dark) : QVariant());
    widget->update();
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->update();
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedPath(rect, radius), fill);
    painter.restore();
}

void strokeRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& stroke,
                   double width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(roundedPath(rect, radius), QPen(stroke, width));
    painter.restore();
}

void drawCard(QPainter& painter, const QRectF& bounds, double radius, const QColor& fill,
              const QColor& stroke)
{
    const QRectF shape = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(painter, shape, radius, fill);
    strokeRounded(painter, shape, radius, stroke);
}

bool drawSymbol(QPainter& painter, const QString& symbol, QPointF centre, double sizePoints,
                QFont::Weight weight, const QColor& color)
{
    Icons::Weight iconWeight = Icons::Weight::regular;
    if (weight >= QFont::Bold)
        iconWeight = Icons::Weight::bold;
    else if (weight >= QFont::DemiBold)
        iconWeight = Icons::Weight::semibold;
    else if (weight >= QFont::Medium)
        iconWeight = Icons::Weight::medium;
    return Icons::paintCentered(painter, symbol, centre, sizePoints, color, iconWeight);
}

} // namespace BrandPaint

QSizeF BrandText::size() const
{
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

void BrandText::draw(QPainter& painter, QPointF topLeft) const
{
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
    painter.restore();
}

void BrandText::drawElided(QPainter& painter, QPointF topLeft, double maxWidth) const
{
    const QFontMetricsF metrics(font);
    BrandText cut = *this;
    cut.text = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    cut.draw(painter, topLeft);
}

WrappedText::WrappedText(QString text, QFont font, double width, double lineSpacing, int maxLines,
                         double maxHeight)
    : font_(std::move(font))
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    double widest = 0;
    double bottom = 0;
    const QFontMetricsF metrics(font_);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const bool lastAllowedByCount = maxLines > 0 && int(lines_.size()) + 1 == maxLines;
        const bool nextWouldOverflow =
            maxHeight > 0 && y + line.height() + lineSpacing + line.height() > maxHeight;
        QString shown = text.mid(line.textStart(), line.textLength());
        const bool more = line.textStart() + line.textLength() < text.size();
        if (more && (lastAllowedByCount || nextWouldOverflow)) {
            // The rest of the text does not fit: the last line ends with an ellipsis.
            shown = metrics.elidedText(
                text.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' ')),
                Qt::ElideRight, width);
            widest = std::max(widest, metrics.horizontalAdvance(shown));
            lines_.push_back({shown, y + line.ascent()});
            bottom = y + line.height();
            break;
        }
        while (shown.endsWith(QChar::LineSeparator))
            shown.chop(1);
        widest = std::max(widest, line.naturalTextWidth());
        lines_.push_back({shown, y + line.ascent()});
        bottom = y + line.height();
        y += line.height() + lineSpacing;
    }
    layout.endLayout();
    size_ = QSizeF(widest, bottom);
}

void WrappedText::draw(QPainter& painter, QPointF topLeft, const QColor& color) const
{
    painter.save();
    painter.setFont(font_);
    painter.setPen(color);
    for (const Line& line : lines_)
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + line.baseline), line.text);
    painter.restore();
}

BrandView::BrandView(QWidget* parent) : QWidget(parent)
{
    BrandAccessible::install();
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { update(); });
}

void BrandView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace zevrin
