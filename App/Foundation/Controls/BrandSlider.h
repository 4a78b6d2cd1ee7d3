#pragma once
// A horizontal slider with a round 18-point knob. It reports every change made with the mouse:
// with `dragging` true on the press and each drag, and once more with `dragging` false on the
// release, so that owners can preview during a drag and commit at its end. A value set from
// code is shown as it is (not clamped) and reported to nobody.

#include "Foundation/Controls/BrandControls.h"

#include <functional>

namespace zevrin {

class BrandSlider : public BrandView
{
    Q_OBJECT
public:
    struct Range
    {
        double lower = 0;
        double upper = 1;
        bool operator==(const Range&) const = default;
    };

    static constexpr double knob = 18;
    static constexpr double trackHeight = 4;

    explicit BrandSlider(QWidget* parent = nullptr);

    Range range() const { return range_; }
    void setRange(Range range);
    double value() const { return value_; }
    void setValue(double value);

    // Called after every change made with the mouse.
    std::function<void(double value, bool dragging)> onChange;

    // The track: inset by half the knob at each end, 4 high, centred vertically.
    QRectF trackRect() const;
    // The knob's centre x for the current value (not clamped).
    double knobCentreX() const;
    // The value a pointer at x sets: the fraction along the track, clamped to 0…1.
    double valueAt(double x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setFromPointer(double x, bool dragging);

    Range range_;
    double value_ = 0;
};

} // namespace zevrin
