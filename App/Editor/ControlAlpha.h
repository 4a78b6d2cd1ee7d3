#pragma once
// Dimming a control: alpha 1 takes any effect off (drawing through one costs an offscreen pass),
// anything less puts one opacity effect on the control or reuses the one it has.

class QWidget;

namespace zevrin {

void setControlAlpha(QWidget* view, double alpha);

} // namespace zevrin
