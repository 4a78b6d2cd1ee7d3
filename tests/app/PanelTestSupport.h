#pragma once
// Helpers for the tests of the editor's popover panels: what a panel reported, and a slider
// gesture made with the mouse.

#include "Foundation/Controls/BrandSlider.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

namespace zevrin::testing {

template <class Look> struct PanelReport
{
    Look look;
    bool dragging = false;
};

// Press at one x, drag to another and release, on the slider's middle line.
inline void dragSliderAcross(BrandSlider& slider, int fromX, int toX)
{
    const int y = slider.height() / 2;
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(fromX, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(toX, y), QPointF(toX, y), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(&slider, &move);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(toX, y));
}

} // namespace zevrin::testing
