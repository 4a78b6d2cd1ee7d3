#pragma once
// The on/off switch: a 46 × 26 track with a round knob. A click flips it and reports the new
// state through `onChange`; setting the state from code reports nothing.

#include "Foundation/Controls/BrandControls.h"

#include <functional>

namespace zevrin {

class BrandSwitch : public BrandView
{
    Q_OBJECT
public:
    static constexpr double trackWidth = 46;
    static constexpr double trackHeight = 26;
    static constexpr double knobDiameter = 18;

    explicit BrandSwitch(bool isOn, QWidget* parent = nullptr);

    bool isOn() const { return isOn_; }
    // Shows the new state; never calls `onChange`.
    void setOn(bool isOn);

    // Called with the new state after the user flipped the switch.
    std::function<void(bool)> onChange;

    // The track and knob rectangles for a view of height `viewHeight`.
    static QRectF trackRect(double viewHeight);
    static QRectF knobRect(double viewHeight, bool isOn);

    // The same as a click; used by accessibility.
    void press();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool isOn_;
};

} // namespace zevrin
