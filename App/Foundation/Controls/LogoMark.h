#pragma once
// The colour logo mark drawn to the view's width (the mark's box is 200 by 156 units), from the
// top-left corner. Its colours are fixed, so it looks the same in light and dark.

#include <QWidget>

namespace zevrin {

class LogoMark : public QWidget
{
    Q_OBJECT
public:
    explicit LogoMark(QWidget* parent = nullptr);

    // The height that shows the whole mark at `width`.
    static double heightFor(double width) { return width * 156.0 / 200.0; }
    static double widthFor(double height) { return height * 200.0 / 156.0; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zevrin
