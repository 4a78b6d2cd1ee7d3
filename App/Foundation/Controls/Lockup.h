#pragma once
// The logo mark with the product name "Zevrin" beside it: the mark `markHeight` high at the left
// edge, 8 points of space, then the name in the semibold system font; both centred vertically.

#include "Foundation/Controls/BrandControls.h"

namespace zevrin {

class LogoMark;

class Lockup : public BrandView
{
    Q_OBJECT
public:
    static constexpr double spacing = 8;

    Lockup(double markHeight, double fontSize, QWidget* parent = nullptr);

    double markHeight() const { return size_; }
    double markWidth() const { return size_ * 200.0 / 156.0; }
    // The product name as drawn.
    BrandText name() const;
    LogoMark* mark() const { return mark_; }
    // Width: mark width + 8 + the name's width rounded up; height: the larger of the mark's
    // height and the name's height rounded up.
    QSizeF intrinsicSize() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMark();

    LogoMark* mark_;
    double size_;
    QFont font_;
};

} // namespace zevrin
