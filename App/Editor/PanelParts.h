#pragma once
// What the editor's popover panels share.
//
// Fading a control that is off: drawn at an alpha below 1 through an opacity effect, which only
// the faded state carries (drawing through one costs an offscreen pass).
//
// Gestures: a panel reports every change, with a flag saying whether a slider is still held;
// the editor records one undo step per gesture, so it is told when one starts (before its first
// report) and when it ends (after the report that is not dragging): a click is a whole gesture,
// a slider's is from press to release.

#include <functional>

class QWidget;

namespace zevrin {

class PanelGesture
{
public:
    std::function<void()> onBegin;
    std::function<void()> onFinish;

    // Runs `report` inside the gesture it belongs to.
    template <class Report> void run(bool dragging, Report report)
    {
        if (!running_) {
            running_ = true;
            if (onBegin)
                onBegin();
        }
        report();
        if (!dragging) {
            running_ = false;
            if (onFinish)
                onFinish();
        }
    }

private:
    bool running_ = false;
};

} // namespace zevrin

namespace zevrin::PanelFade {

void setAlpha(QWidget& view, double alpha);
// 1 without an effect.
double alpha(const QWidget& view);

} // namespace zevrin::PanelFade
