/*
 * Holds the painting helpers, text drawing and base widget that the hand-drawn controls build on.
 * Colours depend on `BrandPaint::isDark`, which is asked while painting, so a change of appearance
 * needs nothing but a repaint. `BrandText` draws a single line and can shrink or cut it to a
 * width, while `WrappedText` breaks its text once at construction and then only draws the stored
 * lines. Both report what they draw to `TextAudit` while it is active. `BrandView` repaints itself
 * when the appearance, palette or style changes.
 */
#include "Foundation/Controls/BrandControls.h"

#include "Foundation/Controls/BrandAccessible.h"
#include "Foundation/Controls/TextAudit.h"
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
    // The nearest widget with a forced appearance wins: a light panel inside a dark window is
    // light, and so are its children. Without any, the application's appearance counts.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant forced = w->property(appearanceProperty);
        // Tests whether a value is present, not whether it is true, since a forced light
        // appearance is stored as false and must end the search as well.
        if (forced.isValid())
            return forced.toBool();
    }
    return Appearance::isDark();
}

void setAppearance(QWidget* widget, std::optional<bool> dark)
{
    // An invalid QVariant removes the property, so the widget follows its parents again.
    widget->setProperty(appearanceProperty, dark ? QVariant(*dark) : QVariant());
    widget->update();
    // Descendants find the value by walking up when they paint, so they have to be repainted too;
    // `findChildren` reaches all levels.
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
    // A stroke is centred on its path. Moved in by half a unit, a line one unit wide on bounds 0
    // to 100 covers 0 to 1 and 99 to 100, which keeps it sharp and inside the bounds. The fill
    // comes first so that the stroke lies over its edge.
    const QRectF shape = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(painter, shape, radius, fill);
    strokeRounded(painter, shape, radius, stroke);
}

bool drawSymbol(QPainter& painter, const QString& symbol, QPointF centre, double sizePoints,
                QFont::Weight weight, const QColor& color)
{
    // Tested from the heaviest down, so a weight between two steps takes the lower one, and
    // anything lighter than Medium stays regular.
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
    // `drawText` places text by its baseline, so the ascent is added to make `topLeft` the top of
    // the line.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
    if (TextAudit::active())
        TextAudit::drawn(painter, text, QRectF(topLeft, size()));
    painter.restore();
}

// Tries three things in turn: the label as it is, smaller sizes down to the floor, and finally the
// floor size with the end cut to an ellipsis. The original label is left unchanged.
BrandText BrandText::fitted(double maxWidth, double floorPoints) const
{
    BrandText out = *this;
    if (out.size().width() <= maxWidth)
        return out;
    // Half a point at a time, so the label keeps as much of its size as the box allows. Points
    // here are systemFont's (logical pixels); Qt's own are three quarters of them.
    constexpr double qtPerPoint = 72.0 / 96.0;
    // The font must have its size set in points, as Qt reports -1 for one set in pixels. A Qt size
    // of 9.75 gives a start of 13 here; with a floor of 11 the loop tries 12.5, 12, 11.5 and 11.
    // The tolerance in its condition keeps rounding error from skipping the floor itself.
    const double start = font.pointSizeF() / qtPerPoint;
    for (double points = start - 0.5; points >= floorPoints - 1e-9; points -= 0.5) {
        out.font.setPointSizeF(points * qtPerPoint);
        if (out.size().width() <= maxWidth)
            return out;
    }
    // The smaller of the two sizes is used so that a label that began below the floor is not
    // enlarged: from 10 with a floor of 11 it stays at 10 and is only cut.
    out.font.setPointSizeF(std::min(start, floorPoints) * qtPerPoint);
    out.text = QFontMetricsF(out.font).elidedText(text, Qt::ElideRight, std::max(0.0, maxWidth));
    return out;
}

void BrandText::drawElided(QPainter& painter, QPointF topLeft, double maxWidth) const
{
    const QFontMetricsF metrics(font);
    BrandText cut = *this;
    cut.text = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    cut.draw(painter, topLeft);
}

void BrandText::drawFitted(QPainter& painter, QPointF topLeft, double maxWidth,
                           double floorPoints) const
{
    const BrandText fit = fitted(maxWidth, floorPoints);
    // A shrunk line is centred in the height of the full-size one: if 16 becomes 12, it is drawn 2
    // lower, so the label keeps its place in the row.
    fit.draw(painter, topLeft + QPointF(0, (size().height() - fit.size().height()) / 2));
}

// Breaks the text into lines no wider than `width` and stores each with its baseline measured from
// the top of the block. A `maxLines` or `maxHeight` of zero or less sets no limit.
WrappedText::WrappedText(QString text, QFont font, double width, double lineSpacing, int maxLines,
                         double maxHeight)
    : font_(std::move(font))
{
    // QTextLayout starts a new line at a line separator but not at a newline character. One
    // character replaces one, and the layout gets this same string, so its positions can be used
    // to cut pieces out of `text`.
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
        // The line's length and height are known only after it has been given a width, so this
        // comes before they are read.
        line.setLineWidth(width);
        const bool lastAllowedByCount = maxLines > 0 && int(lines_.size()) + 1 == maxLines;
        // Takes the next line to be as tall as this one. With lines of 16, spacing 4 and a limit
        // of 50, the first line passes (36), but the second would need 56 and becomes the last.
        // The first line is kept even when it is taller than the limit itself.
        const bool nextWouldOverflow =
            maxHeight > 0 && y + line.height() + lineSpacing + line.height() > maxHeight;
        QString shown = text.mid(line.textStart(), line.textLength());
        const bool more = line.textStart() + line.textLength() < text.size();
        // The whole remainder is handed to the eliding, not just this line's piece, which fits and
        // would get no ellipsis. Line breaks in it become spaces, so a short remainder can appear
        // whole: "a" and "b" on separate lines with `maxLines` 1 give "a b".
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
        // A line's length includes the separator that ended it, which must not be drawn.
        while (shown.endsWith(QChar::LineSeparator))
            shown.chop(1);
        widest = std::max(widest, line.naturalTextWidth());
        lines_.push_back({shown, y + line.ascent()});
        // Taken before the spacing is added, so the block's height ends with its last line: two
        // lines of 16 with spacing 4 make 36, not 40.
        bottom = y + line.height();
        y += line.height() + lineSpacing;
    }
    layout.endLayout();
    size_ = QSizeF(widest, bottom);
}

void WrappedText::draw(QPainter& painter, QPointF topLeft, const QColor& color) const
{
    draw(painter, QRectF(topLeft, size_), color, Qt::AlignLeft);
}

void WrappedText::draw(QPainter& painter, const QRectF& box, const QColor& color,
                       Qt::Alignment horizontal) const
{
    painter.save();
    painter.setFont(font_);
    painter.setPen(color);
    const QFontMetricsF metrics(font_);
    for (const Line& line : lines_) {
        // Each line is aligned by its own width: a line of 120 in a box of 200 starts at 40 when
        // centred and at 80 when right-aligned. Other flags leave it at the left edge. The box's
        // height is not used; lines run down from its top.
        const double width = metrics.horizontalAdvance(line.text);
        double x = box.left();
        if (horizontal & Qt::AlignHCenter)
            x += (box.width() - width) / 2;
        else if (horizontal & Qt::AlignRight)
            x += box.width() - width;
        painter.drawText(QPointF(x, box.top() + line.baseline), line.text);
        if (TextAudit::active())
            TextAudit::drawn(
                painter, line.text,
                QRectF(x, box.top() + line.baseline - metrics.ascent(), width, metrics.height()));
    }
    painter.restore();
}

BrandView::BrandView(QWidget* parent) : QWidget(parent)
{
    BrandAccessible::install();
    // Having `this` as the context object ends the connection when the view is destroyed, so the
    // lambda is not called on a dead view.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { update(); });
}

void BrandView::changeEvent(QEvent* event)
{
    // Only a repaint is asked for here; the event still goes on to QWidget, which does its own
    // work for these and other changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace zevrin
