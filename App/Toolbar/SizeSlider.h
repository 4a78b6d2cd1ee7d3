#pragma once
// The pen-size slider: whole values from 1 to 40. A click or drag puts the knob under the
// pointer, the mouse wheel steps by one; `onChange` runs only when the value really changes.
//
// Main thread only.

#include "Toolbar/ToolbarControl.h"

#include <functional>

namespace zevrin {

class SizeSlider : public ToolbarControl
{
    Q_OBJECT
public:
    static constexpr double lower = 1;
    static constexpr double upper = 40;
    static constexpr double knob = 12;

    explicit SizeSlider(QWidget* parent = nullptr);

    double value() const { return value_; }
    // Sets the shown value without calling onChange; redraws when it changed.
    void setValue(double value);

    std::function<void(double)> onChange;

    // The value a pointer at x (in the slider) stands for, for a slider `width` wide.
    static double valueAt(double x, double width);
    // The value after one wheel step from `value` (+1 for a positive delta, -1 for a
    // negative one, unchanged for zero).
    static double stepped(double value, double delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void change(double value);

    double value_ = 6;
};

} // namespace zevrin
