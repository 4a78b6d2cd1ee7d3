#pragma once
// Items drawn as text on a canvas: typed annotations (TextItem) and numbered step badges
// (StepItem, a filled circle with a number). Both are objects with identity: undo records, the
// selection, the text editor and the sticky-ink engine hold the very item and change it in
// place, so items live in std::shared_ptr and are never copied.
//
// Coordinates are canvas points (origin top-left, y down); one point is one Qt logical pixel.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

namespace zevrin {

class TextItem
{
public:
    // The text with its styling: what is drawn and measured.
    struct Attributed
    {
        QString text;
        QFont font;
        QColor color;
    };

    TextItem(QString textValue, Point originValue, RGBA colorValue, double fontSizeValue);
    virtual ~TextItem();
    TextItem(const TextItem&) = delete;
    TextItem& operator=(const TextItem&) = delete;

    // The text in the semibold system font of `fontSize`, in `color` (red when the colour has
    // a component that is not a finite number).
    virtual Attributed attributed() const;
    // The area the text covers: at `origin`, its measured size rounded up to whole points.
    virtual Rect bounds() const;
    // Where a click finds the item: the bounds with a margin that is easy to hit.
    virtual Rect hitBounds() const;
    virtual bool isEditable() const;
    virtual void draw(QPainter& painter) const;

    // Texts of any length are laid out in an area this large, so they never wrap.
    static constexpr double layoutExtent = 10000;

    QString text; // may hold line breaks
    Point origin; // top-left corner of the text
    RGBA color;
    double fontSize; // for a step badge: its diameter
};

class StepItem final : public TextItem
{
public:
    StepItem(int number, Point center, RGBA colorValue, double diameter);

    Rect bounds() const override;
    Rect hitBounds() const override;
    bool isEditable() const override;
    void draw(QPainter& painter) const override;

    // The number's font size as a share of the diameter: two-digit numbers get a smaller one.
    static double numberSizeFactor(const QString& text);
    // Black on light badges, white on dark ones.
    static QColor numberColor(const RGBA& badge);
};

using TextItemPtr = std::shared_ptr<TextItem>;

// The colour as Qt draws it; none when a component is not a finite number.
std::optional<QColor> qColorFrom(const RGBA& color);

} // namespace zevrin
