#pragma once
// Fading a control of an editor panel that is off: drawn at an alpha below 1 through an opacity
// effect, which only the faded state carries (drawing through one costs an offscreen pass).

class QWidget;

namespace zevrin::PanelFade {

void setAlpha(QWidget& view, double alpha);
// 1 without an effect.
double alpha(const QWidget& view);

} // namespace zevrin::PanelFade
