/*
 * Checks how a slider turns pointer positions into values and back, when it calls onChange, and
 * which colours it paints. The first test covers the arithmetic through direct calls. The second
 * drives the widget with mouse events and collects the callbacks in a list, so their order and
 * number are compared together. The third renders the widget in both appearances and samples
 * single pixels.
 */
#include "Foundation/Controls/BrandSlider.h"

#include "ControlTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

// Equality is exact on the double, which works because the sampled positions divide evenly: (100 -
// 9) / 182 is 0.5.
struct Report
{
    double value;
    bool dragging;
    bool operator==(const Report&) const = default;
};

} // namespace

TEST(BrandSlider, TrackAndValuesFromThePointer)
{
    BrandSlider slider;
    slider.resize(200, 24);
    EXPECT_EQ(slider.trackRect(), QRectF(9, 10, 182, 4));
    const struct
    {
        double x;
        double value;
    } cases[] = {{100, 91.0 / 182}, {9, 0}, {191, 1}, {-30, 0}, {400, 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(slider.valueAt(c.x), c.value) << c.x;

    slider.setRange({10, 20});
    EXPECT_DOUBLE_EQ(slider.valueAt(100), 10 + 10 * 91.0 / 182);
    slider.setValue(15);
    EXPECT_DOUBLE_EQ(slider.knobCentreX(), 100);
    slider.setValue(30); // not clamped
    // The fraction is (30 - 10) / 10 = 2, which puts the knob at 373, beyond the 200-point widget.
    EXPECT_DOUBLE_EQ(slider.knobCentreX(), 9 + 2 * 182);

    // Equal bounds: the knob at the left and every click sets that bound.
    slider.setRange({5, 5});
    slider.setValue(5);
    EXPECT_DOUBLE_EQ(slider.knobCentreX(), 9);
    EXPECT_DOUBLE_EQ(slider.valueAt(150), 5);

    // A track narrower than a point divides by one.
    slider.setRange({0, 1});
    // Margins of 9 on both sides leave 18 - 18 = 0 for the track, so the result is (9.5 - 9) / 1.
    slider.resize(18, 24);
    EXPECT_DOUBLE_EQ(slider.valueAt(9.5), 0.5);
}

TEST(BrandSlider, ReportsDraggingThenOnceAtTheRelease)
{
    BrandSlider slider;
    slider.resize(200, 24);
    std::vector<Report> reports;
    slider.onChange = [&](double value, bool dragging) { reports.push_back({value, dragging}); };

    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(100, 12));
    QMouseEvent move(QEvent::MouseMove, QPointF(191, 12), QPointF(191, 12), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(&slider, &move);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(191, 12));
    EXPECT_EQ(reports, (std::vector<Report>{{0.5, true}, {1, true}, {1, false}}));
    EXPECT_DOUBLE_EQ(slider.value(), 1);

    // A value set in code is not reported, so the count stays at three.
    slider.setValue(0.25);
    EXPECT_EQ(reports.size(), 3u);

    slider.setEnabled(false);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_DOUBLE_EQ(slider.value(), 0.25);
}

TEST(BrandSlider, DrawsFilledPartAndWhiteKnob)
{
    for (Look look : {Look::light, Look::dark}) {
        BrandSlider slider;
        slider.resize(200, 24);
        // The knob is centred at x = 100, so 40 samples the filled part and 160 the rest.
        slider.setValue(0.5);
        const QImage image = render(slider, look);
        EXPECT_TRUE(near(pixel(image, 40, 12), resolved(Brand::ink, look)));
        EXPECT_TRUE(near(pixel(image, 160, 12), resolved(Brand::soft2, look)));
        EXPECT_TRUE(near(pixel(image, 100, 12), QColor(Qt::white)));
        const QColor top = pixel(image, 100, 3.5);
        EXPECT_TRUE(near(top, resolved(Brand::edge, look), 40))
            << top.name(QColor::HexArgb).toStdString();
    }
}
