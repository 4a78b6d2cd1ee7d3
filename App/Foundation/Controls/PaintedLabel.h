#pragma once
// A text painted with the Brand palette, in one font and one palette colour: every label of the
// hand-painted windows (settings, shortcuts, feedback, tour, editor, phone pen). It takes no input
// and resolves its colours at every paint, so it follows light and dark by itself; its text is its
// accessible name. The text is laid out in the label's contents rectangle.
//
// One line (`Lines::one`) is cut with an ellipsis where it does not fit, at the end or in the
// middle; it may instead first take a smaller font (`setShrinkToFit`), and may be followed by a
// second run in a font and colour of its own. Wrapped text (`Lines::wrap`) breaks at words, with
// optional extra space between lines, and ends with an ellipsis where the height runs out unless
// the owner sizes the label to its text (`setCutAtHeight(false)`).
//
// Text sits at the top of the label, or centred in its height: a centred line sits on its font's
// own line box, so that labels side by side share a baseline whatever glyphs they hold, and
// centred wrapped text is broken onto lines only when it does not fit on one.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <Qt>

#include <optional>

namespace zevrin {

class PaintedLabel : public BrandView
{
    Q_OBJECT
public:
    enum class Lines { one, wrap };

    PaintedLabel(QString text, QFont font, Brand::DynamicColor color, Lines lines,
                 QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);
    const QFont& font() const { return font_; }
    Brand::DynamicColor color() const { return color_; }
    void setColor(Brand::DynamicColor color);
    Lines lines() const { return lines_; }
    void setLines(Lines lines);
    // Left (the default), centre or right, and top (the default) or centred in the height; a
    // direction the flags do not name keeps its setting.
    void setAlignment(Qt::Alignment alignment);
    // Where a line too long for the label is cut (the end by default).
    void setElideMode(Qt::TextElideMode mode);
    // A text in its own font and colour that follows on the same line.
    void setSecondRun(QString text, QFont font, Brand::DynamicColor color);
    // Extra space between wrapped lines.
    void setLineSpacing(double spacing);
    // A line too wide takes a font smaller half a point at a time, down to `floorPoints`, before
    // it is cut: for labels of a fixed size.
    void setShrinkToFit(double floorPoints);
    // Whether wrapped text stops with an ellipsis where the height runs out (the default).
    void setCutAtHeight(bool cut);

    // The width of the whole text on one line, the second run included, rounded up.
    double textWidth() const;
    // The size the text needs: one line is its advance by the line height; wrapped text is
    // measured in `width` and never taller than `maxHeight`. Both rounded up.
    static QSizeF fittingSize(const QString& text, const QFont& font);
    static double wrappedHeight(const QString& text, const QFont& font, double width,
                                double maxHeight);
    // This label's own text wrapped in `width` with its line spacing, at most `maxHeight` when
    // that is positive; none for no text.
    double wrappedHeight(double width, double maxHeight = 0) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawLine(QPainter& painter, const QRectF& box, const QColor& color) const;

    QString text_;
    QFont font_;
    Brand::DynamicColor color_;
    Lines lines_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    struct Run
    {
        QString text;
        QFont font;
        Brand::DynamicColor color;
    };
    std::optional<Run> second_;
    double lineSpacing_ = 0;
    std::optional<double> shrinkFloor_;
    bool cutAtHeight_ = true;
};

} // namespace zevrin
