#pragma once
// What the hand-painted controls share: the appearance a widget is drawn in, measured and
// wrapped text, symbols, the outlined card shape, and the base class that repaints a control
// whenever the appearance changes. Sizes are points, one logical pixel each; fonts come from
// `systemFont`.

#include "Foundation/Brand.h"
#include "Foundation/SystemFont.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace zevrin {

namespace BrandPaint {

// The appearance `widget` draws in: the nearest override set with `setAppearance` on it or an
// ancestor, else the desktop's.
bool isDark(const QWidget* widget);
// Forces (or with nullopt releases) the appearance of `widget` and everything inside it, and
// repaints them. The gallery and the tests use it; windows normally follow the desktop.
void setAppearance(QWidget* widget, std::optional<bool> dark);

// Fill or stroke `rect` as a rounded rectangle.
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& fill);
void strokeRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& stroke,
                   double width = 1.0);

// The outlined card shape every control uses: `bounds` inset by half a point (so the 1-point
// outline falls on whole pixels), filled, then stroked 1 point wide.
void drawCard(QPainter& painter, const QRectF& bounds, double radius, const QColor& fill,
              const QColor& stroke);

// Draws the symbol named `symbol` at its natural size for `sizePoints`, centred on `centre`, in
// `color`. Returns false (and draws nothing) when there is no such symbol.
bool drawSymbol(QPainter& painter, const QString& symbol, QPointF centre, double sizePoints,
                QFont::Weight weight, const QColor& color);

} // namespace BrandPaint

// One line of text in one font and colour, measured and drawn the same way.
struct BrandText
{
    QString text;
    QFont font;
    QColor color;

    // Width is the advance of the text, height the font's line height.
    QSizeF size() const;
    // Draws with the top-left corner of the line box at `topLeft`.
    void draw(QPainter& painter, QPointF topLeft) const;
    // Draws cut with an ellipsis at `maxWidth`.
    void drawElided(QPainter& painter, QPointF topLeft, double maxWidth) const;
    // The line made to fit a box of a fixed width: unchanged when it fits, else in a font made
    // smaller half a point at a time down to `floorPoints`, else at that size cut with an
    // ellipsis. Labels of controls with a fixed size use it; controls sized from their text grow
    // instead.
    BrandText fitted(double maxWidth, double floorPoints) const;
    // Draws the line fitted to `maxWidth`, a smaller font keeping the line's vertical centre.
    void drawFitted(QPainter& painter, QPointF topLeft, double maxWidth, double floorPoints) const;
};

// A text wrapped at word boundaries into a width, with optional extra space between lines and
// an optional limit on lines (the last shown line then ends with an ellipsis).
class WrappedText
{
public:
    WrappedText() = default;
    WrappedText(QString text, QFont font, double width, double lineSpacing = 0, int maxLines = 0,
                double maxHeight = 0);

    // Height of the shown lines (extra spacing between lines only), and the widest line.
    QSizeF size() const { return size_; }
    void draw(QPainter& painter, QPointF topLeft, const QColor& color) const;
    // Draws each line placed across `box`'s width by `horizontal` (left, centre or right).
    void draw(QPainter& painter, const QRectF& box, const QColor& color,
              Qt::Alignment horizontal) const;

private:
    struct Line
    {
        QString text;
        double baseline = 0; // from the top of the first line
    };
    QFont font_;
    std::vector<Line> lines_;
    QSizeF size_;
};

// Base of every control: repaints whenever the appearance changes, so that palette colours are
// resolved again at the next paint.
class BrandView : public QWidget
{
    Q_OBJECT
public:
    explicit BrandView(QWidget* parent = nullptr);

protected:
    bool dark() const { return BrandPaint::isDark(this); }
    QColor resolve(const Brand::DynamicColor& color) const { return color.resolved(dark()); }
    void changeEvent(QEvent* event) override;
};

} // namespace zevrin
