/*
 * Checks the slider's static arithmetic first, then a live widget fed with hand-made mouse and
 * wheel events. Both kinds of input give a value from 1 to 40, and the callback log shows that
 * only real changes are reported.
 */
#include "Toolbar/SizeSlider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

using namespace zevrin;

TEST(SizeSlider, ValueFromThePointer)
{
    // A 76-point slider: 64 points of travel between the knob's halves.
    struct Case
    {
        double x;
        double value;
    } cases[] = {{-10, 1}, {0, 1}, {6, 1}, {38, 21}, {70, 40}, {200, 40}};
    // At x = 38 the knob has gone (38 - 6) / 64, half its way: 1 + 0.5 * 39 = 20.5, which rounds
    // to 21. Left of 6 and right of 70 the value stays at its end.
    for (const Case& c : cases)
        EXPECT_EQ(SizeSlider::valueAt(c.x, 76), c.value) << c.x;
}

TEST(SizeSlider, WheelSteps)
{
    // Only the sign of the delta counts: 120 and -3 both move by one.
    EXPECT_EQ(SizeSlider::stepped(6, 120), 7);
    EXPECT_EQ(SizeSlider::stepped(6, -3), 5);
    EXPECT_EQ(SizeSlider::stepped(6, 0), 6);
    EXPECT_EQ(SizeSlider::stepped(40, 1), 40);
    EXPECT_EQ(SizeSlider::stepped(1, -1), 1);
}

TEST(SizeSlider, ChangesOnlyWhenTheValueChanges)
{
    SizeSlider slider;
    slider.resize(76, 18);
    std::vector<double> changes;
    slider.onChange = [&](double v) { changes.push_back(v); };
    auto press = [&](double x, QEvent::Type type) {
        QMouseEvent event(type, QPointF(x, 9), QPointF(x, 9), QPointF(x, 9), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
    };
    press(0, QEvent::MouseButtonPress);
    // Same spot, same value: no second 1 in the log.
    press(0, QEvent::MouseMove);
    press(200, QEvent::MouseMove);
    auto wheel = [&](QPoint angle) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&slider, &event);
    };
    wheel({0, 120});  // already 40
    wheel({120, 0});  // horizontal only
    wheel({0, -120}); // 39
    EXPECT_EQ(changes, (std::vector<double>{1, 40, 39}));
    // A value set from code does not call onChange, so the log keeps its three entries.
    slider.setValue(12);
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_EQ(slider.value(), 12);
}
