/*
 * Sends mouse events to the blur box view and compares the callbacks it fires with an expected
 * text. Recorder appends each callback to one log, so order, box index and coordinates are checked
 * in a single comparison. Boxes are fractions of the picture, while the mouse works in view
 * points, so the tests convert between the two.
 */
#include "Editor/BlurBoxesView.h"

#include "ControlTestSupport.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

// A release reports no held button, as Qt does for real ones. sendEvent delivers at once, so the
// log is complete on return.
void mouse(QWidget& view, QEvent::Type type, QPointF p)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, view.mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

// Three decimals absorb rounding errors. A value from 0 to 1 takes five characters and a comma, so
// substr(12) leaves width and height.
std::string text(const BlurBox& b)
{
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%.3f,%.3f,%.3f,%.3f", b.x, b.y, b.w, b.h);
    return buffer;
}

// An 800 × 400 view at 16:9 whose callbacks write what they were called with.
struct Recorder
{
    BlurBoxesView view;
    std::string log;

    Recorder()
    {
        view.resize(800, 400);
        view.onSelect = [this](std::optional<int> i) {
            log += "select " + (i ? std::to_string(*i) : std::string("none")) + "; ";
        };
        view.onBegin = [this] { log += "begin; "; };
        view.onChange = [this](int i, BlurBox b) {
            log += "change " + std::to_string(i) + " " + text(b) + "; ";
        };
        view.onFinish = [this] { log += "finish; "; };
        // The box is logged but not put into view.boxes; the returned index is the one that later
        // changes of the drag are reported under.
        view.onAdd = [this](BlurBox b) -> std::optional<int> {
            log += "add " + text(b) + "; ";
            return int(view.boxes.size());
        };
    }
};

} // namespace

TEST(BlurBoxesView, PictureIsFittedAndCentred)
{
    BlurBoxesView view;
    view.resize(800, 400);
    // At 16:9 a height of 400 gives a width of 711.1, and half of the remaining 88.9 is the left
    // margin.
    EXPECT_NEAR(view.picture().x(), 44.444, 0.001);
    EXPECT_NEAR(view.picture().width(), 711.111, 0.001);
    EXPECT_EQ(view.picture().height(), 400);
    // Two equal points give the smallest box, kept inside at the right edge.
    EXPECT_EQ(text(view.box({200, 100}, {200, 100})).substr(12), "0.020,0.020");
    // The picture ends at 755.6, so 790 lies beyond it; the smallest width of 0.02 then puts x at
    // 1 - 0.02 = 0.98.
    EXPECT_NEAR(view.box({790, 100}, {790, 100}).x, 0.98, 1e-9);
    // A box drawn from outside the picture is clamped to its edges.
    EXPECT_EQ(text(view.box({0, -20}, {400, 500})),
              text({0, 0, (400 - 400.0 / 9) / (6400.0 / 9), 1}));
}

TEST(BlurBoxesView, PressDragReleaseTable)
{
    // Box 0 lies under box 1, whose top-left corner is on box 0's body.
    const std::vector<BlurBox> boxes{{0.1, 0.1, 0.3, 0.4}, {0.3, 0.3, 0.2, 0.2}};
    const double px = 400.0 / 9, pw = 6400.0 / 9;
    // Turns picture fractions into view points: at(0.5, 0.5) is (400, 200), the middle of the
    // view.
    auto at = [&](double fx, double fy) { return QPointF(px + fx * pw, fy * 400); };
    struct Case
    {
        const char* name;
        std::optional<int> selected;
        QPointF press;
        QPointF drag;
        std::string expected;
    };
    // A dragged corner lands on the pointer itself, without the few points by which the press
    // missed it, and the opposite corner stays. In the body case the pointer goes 0.7 left and
    // 0.05 down, so x stops at 0 and y becomes 0.15. The last drag is about 5.7 points long, just
    // short of the 6 that start a new box.
    const Case cases[] = {
        {"left of the picture: nothing but a deselect", {}, {30, 200}, {33, 202}, "select none; "},
        {"a corner beats the body it lies on",
         {},
         at(0.3, 0.3) + QPointF(6, 6),
         at(0.4, 0.4),
         "select 1; begin; change 1 " + text({0.4, 0.4, 0.1, 0.1}) + "; finish; "},
        {"a corner beats the body of a box on top",
         {},
         at(0.4, 0.5) + QPointF(-5, -5),
         at(0.35, 0.45),
         "select 0; begin; change 0 " + text({0.1, 0.1, 0.25, 0.35}) + "; finish; "},
        {"body moves, stopped at the left edge with its width",
         {},
         at(0.2, 0.2),
         at(-0.5, 0.25),
         "select 0; begin; change 0 " + text({0, 0.15, 0.3, 0.4}) + "; finish; "},
        {"a new box after 6 points",
         {},
         at(0.7, 0.7),
         at(0.8, 0.9),
         "select none; begin; add " + text({0.7, 0.7, 0.1, 0.2}) + "; finish; "},
        {"short drag on the picture only deselects",
         {},
         at(0.7, 0.7),
         at(0.7, 0.7) + QPointF(4, 4),
         "select none; "},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.view.boxes = boxes;
        r.view.selected = c.selected;
        mouse(r.view, QEvent::MouseButtonPress, c.press);
        mouse(r.view, QEvent::MouseMove, c.drag);
        mouse(r.view, QEvent::MouseButtonRelease, c.drag);
        EXPECT_EQ(r.log, c.expected) << c.name;
    }
}

TEST(BlurBoxesView, MovesAreMeasuredFromThePress)
{
    Recorder r;
    r.view.boxes = {{0.1, 0.1, 0.2, 0.2}};
    const QPointF press = r.view.boxRect(r.view.boxes[0]).center();
    mouse(r.view, QEvent::MouseButtonPress, press);
    // 500 points are about 0.7 of the width, far more than the 0.1 to the left edge, so the box
    // stops at 0.
    mouse(r.view, QEvent::MouseMove, press - QPointF(500, 0));
    r.log.clear();
    // Back from beyond the edge: the box follows the pointer again at once.
    mouse(r.view, QEvent::MouseMove, press + QPointF(0.1 * r.view.picture().width(), 0));
    // 0.1 right of the press gives x = 0.1 + 0.1. Adding up steps from the stopped box would give
    // 0.8 instead.
    EXPECT_EQ(r.log, "change 0 " + text({0.2, 0.1, 0.2, 0.2}) + "; ");
}

TEST(BlurBoxesView, NewBoxKeepsThePressFixedAndDisabledIgnoresPresses)
{
    Recorder r;
    const QPointF start(400, 200);
    mouse(r.view, QEvent::MouseButtonPress, start);
    // Long enough to start a new box, which onAdd numbers 0 because the list is empty.
    mouse(r.view, QEvent::MouseMove, start + QPointF(20, 20));
    r.log.clear();
    mouse(r.view, QEvent::MouseMove, start - QPointF(20, 20));
    // The pointer has crossed to the other side of the press, which is now the bottom right
    // corner.
    EXPECT_EQ(r.log, "change 0 " + text(r.view.box(start - QPointF(20, 20), start)) + "; ");

    Recorder off;
    off.view.boxes = {{0.1, 0.1, 0.2, 0.2}};
    off.view.setEnabled(false);
    // The point lies inside the box, at about (0.22, 0.25) of the picture, so an enabled view
    // would have logged a selection.
    QTest::mouseClick(&off.view, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_EQ(off.log, "");
}
