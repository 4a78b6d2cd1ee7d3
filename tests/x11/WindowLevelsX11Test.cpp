#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/WindowLevels.h"
#include "Platform/X11/X11.h"
#include "X11TestSupport.h"

#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zevrin;
using namespace zevrin::test;

namespace {

// An opaque floating square that counts the presses it receives.
class ClickTarget : public QWidget
{
public:
    ClickTarget(int level, QRect geometry, QColor colour) : colour_(colour)
    {
        FloatingWindow::make(this, level);
        setAttribute(Qt::WA_TranslucentBackground, false);
        setGeometry(geometry);
    }
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }

private:
    QColor colour_;
};

// Positions of the windows in the root's stacking order, bottom = 0.
std::vector<long> stackPositions(const std::vector<QWidget*>& windows)
{
    const auto stack = rootStack();
    std::vector<long> out;
    for (QWidget* w : windows) {
        const auto it =
            std::find(stack.begin(), stack.end(), static_cast<xcb_window_t>(w->winId()));
        out.push_back(it == stack.end() ? -1 : it - stack.begin());
    }
    return out;
}

void showAndWait(QWidget& w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(syncWithServer());
}

} // namespace

TEST(WindowLevels, StacksRealWindowsByLevelOnTheServer)
{
    ClickTarget toast(33, QRect(40, 40, 80, 80), Qt::red);
    ClickTarget panel(25, QRect(60, 60, 80, 80), Qt::green);
    ClickTarget dialog(27, QRect(80, 80, 80, 80), Qt::blue);
    // Shown in the wrong order on purpose: levels win over showing order.
    showAndWait(toast);
    showAndWait(panel);
    showAndWait(dialog);
    auto pos = stackPositions({&panel, &dialog, &toast});
    ASSERT_GE(pos[0], 0);
    EXPECT_LT(pos[0], pos[1]);
    EXPECT_LT(pos[1], pos[2]);

    // Another window of the lowest level comes on top of that level only.
    ClickTarget secondPanel(25, QRect(100, 100, 80, 80), Qt::yellow);
    showAndWait(secondPanel);
    pos = stackPositions({&panel, &secondPanel, &dialog, &toast});
    EXPECT_LT(pos[0], pos[1]);
    EXPECT_LT(pos[1], pos[2]);
    EXPECT_LT(pos[2], pos[3]);

    WindowLevels::shared().raise(&panel);
    ASSERT_TRUE(syncWithServer());
    pos = stackPositions({&secondPanel, &panel, &dialog});
    EXPECT_LT(pos[0], pos[1]);
    EXPECT_LT(pos[1], pos[2]);
}

TEST(FloatingWindow, AnEmptyInputRegionLetsClicksThroughToTheWindowBeneath)
{
    const QRect area(300, 300, 200, 200);
    ClickTarget beneath(25, area, Qt::darkGreen);
    ClickTarget above(26, area, Qt::darkBlue);
    showAndWait(beneath);
    showAndWait(above);

    FloatingWindow::setInputRegion(&above, QRegion());
    click(area.center());
    EXPECT_TRUE(waitFor([&] { return beneath.presses == 1; }));
    EXPECT_EQ(above.presses, 0);

    // Input back on a part of the window only: a click there lands on it, one elsewhere
    // still goes through.
    FloatingWindow::setInputRegion(&above, QRegion(0, 0, 50, 50));
    click(area.topLeft() + QPoint(10, 10));
    EXPECT_TRUE(waitFor([&] { return above.presses == 1; }));
    click(area.center());
    EXPECT_TRUE(waitFor([&] { return beneath.presses == 2; }));

    FloatingWindow::resetInputRegion(&above);
    click(area.center());
    EXPECT_TRUE(waitFor([&] { return above.presses == 2; }));
    EXPECT_EQ(beneath.presses, 2);
}
