/*
 * Checks how the crop overlay maps a crop in fractions of the picture to view points, which handle
 * a point grabs, and what a drag reports. All tests use an 800 by 400 view, so the picture fills
 * the height and is centred between side bars. Drags are sent as press, move and release, and the
 * results are read from the overlay's three callbacks. Those callbacks only record, so the crop
 * under test changes only where a test assigns it.
 */
#include "Editor/CropOverlay.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

using Edges = CropOverlay::Edges;

// A release carries no held buttons while a press or move carries the left one, as real mouse
// events do.
void mouse(QWidget& view, QEvent::Type type, QPointF p)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, view.mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

} // namespace

TEST(CropOverlay, WholeCropBoxAndHandlesLieOnThePicture)
{
    CropOverlay view;
    view.resize(800, 400);
    // The 16:9 picture is 400 high and so 711.111 wide, which leaves (800 - 711.111) / 2 = 44.444
    // on each side.
    EXPECT_NEAR(view.box().x(), 44.444, 0.001);
    EXPECT_EQ(view.box().y(), 0);
    EXPECT_NEAR(view.box().width(), 711.111, 0.001);
    EXPECT_EQ(view.box().height(), 400);
    const auto handles = view.handles();
    ASSERT_EQ(handles.size(), 8u);
    // The order of the handles matters: index 2 is the bottom right corner and index 7 the middle
    // of the left side.
    EXPECT_EQ(handles[2].point, view.picture().bottomRight());
    EXPECT_EQ(handles[7].point, QPointF(view.picture().left(), 200));
}

TEST(CropOverlay, HandleTable)
{
    CropOverlay view;
    view.resize(800, 400);
    // This box is about 14.2 by 12 points, so the squares around its handles overlap and the order
    // of precedence decides.
    view.crop = {0.4, 0.4, 0.02, 0.03}; // a box smaller than the handle squares
    const QPointF tl = view.box().topLeft();
    CropOverlay whole;
    whole.resize(800, 400);
    whole.crop = {0.2, 0.25, 0.5, 0.5};
    const QPointF wtl = whole.box().topLeft();
    struct Case
    {
        const char* name;
        // Held by reference, so both overlays have to outlive the table.
        const CropOverlay& view;
        QPointF p;
        std::optional<Edges> expected;
    };
    // Edges are listed as left, top, right, bottom. A handle's square reaches between 15 and 17
    // points from its centre along each axis.
    const Case cases[] = {
        {"15 points up and left grabs the corner", whole, wtl - QPointF(15, 15),
         Edges{true, true, false, false}},
        {"17 points left does not", whole, wtl - QPointF(17, 0), std::nullopt},
        {"17 points up does not", whole, wtl - QPointF(0, 17), std::nullopt},
        {"side middle", whole, QPointF(whole.box().center().x(), wtl.y() + 10),
         Edges{false, true, false, false}},
        {"inside, away from handles", whole, whole.box().center(), std::nullopt},
        {"overlapping squares: top left wins", view, tl + QPointF(4, 4),
         Edges{true, true, false, false}},
        {"overlapping squares: a corner beats a side", view,
         QPointF(view.box().right() + 2, view.box().center().y()), Edges{false, true, true, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.view.handleAt(c.p), c.expected) << c.name;
}

TEST(CropOverlay, DragsGoThroughTheCropRulesFromThePress)
{
    CropOverlay view;
    view.resize(800, 400);
    view.crop = {0.2, 0.25, 0.5, 0.5};
    std::vector<CropRect> changes;
    int begins = 0, finishes = 0;
    view.onBegin = [&] { ++begins; };
    view.onChange = [&](CropRect c) { changes.push_back(c); };
    view.onFinish = [&] { ++finishes; };
    const double pw = view.picture().width();

    // Outside the box and its handles: nothing, not even onBegin.
    mouse(view, QEvent::MouseButtonPress, {20, 20});
    mouse(view, QEvent::MouseMove, {60, 60});
    mouse(view, QEvent::MouseButtonRelease, {60, 60});
    EXPECT_EQ(begins + finishes + int(changes.size()), 0);

    // Moving far left stops at x = 0 with the width kept; coming back follows from the press.
    const QPointF inside = view.box().center();
    mouse(view, QEvent::MouseButtonPress, inside);
    // 600 points are about 0.84 of the picture's width, far more than the 0.2 there is to the
    // left, so x is held at 0.
    mouse(view, QEvent::MouseMove, inside - QPointF(600, 0));
    // Measured from the press, the pointer is now 0.1 to the right, giving 0.2 + 0.1 = 0.3. Adding
    // steps to the clamped crop would give another result.
    mouse(view, QEvent::MouseMove, inside + QPointF(0.1 * pw, 0));
    mouse(view, QEvent::MouseButtonRelease, inside);
    // The release adds no change of its own, although it happens at a different point from the
    // last move.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].x, 0);
    EXPECT_EQ(changes[0].w, 0.5);
    EXPECT_NEAR(changes[1].x, 0.3, 1e-9);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(finishes, 1);

    // A corner drag is the crop's own drag of the remembered crop, with and without a ratio.
    for (std::optional<double> ratio : {std::optional<double>(), std::optional(1.0)}) {
        // Each pass expects exactly one change, so the ones from earlier drags have to go.
        changes.clear();
        view.ratio = ratio;
        const QPointF br = view.box().bottomRight();
        mouse(view, QEvent::MouseButtonPress, br);
        mouse(view, QEvent::MouseMove, br + QPointF(0.1 * pw, 20));
        mouse(view, QEvent::MouseButtonRelease, br);
        ASSERT_EQ(changes.size(), 1u);
        // The move is 0.1 of the width and 20 / 400 = 0.05 of the height. The expected value
        // starts from view.crop, which must therefore still be the crop from before the press.
        EXPECT_EQ(changes[0],
                  view.crop.dragged(false, false, true, true, 0.1, 20.0 / 400, ratio, 1920, 1080));
    }
}
