#pragma once
// The editor window's texts: the painted label on one line, centred in its height, so that the
// labels of a row share a baseline. The inspector's detail may break onto lines when it does not
// fit on one (`Wrap::words`). Nothing of its own is painted or kept here.
//
// Main thread only.

#include "Foundation/Controls/PaintedLabel.h"

namespace zevrin {

class EditorLabel : public PaintedLabel
{
    Q_OBJECT
public:
    EditorLabel(QFont font, Brand::DynamicColor color, QWidget* parent = nullptr)
        : PaintedLabel(QString(), std::move(font), color, Lines::one, parent)
    {
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    enum class Wrap { none, words };
    void setWrap(Wrap wrap) { setLines(wrap == Wrap::words ? Lines::wrap : Lines::one); }
    Wrap wrap() const { return lines() == Lines::wrap ? Wrap::words : Wrap::none; }
};

// The system font with digits of equal width, for times.
QFont monospacedDigitFont(double sizePoints, QFont::Weight weight);

} // namespace zevrin
