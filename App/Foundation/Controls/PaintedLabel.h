#pragma once
// A text painted with the Brand palette, in one font and one palette colour: the labels of the
// keyboard-shortcuts window, the feedback form and the phone-pen window. It takes no input and
// resolves its colour at every paint, so it follows light and dark by itself. One-line labels cut
// their text with an ellipsis; wrapping labels break at words and clip at their bottom edge.

#include "Foundation/Controls/BrandControls.h"

#include <Qt>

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
    void setAlignment(Qt::Alignment horizontal);

    // The size the text needs: one line is its advance by the line height; wrapped text is
    // measured in `width` and never taller than `maxHeight`. Both rounded up.
    static QSizeF fittingSize(const QString& text, const QFont& font);
    static double wrappedHeight(const QString& text, const QFont& font, double width,
                                double maxHeight);
    // This label's own text wrapped in `width`, at most `maxHeight` when that is positive.
    double wrappedHeight(double width, double maxHeight = 0) const
    {
        return wrappedHeight(text_, font_, width, maxHeight);
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    Brand::DynamicColor color_;
    Lines lines_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace zevrin
