// The edit bar beside a selection: where it goes, what it shows, and what its clicks do to the
// selection and the undo history. Rendered offscreen; the pictures land in the build folder.

#include "Overlay/EditBar.h"
#include "ControlTestSupport.h"
#include "Foundation/Brand.h"
#include "Foundation/Panels/ColorPanel.h"
#include "Overlay/EditBarView.h"
#include "Overlay/SelectTool.h"
#include "Platform/X11/WindowLevels.h"
#include "ToolTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>

using zevrin::EditBarView;
using zevrin::InkCanvasView;
using zevrin::InkPoint;
using zevrin::InkStroke;
using zevrin::InkStrokePtr;
using zevrin::Point;
using zevrin::Rect;
using zevrin::RGBA;
using zevrin::Size;
using zevrin::StrokeKind;
using zevrin::Tool;
using zevrin::testing::Look;
namespace Brand = zevrin::Brand;

namespace {

// Makes a straight two-point pen stroke. The caller keeps the shared pointer, so it can check the
// colour later.
InkStrokePtr line(Point from, Point to, RGBA color)
{
    auto s = std::make_shared<InkStroke>(color, 4, StrokeKind::pen, false);
    s->setPoints({InkPoint(from, 0.5), InkPoint(to, 0.5)});
    return s;
}

// Sends only the press: the bar acts on that, without waiting for a release.
void press(QWidget& view, QPointF at)
{
    QMouseEvent event(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &event);
}

// Where the ring around a dot passes at the top: 13 points above the slot's centre.
QPointF ringTop(int slot)
{
    const QPointF c = EditBarView::slotRect(slot).center();
    return {c.x(), c.y() - 13};
}

// Tells whether the ring's ink colour is found above a slot's centre. The pixel must be nearly
// opaque too, as near() demands an alpha of at least 250.
bool ringed(const QImage& image, int slot, Look look)
{
    const QPointF p = ringTop(slot);
    return zevrin::testing::near(image.pixelColor(int(p.x()), int(p.y())),
                                 zevrin::testing::resolved(Brand::ink, look), 40);
}

} // namespace

// --- Placement (pure rules, bottom-left points) ---

TEST(EditBar, PlacementBelowAboveAndClampedAtTheEdges)
{
    const double w = EditBarView::barWidth;
    ASSERT_DOUBLE_EQ(w, 313);
    const Rect screen(0, 0, 800, 600);
    struct Case
    {
        const char* name;
        Rect box; // canvas coordinates, top-left origin
        Rect window;
        Point expected;
    };
    // Boxes count down from the top and results count up from the bottom. In the first case the
    // selection ends at 200, so the bar's origin is 600 - 200 - 50 = 350, where 50 is a gap of 10
    // plus the bar's height of 40.
    const Case cases[] = {
        {"below, centred", Rect(300, 100, 200, 100), screen, {400 - w / 2, 600 - 200 - 50}},
        // 20 points under the selection: no room below, so 10 points above its top.
        {"above near the bottom", Rect(300, 520, 200, 60), screen, {400 - w / 2, 90}},
        // A selection as tall as the screen: the bar's top stays 4 points under the top.
        {"above, kept under the top", Rect(300, 0, 200, 590), screen, {400 - w / 2, 556}},
        {"clamped at the left", Rect(0, 100, 40, 40), screen, {4, 410}},
        {"clamped at the right", Rect(780, 100, 20, 20), screen, {800 - w - 4, 430}},
        {"second display", Rect(0, 100, 40, 40), Rect(800, 0, 800, 600), {804, 410}},
    };
    for (const Case& c : cases) {
        // The box is relative to the window and the result is not: on the second display the left
        // limit is 800 + 4 = 804.
        const Point origin = zevrin::EditBar::placement(c.box, c.window, c.window, w);
        EXPECT_DOUBLE_EQ(origin.x, c.expected.x) << c.name;
        EXPECT_DOUBLE_EQ(origin.y, c.expected.y) << c.name;
        // Whatever the case, the bar keeps 4 points from both sides.
        EXPECT_GE(origin.x, c.window.minX() + 4) << c.name;
        EXPECT_LE(origin.x + w, c.window.maxX() - 4) << c.name;
    }
}

TEST(EditBar, ColorPanelGoesBesideTheBarOnTheScreen)
{
    const Rect screen(0, 0, 1920, 1080);
    const Size panel{400, 300};
    // Right of the bar, vertically centred, but not below the screen.
    Point p = zevrin::EditBar::colorPanelOrigin(Rect(100, 500, 313, 40), panel, screen);
    // 100 + 313 + 12 = 425. Vertically the bar's middle is 520, and half the panel's height below
    // that is 370.
    EXPECT_DOUBLE_EQ(p.x, 425);
    EXPECT_DOUBLE_EQ(p.y, 370);
    p = zevrin::EditBar::colorPanelOrigin(Rect(100, 10, 313, 40), panel, screen);
    // Centring would give 30 - 150 = -120, so the panel is held at the bottom edge.
    EXPECT_DOUBLE_EQ(p.y, 0);
    p = zevrin::EditBar::colorPanelOrigin(Rect(100, 1000, 313, 40), panel, screen);
    // Centring would give 870 and put the top at 1170, so the panel is held at 1080 - 300 = 780.
    EXPECT_DOUBLE_EQ(p.y, 780);
    // No room on the right: to the left of the bar.
    p = zevrin::EditBar::colorPanelOrigin(Rect(1600, 500, 313, 40), panel, screen);
    // On the right it would start at 1925, already past the screen's 1920.
    EXPECT_DOUBLE_EQ(p.x, 1600 - 12 - 400);
}

// --- The bar on an overlay ---

class EditBarOnOverlay : public zevrin::test::ToolFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before an overlay can be made from it.
        ToolFixture::SetUp();
        makeOverlay();
        overlay->setTool(Tool::select); // also turns draw mode on
        // Two strokes of different colours, 100 points apart, let the tests select one, the other
        // or both.
        red = line({300, 150}, {500, 150}, RGBA(1, 0, 0, 1));
        blue = line({300, 250}, {500, 250}, RGBA(0, 0, 1, 1));
        canvas().add(red);
        canvas().add(blue);
    }
    // These shortcuts follow pointers without a check, so they are valid only after makeOverlay().
    zevrin::EditBar& bar() { return *overlay->editBar(); }
    QWidget& barPanel() { return *bar().panel(); }
    EditBarView& view() { return *bar().view(); }

    // Shared with the canvas, so a recolouring made through the bar shows up here.
    InkStrokePtr red;
    InkStrokePtr blue;
};

TEST_F(EditBarOnOverlay, ShowsUnderTheSelectionAboveTheOverlay)
{
    EXPECT_FALSE(barPanel().isVisible());
    canvas().select({red}, {});
    ASSERT_TRUE(barPanel().isVisible());
    const Rect box = canvas().tools().select.selectionBox();
    const QRect frame = barPanel().geometry();
    EXPECT_EQ(frame.size(), QSize(313, 40));
    // Canvas y grows downwards, so maxY is the selection's lower edge and the bar starts 10 points
    // under it. The tolerance of 1 allows for whole-pixel window positions.
    EXPECT_NEAR(frame.top(), box.maxY() + 10, 1);
    EXPECT_NEAR(frame.center().x(), box.midX(), 1);
    EXPECT_EQ(zevrin::WindowLevels::shared().level(&barPanel()), 26);
    ASSERT_TRUE(view().current);
    EXPECT_EQ(*view().current, RGBA(1, 0, 0, 1));
    // The bar appears and is clicked without taking the keyboard focus from the window that has
    // it.
    EXPECT_TRUE(barPanel().testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(view().focusPolicy(), Qt::NoFocus);
}

TEST_F(EditBarOnOverlay, MixedColoursHaveNoCurrentColour)
{
    canvas().select({red, blue}, {});
    ASSERT_TRUE(barPanel().isVisible());
    // An empty value means mixed colours, which is different from having no bar.
    EXPECT_FALSE(view().current.has_value());
}

TEST_F(EditBarOnOverlay, HidesWhileTheSelectionMovesAndWithoutDrawMode)
{
    canvas().select({red}, {});
    ASSERT_TRUE(barPanel().isVisible());
    // Posted by hand in place of a real drag. The bar stays hidden until the next change notice,
    // which here ends the move.
    notificationCenter.post(zevrin::OverlayManager::selectionMoving, overlay.get());
    EXPECT_FALSE(barPanel().isVisible());
    notificationCenter.post(zevrin::OverlayManager::overlayChanged, overlay.get());
    EXPECT_TRUE(barPanel().isVisible());
    overlay->setDrawMode(false);
    EXPECT_FALSE(barPanel().isVisible());
    // Even with a selection made again while draw mode is off.
    canvas().select({red}, {});
    EXPECT_FALSE(barPanel().isVisible());
}

TEST_F(EditBarOnOverlay, SwatchRecoloursTheSelectionAndSetsThePen)
{
    canvas().select({red, blue}, {});
    // Swatch slots follow the pen palette's order, so slot 4 stands for penPalette[4].
    const QPointF blueSwatch = EditBarView::slotRect(4).center();
    press(view(), blueSwatch);
    const RGBA expected = Brand::penPalette[4].color;
    EXPECT_EQ(red->color, expected);
    EXPECT_EQ(blue->color, expected);
    // The choice also becomes the pen's colour for the strokes to come.
    EXPECT_EQ(overlay->penColor(), expected);
    ASSERT_TRUE(view().current);
    EXPECT_EQ(*view().current, expected);
}

TEST_F(EditBarOnOverlay, DeleteRemovesTheSelectionAsOneUndoStepAndHidesTheBar)
{
    canvas().select({red, blue}, {});
    ASSERT_TRUE(barPanel().isVisible());
    press(view(), EditBarView::slotRect(EditBarView::deleteSlot).center());
    EXPECT_TRUE(canvas().strokes().empty());
    EXPECT_FALSE(barPanel().isVisible());
    overlay->undo();
    // If each stroke were deleted in a step of its own, the first undo would bring back only one.
    EXPECT_EQ(canvas().strokes().size(), 2U);
    // The strokes were added straight to the canvas, so nothing is left to undo and both stay.
    overlay->undo();
    EXPECT_EQ(canvas().strokes().size(), 2U) << "one step for both strokes";
}

TEST_F(EditBarOnOverlay, PickedColourRecoloursOnlyAnExistingSelection)
{
    const RGBA pen = overlay->penColor();
    // With nothing selected a picked colour is dropped, and the pen keeps its own.
    bar().colorPicked(RGBA(0.2, 0.4, 0.6, 0.5));
    EXPECT_EQ(overlay->penColor(), pen);
    canvas().select({red}, {});
    bar().colorPicked(RGBA(0.2, 0.4, 0.6, 0.5));
    // The alpha of 0.5 is replaced by 1, and the stroke outside the selection keeps its colour.
    EXPECT_EQ(red->color, RGBA(0.2, 0.4, 0.6, 1));
    EXPECT_EQ(blue->color, RGBA(0, 0, 1, 1));
}

TEST_F(EditBarOnOverlay, WheelOpensTheColourPanelWithTheSelectionColour)
{
    canvas().select({blue}, {});
    press(view(), EditBarView::slotRect(EditBarView::wheelSlot).center());
    zevrin::ColorPanel& panel = zevrin::ColorPanel::shared();
    EXPECT_TRUE(panel.isShowing());
    // The panel starts from the selection's colour, not from the one it last showed.
    EXPECT_EQ(panel.color(), RGBA(0, 0, 1, 1));
    // Beside the bar: 12 points to its right, else to its left, kept on the screen.
    const QRect frame = barPanel().geometry();
    const QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("ColorPanel"))
            window = w;
    }
    ASSERT_NE(window, nullptr);
    const QRect p = window->geometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int right = frame.right() + 1 + 12;
    // The panel's size depends on the widget style, so the test works out which side has room in
    // place of expecting a fixed position.
    const int expected = right + p.width() <= screen.right() + 1
                             ? right
                             : std::max(screen.left(), frame.left() - 12 - p.width());
    EXPECT_EQ(p.left(), expected);
    EXPECT_GE(p.top(), screen.top());
    EXPECT_LE(p.bottom(), screen.bottom());
    // The panel is shared by the whole program and would otherwise still be open in later tests.
    panel.hide();
}

// --- The view alone ---

TEST(EditBarView, ClicksOutsideTheSlotsDoNothing)
{
    EditBarView view;
    int colors = 0, custom = 0, deletes = 0;
    view.onColor = [&](const RGBA&) { ++colors; };
    view.onCustom = [&] { ++custom; };
    view.onDelete = [&] { ++deletes; };
    // The wheel's slot ends at 262 and Delete starts at 275, so 268 lies between them.
    const double gapX = EditBarView::slotRect(EditBarView::wheelSlot).right() + 6;
    const QPointF misses[] = {
        {5, 20},                         // left padding
        {gapX, 20},                      // the gap before Delete
        {100, 3},                        // band above the slots
        {100, 36},                       // band below
        {EditBarView::barWidth - 4, 20}, // right padding
    };
    for (QPointF p : misses) {
        EXPECT_FALSE(EditBarView::slot(p)) << p.x() << "," << p.y();
        press(view, p);
    }
    EXPECT_EQ(colors + custom + deletes, 0);
    // (24, 20) is the centre of the first swatch. Each of the three presses has to reach its own
    // callback and no other.
    press(view, {24, 20});
    press(view, EditBarView::slotRect(EditBarView::wheelSlot).center());
    press(view, EditBarView::slotRect(EditBarView::deleteSlot).center());
    EXPECT_EQ(colors, 1);
    EXPECT_EQ(custom, 1);
    EXPECT_EQ(deletes, 1);
}

TEST(EditBarView, SlotsAndSize)
{
    // Slots are 28-point squares after a padding of 10, so slot 8 starts at 10 + 8 × 28 = 234.
    // Delete stands 13 points further on and ends at 303, which leaves 10 of the bar's 313.
    EXPECT_EQ(EditBarView::slotRect(0), QRectF(10, 6, 28, 28));
    EXPECT_EQ(EditBarView::slotRect(8), QRectF(234, 6, 28, 28));
    EXPECT_EQ(EditBarView::slotRect(9), QRectF(275, 6, 28, 28));
    EXPECT_EQ(EditBarView::slot({10, 6}), 0);
    EXPECT_EQ(EditBarView::slot({37.9, 33.9}), 0);
    // A slot includes its left edge but not its right one, so 38 belongs to the second slot and
    // neighbours never overlap.
    EXPECT_EQ(EditBarView::slot({38, 20}), 1);
}

TEST(EditBarView, RingsFollowTheCurrentColour)
{
    EditBarView view;
    for (Look look : {Look::light, Look::dark}) {
        // The view is used for both looks, so the colour left by the previous pass has to go.
        view.current.reset();
        QImage image = zevrin::testing::render(view, look);
        for (int i = 0; i <= EditBarView::wheelSlot; ++i)
            EXPECT_FALSE(ringed(image, i, look)) << "mixed colours, slot " << i;

        // Within 0.02 of red in total: the red swatch is ringed.
        const RGBA red = Brand::penPalette[0].color;
        // Three differences of 0.006 add up to 0.018, just within the limit. The alpha of 0.3 must
        // play no part in the match.
        view.current = RGBA(red.r - 0.006, red.g + 0.006, red.b + 0.006, 0.3);
        image = zevrin::testing::render(view, look);
        EXPECT_TRUE(ringed(image, 0, look));
        for (int i = 1; i <= EditBarView::wheelSlot; ++i)
            EXPECT_FALSE(ringed(image, i, look)) << "slot " << i;

        // 0.03 away from red: no swatch, so the wheel shows a dot of it with a ring.
        view.current = RGBA(red.r - 0.01, red.g + 0.01, red.b + 0.01, 1);
        image = zevrin::testing::render(view, look);
        // Three differences of 0.01 add up to 0.03, so the red swatch no longer counts as a match.
        EXPECT_FALSE(ringed(image, 0, look));
        EXPECT_TRUE(ringed(image, EditBarView::wheelSlot, look));
        const QPointF c = EditBarView::slotRect(EditBarView::wheelSlot).center();
        EXPECT_TRUE(zevrin::testing::near(image.pixelColor(int(c.x()), int(c.y())),
                                          Brand::qColor(*view.current), 3));
    }
}

TEST(EditBarView, PicturesInLightAndDark)
{
    EditBarView view;
    view.current = Brand::penPalette[4].color;
    // The pictures go beside the test program, so no source folder has to be writable.
    const QString folder = QCoreApplication::applicationDirPath();
    for (Look look : {Look::light, Look::dark}) {
        const QImage image = zevrin::testing::render(view, look);
        // Capsule corners stay clear, the middle is paper.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // Row 2 lies above the slots, which start at 6, so only the bar's background is read.
        EXPECT_TRUE(zevrin::testing::near(image.pixelColor(int(EditBarView::barWidth / 2), 2),
                                          zevrin::testing::resolved(Brand::paper, look)));
        const QString name = look == Look::light ? "EditBar-light.png" : "EditBar-dark.png";
        EXPECT_TRUE(image.save(QDir(folder).filePath(name)));
    }
}
