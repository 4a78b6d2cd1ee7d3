// Which canvas gets the pointer while the overlay is cut down to its ink (no compositing): the
// panel under the pointer holds it, hands it to the panel of another display when the pointer
// moves there between strokes, and passes a tablet pen's clicks on our windows floating above
// on to them, as it does the mouse's.

#include "OverlayFixture.h"

#include "Overlay/OverlayPanel.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/WindowLevels.h"

#include <QCursor>
#include <QWidget>

#include <memory>

namespace {

using zevrin::OverlayPanel;
using zevrin::Tool;

// A control of one of our floating windows (the edit bar, the colour panel) that counts the
// clicks it gets.
class CountingControl : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

class OverlayPanelPointerFixture : public zevrin::test::OverlayFixture
{
protected:
    void SetUp() override
    {
        OverlayFixture::SetUp();
        displays = {{1, QRect(0, 0, 800, 600), nullptr}, {2, QRect(800, 0, 800, 600), nullptr}};
        makeOverlay();
        for (const auto& [number, entry] : overlay->entries())
            entry.panel->setShapedToInk(true);
        QCursor::setPos(200, 200);
        overlay->setTool(Tool::pen);
        ASSERT_TRUE(overlay->drawMode());
    }
    void TearDown() override
    {
        if (QWidget::mouseGrabber())
            QWidget::mouseGrabber()->releaseMouse();
        OverlayFixture::TearDown();
    }
    OverlayPanel& panel(std::uint32_t number) { return *overlay->entries().at(number).panel; }
};

} // namespace

// Suites are named after the type they test.
using OverlayPanelPointer = OverlayPanelPointerFixture;

TEST_F(OverlayPanelPointer, OnlyThePanelUnderThePointerHoldsItAndHandsItOn)
{
    EXPECT_EQ(QWidget::mouseGrabber(), &canvas(1));
    // The pointer moves to the other display between strokes: that display's canvas takes it
    // and sees the move.
    send(canvas(1), QEvent::MouseMove, QPointF(1000, 300), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(QWidget::mouseGrabber(), &canvas(2));
    // A stroke drawn there lands on its canvas.
    drag(canvas(2), {{200, 300}, {260, 310}, {320, 330}});
    EXPECT_EQ(canvas(2).strokes().size(), 1u);
    EXPECT_TRUE(canvas(1).strokes().empty());
    // A press that arrives before any move hands over too, and starts the stroke there.
    send(canvas(2), QEvent::MouseButtonPress, QPointF(-600, 100), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(QWidget::mouseGrabber(), &canvas(1));
    send(canvas(1), QEvent::MouseMove, QPointF(240, 120), Qt::NoButton, Qt::LeftButton);
    send(canvas(1), QEvent::MouseButtonRelease, QPointF(240, 120), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(canvas(1).strokes().size(), 1u);
    EXPECT_EQ(canvas(2).strokes().size(), 1u);
    // A stroke dragged across the border stays on the canvas it began on.
    drag(canvas(1), {{700, 300}, {790, 300}, {900, 300}});
    EXPECT_EQ(QWidget::mouseGrabber(), &canvas(1));
    EXPECT_EQ(canvas(1).strokes().size(), 2u);

    overlay->setDrawMode(false);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(OverlayPanelPointer, APenOnAFloatingWindowClicksItInsteadOfDrawing)
{
    QWidget floating;
    zevrin::FloatingWindow::make(&floating, zevrin::WindowLevels::status + 1);
    floating.setGeometry(300, 250, 200, 100);
    auto* control = new CountingControl(&floating);
    control->setGeometry(0, 0, 200, 100);
    floating.show();

    tablet(canvas(1), QEvent::TabletMove, QPointF(350, 300), 0, Qt::NoButton);
    tablet(canvas(1), QEvent::TabletPress, QPointF(350, 300), 0.7, Qt::LeftButton);
    tablet(canvas(1), QEvent::TabletMove, QPointF(360, 305), 0.7, Qt::LeftButton);
    tablet(canvas(1), QEvent::TabletRelease, QPointF(360, 305), 0, Qt::NoButton);
    EXPECT_EQ(control->presses, 1);
    EXPECT_EQ(control->releases, 1);
    EXPECT_TRUE(canvas(1).strokes().empty());

    // Beside it the pen draws.
    tablet(canvas(1), QEvent::TabletPress, QPointF(100, 100), 0.7, Qt::LeftButton);
    tablet(canvas(1), QEvent::TabletMove, QPointF(150, 120), 0.7, Qt::LeftButton);
    tablet(canvas(1), QEvent::TabletRelease, QPointF(150, 120), 0, Qt::NoButton);
    EXPECT_EQ(canvas(1).strokes().size(), 1u);
    EXPECT_EQ(control->presses, 1);
}
