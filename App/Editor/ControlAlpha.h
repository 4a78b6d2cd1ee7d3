#pragma once
// Dimming a control: alpha 1 takes any effect off (drawing through one costs an offscreen pass),
// anything less puts one opacity effect on the control or reuses the one it has.

class QWidget;

namespace zevrin {

void setControlAlpha(QWidget* view, double alpha);
// A control that is off takes no clicks and is dimmed to `offAlpha`; one that is on is opaque.
void setControlOn(QWidget* view, bool on, double offAlpha = 0.4);

} // namespace zevrin
