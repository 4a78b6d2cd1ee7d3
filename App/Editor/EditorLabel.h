#pragma once
// A text of the editor window in one font and palette colour, on one line cut with an ellipsis
// where it does not fit (at the end or in the middle), or broken onto lines, aligned left or
// right. An optional second
// run in its own font and colour follows the first (the window's "Zevrin Editor" title).
// Takes no input; resolves its colours at every paint, so it follows light and dark.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <optional>

namespace zevrin {

class EditorLabel : public BrandView
{
    Q_OBJECT
public:
    EditorLabel(QFont font, Brand::DynamicColor color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setSecondRun(const QString& text, QFont font, Brand::DynamicColor color);
    void setElideMode(Qt::TextElideMode mode) { elide_ = mode; }
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    // `words`: a text too wide for one line breaks between words, its lines centred in the
    // height.
    enum class Wrap { none, words };
    void setWrap(Wrap wrap);
    Wrap wrap() const { return wrap_; }
    const QFont& font() const { return font_; }
    // Width of the whole text, rounded up.
    double textWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    Brand::DynamicColor color_;
    struct Run
    {
        QString text;
        QFont font;
        Brand::DynamicColor color;
    };
    std::optional<Run> second_;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    Wrap wrap_ = Wrap::none;
};

// The system font with digits of equal width, for times.
QFont monospacedDigitFont(double sizePoints, QFont::Weight weight);

} // namespace zevrin
