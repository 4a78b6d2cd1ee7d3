#include "Toolbar/Tour.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/LinkButton.h"
#include "Toolbar/ToolButton.h"
#include "Toolbar/ToolbarPanel.h"
#include "Toolbar/TourBubbleView.h"

#include "ControlTestSupport.h"
#include "ToolbarFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace z = zevrin;
using z::Point;
using z::Rect;
using z::Size;

namespace {

class Tour : public z::test::ToolbarFixture
{
protected:
    void SetUp() override
    {
        ToolbarFixture::SetUp();
        makeController();
        controller->setVisible(true);
    }
    void TearDown() override
    {
        tour.reset();
        ToolbarFixture::TearDown();
    }

    z::ToolbarView& bar() { return controller->view(); }
    QWidget* panel() { return controller->panel(); }

    z::Tour& makeTour()
    {
        tour = std::make_unique<z::Tour>(
            bar(), [this] { ++done; }, services());
        tour->onFinish = [this] { ++finished; };
        return *tour;
    }
    z::TourBubbleView& card() { return tour->card(); }
    void next() { card().nextButton()->press(); }
    void back() { card().backButton()->press(); }
    void goTo(int index)
    {
        while (tour->index() < index)
            next();
    }
    // Lets the follower and the short delay after a step run.
    void tick(double seconds = 0.1) { clock.advance(seconds); }
    QRect screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    std::unique_ptr<z::Tour> tour;
    int done = 0;
    int finished = 0;
};

} // namespace

TEST_F(Tour, StepsMoveWithNextAndBackAndFinishPastTheLast)
{
    z::Tour& t = makeTour();
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(t.index(), -1);
    ASSERT_EQ(t.steps().size(), 8u);
    EXPECT_EQ(t.steps()[4].dragDemo, true);

    t.start();
    EXPECT_TRUE(t.isOpen());
    EXPECT_EQ(t.index(), 0);
    EXPECT_TRUE(t.bubble()->isVisible());
    EXPECT_EQ(card().counterLabel()->text(), "STEP 1 OF 8");
    EXPECT_EQ(card().titleLabel()->text(), "Welcome to Zevrin");
    EXPECT_EQ(card().backButton(), nullptr);
    EXPECT_EQ(card().nextButton()->title(), "Next");
    EXPECT_EQ(bar().onPinned != nullptr, true);

    // Starting an open tour does nothing.
    t.start();
    EXPECT_EQ(t.index(), 0);

    next();
    EXPECT_EQ(t.index(), 1);
    EXPECT_EQ(card().counterLabel()->text(), "STEP 2 OF 8");
    ASSERT_NE(card().backButton(), nullptr);
    EXPECT_EQ(card().backButton()->title(), "Back");
    back();
    EXPECT_EQ(t.index(), 0);
    EXPECT_EQ(card().backButton(), nullptr);

    goTo(7);
    EXPECT_EQ(card().counterLabel()->text(), "STEP 8 OF 8");
    EXPECT_EQ(card().nextButton()->title(), "Start drawing");
    EXPECT_EQ(done, 0);
    next();
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(t.bubble()->isVisible());
    EXPECT_FALSE(t.ring()->isVisible());
    EXPECT_FALSE(t.ghost()->isVisible());
    EXPECT_EQ(bar().onPinned, nullptr);

    // Closing a closed tour does nothing; the follower has stopped.
    t.close();
    EXPECT_EQ(done, 1);
    tick(1);
    EXPECT_FALSE(t.ring()->isVisible());
}

TEST_F(Tour, SkipClosesFromAnyStepWithoutFinishingAndShutsTheDrawer)
{
    z::Tour& t = makeTour();
    bar().setCollapsed(true);
    t.start();
    // The first step expands the toolbar.
    EXPECT_FALSE(bar().collapsed());
    goTo(4);
    EXPECT_TRUE(bar().drawer().isShowing());
    // Leaving the drawer step forwards closes the drawer again; coming back opens it.
    next();
    EXPECT_FALSE(bar().drawer().isShowing());
    back();
    EXPECT_TRUE(bar().drawer().isShowing());

    card().skipLink()->action();
    EXPECT_FALSE(t.isOpen());
    EXPECT_FALSE(bar().drawer().isShowing());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(t.bubble()->isVisible());
}

TEST_F(Tour, TheTextsComeFromTheTranslationTables)
{
    // A key that is not in the tables would show its English text in German.
    z::L10n::setChoice(z::Language::de);
    z::Tour t(
        bar(), [] {}, services());
    z::L10n::setChoice(std::nullopt);
    z::Tour english(
        bar(), [] {}, services());
    ASSERT_EQ(t.steps().size(), english.steps().size());
    for (std::size_t i = 0; i < t.steps().size(); ++i) {
        EXPECT_NE(t.steps()[i].title, english.steps()[i].title) << i;
        EXPECT_NE(t.steps()[i].body, english.steps()[i].body) << i;
    }
}

TEST_F(Tour, SuccessCountsOnlyInTheDragStep)
{
    z::Tour& t = makeTour();
    t.start();
    goTo(2);
    bar().pin("spotlight", std::nullopt);
    EXPECT_FALSE(t.pinnedDuringDemo());
    EXPECT_FALSE(card().showingSuccess);
    EXPECT_TRUE(card().successLabel()->isHidden());

    goTo(4);
    tick(0.7);
    ASSERT_TRUE(t.ghost()->isVisible());
    const int plainHeight = t.bubble()->height();
    bar().pin("magnifier", std::nullopt);
    EXPECT_TRUE(t.pinnedDuringDemo());
    EXPECT_TRUE(card().showingSuccess);
    EXPECT_FALSE(card().successLabel()->isHidden());
    EXPECT_GT(t.bubble()->height(), plainHeight);
    EXPECT_EQ(t.bubble()->size(), card().size());
    EXPECT_FALSE(t.ghost()->isVisible());
    // The demonstration stays off while the ring and the card keep following.
    tick(3);
    EXPECT_FALSE(t.ghost()->isVisible());
    EXPECT_TRUE(t.ring()->isVisible());

    // Coming back to the step starts it afresh.
    next();
    back();
    EXPECT_FALSE(t.pinnedDuringDemo());
    EXPECT_FALSE(card().showingSuccess);
    tick(0.7);
    EXPECT_TRUE(t.ghost()->isVisible());
}

TEST_F(Tour, PanelsFloatAtTheirLevelAndFollowTheCaptureSetting)
{
    z::Tour& t = makeTour();
    for (QWidget* w : {t.bubble(), t.ring(), t.ghost()})
        EXPECT_EQ(z::WindowLevels::shared().level(w), 27);
    t.start();
    for (QWidget* w : {t.bubble(), t.ring(), t.ghost()})
        EXPECT_EQ(z::RecordedWindows::sharingType(w), z::SharingType::none);
    // Set anew at every step.
    settings().setBool("hideToolbarInRecordings", false);
    next();
    for (QWidget* w : {t.bubble(), t.ring(), t.ghost()})
        EXPECT_EQ(z::RecordedWindows::sharingType(w), z::SharingType::readOnly);
}

TEST_F(Tour, CardPlacementRules)
{
    // A 1440 by 875 visible area from the origin; a 330 by 200 card.
    const Rect visible(0, 0, 1440, 875);
    const Size card{330, 200};
    const struct
    {
        const char* name;
        Rect target;
        std::optional<Rect> toolbar;
        bool drag;
        Point origin;
        bool arrowOnLeft;
        double arrowY;
    } cases[] = {
        // Toolbar at the right edge: the card on its left, arrow on the card's right.
        {"right edge",
         {1340, 500, 36, 36},
         Rect(1330, 100, 92, 606),
         false,
         {1330 - 330 - 10, 518 + 30 - 200},
         false,
         21},
        // Toolbar at the left edge: on its right, arrow on the left.
        {"left edge",
         {30, 500, 36, 36},
         Rect(20, 100, 92, 606),
         false,
         {20 + 92 + 10, 518 + 30 - 200},
         true,
         21},
        // A target taller than 60: pointed at 30 below its top.
        {"tall target",
         {30, 100, 36, 400},
         Rect(20, 100, 92, 606),
         false,
         {122, 500 - 30 + 30 - 200},
         true,
         21},
        // At the very top: the card stays 8 below the top, the arrow slides down.
        {"top", {30, 840, 36, 30}, Rect(20, 260, 92, 610), false, {122, 875 - 8 - 200}, true, 10},
        // At the very bottom: the card stays 8 above the bottom, the arrow as low as it goes.
        {"bottom", {30, 0, 36, 20}, Rect(20, 0, 92, 606), false, {122, 8}, true, 200 - 30},
        // No toolbar rectangle: beside the target itself, here on its left.
        {"no toolbar", {1000, 400, 40, 40}, std::nullopt, false, {660, 420 + 30 - 200}, false, 21},
        // The drawer step anchors on toolbar and drawer together: right of the drawer box
        // that lies right of the toolbar.
        {"drag demo",
         {122, 300, 188, 300},
         Rect(20, 100, 92, 606),
         true,
         {320, 570 + 30 - 200},
         true,
         21},
    };
    for (const auto& c : cases) {
        const z::Tour::Placement p =
            z::Tour::cardPlacement(c.target, c.toolbar, c.drag, visible, card);
        EXPECT_DOUBLE_EQ(p.origin.x, c.origin.x) << c.name;
        EXPECT_DOUBLE_EQ(p.origin.y, c.origin.y) << c.name;
        EXPECT_EQ(p.arrowOnLeft, c.arrowOnLeft) << c.name;
        EXPECT_DOUBLE_EQ(p.arrowY, c.arrowY) << c.name;
    }
    // A screen shorter than the card: its bottom edge wins.
    const z::Tour::Placement low = z::Tour::cardPlacement(
        Rect(30, 50, 36, 36), Rect(20, 0, 92, 150), false, Rect(0, 0, 800, 150), card);
    EXPECT_DOUBLE_EQ(low.origin.y, 8);
    // A card wider than the room on both sides is kept inside the screen's left edge.
    const z::Tour::Placement narrow = z::Tour::cardPlacement(
        Rect(160, 50, 36, 36), Rect(150, 0, 300, 150), false, Rect(0, 0, 500, 800), card);
    EXPECT_DOUBLE_EQ(narrow.origin.x, 0);
}

TEST_F(Tour, CardFlipsSidesWhenTheToolbarCrossesTheScreen)
{
    z::Tour& t = makeTour();
    const QRect s = screen();
    panel()->move(s.right() - 20 - panel()->width(), s.top() + 40);
    t.start();
    bar().setCollapsed(true);
    next(); // the draw button, shown on a collapsed toolbar too
    tick();
    const QRect draw = *bar().tourRect("draw");
    QRect bubble = t.bubble()->geometry();
    EXPECT_LT(bubble.right(), panel()->geometry().left());
    EXPECT_FALSE(card().arrowOnLeft);
    EXPECT_EQ(t.ring()->geometry(), draw.adjusted(-5, -5, 5, 5));
    // The arrow's tip points at the draw button's middle.
    const double tip = bubble.top() + card().arrowY + 9;
    EXPECT_NEAR(tip, draw.center().y() + 0.5, 1);

    panel()->move(s.left() + 20, s.top() + 40);
    tick(1.0 / 30 + 0.001);
    bubble = t.bubble()->geometry();
    EXPECT_GT(bubble.left(), panel()->geometry().right());
    EXPECT_TRUE(card().arrowOnLeft);
    EXPECT_EQ(t.ring()->geometry(), bar().tourRect("draw")->adjusted(-5, -5, 5, 5));

    // With the toolbar hidden there is nothing to point at: the ring goes, the card stays.
    controller->setVisible(false);
    tick();
    EXPECT_FALSE(t.ring()->isVisible());
    EXPECT_EQ(t.bubble()->geometry(), bubble);
}

TEST_F(Tour, DemoEaseTable)
{
    const struct
    {
        double phase;
        double progress;
        double alpha;
    } table[] = {
        {0, 0, 1},      {0.49, 0, 1},
        {0.5, 0, 1},    {0.5 + 1.3 * 0.25, 0.125, 1},
        {1.15, 0.5, 1}, {0.5 + 1.3 * 0.75, 0.875, 1},
        {1.8, 1, 1},    {2.25, 1, 1},
        {2.26, 1, 0.3}, {2.49, 1, 0.3},
    };
    for (const auto& row : table) {
        EXPECT_NEAR(z::Tour::demoProgress(row.phase), row.progress, 1e-9) << row.phase;
        EXPECT_DOUBLE_EQ(z::Tour::demoAlpha(row.phase), row.alpha) << row.phase;
    }
    // The ring pulses from 1 to 0.45 in 0.9 seconds and back.
    EXPECT_DOUBLE_EQ(z::Tour::pulseOpacity(0), 1);
    EXPECT_NEAR(z::Tour::pulseOpacity(0.45), 0.725, 1e-9);
    EXPECT_NEAR(z::Tour::pulseOpacity(0.9), 0.45, 1e-9);
    EXPECT_NEAR(z::Tour::pulseOpacity(1.8), 1, 1e-9);
}

TEST_F(Tour, DemoGlidesFromTheDrawerToTheToolsOnTheClock)
{
    z::Tour& t = makeTour();
    t.start();
    goTo(4);
    // Times from the step's opening; the follower runs every 1/30 second.
    tick(0.3);
    const QRect source = *bar().tourRect("drawerItem");
    const QRect tools = *bar().tourRect("tools");
    z::ToolButton* first = bar().firstDrawerButton();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(t.ghostItem(), first->itemID);
    EXPECT_EQ(t.ghostPictureFrame(), QRectF(QPointF(0, 0), QSizeF(source.size())));
    // Resting on the drawer's first item, the ghost's top-left on the item's.
    EXPECT_EQ(t.ghost()->geometry().topLeft(), source.topLeft());
    EXPECT_EQ(t.ghost()->size(), QSize(64, 64));
    EXPECT_DOUBLE_EQ(t.ghostAlpha(), 1);

    // Half-way through the glide it is between the two, then it rests on the tools.
    tick(0.85);
    const QPoint middle = t.ghost()->geometry().topLeft();
    const QPointF end(tools.left() + tools.width() / 2.0 - source.width() / 2.0, tools.top() + 6);
    EXPECT_GT(std::abs(middle.x() - source.left()) + std::abs(middle.y() - source.top()), 20);
    EXPECT_GT(std::abs(middle.x() - end.x()) + std::abs(middle.y() - end.y()), 20);
    tick(0.85); // 2.0 s into the cycle
    EXPECT_NEAR(t.ghost()->geometry().left(), end.x(), 1);
    EXPECT_NEAR(t.ghost()->geometry().top(), end.y(), 1);
    tick(0.35); // 2.35 s: faded
    EXPECT_DOUBLE_EQ(t.ghostAlpha(), 0.3);
    tick(0.2); // 2.55 s: back on the drawer
    EXPECT_EQ(t.ghost()->geometry().topLeft(), source.topLeft());
    EXPECT_DOUBLE_EQ(t.ghostAlpha(), 1);

    // Hiding the toolbar (and its drawer) takes the ghost along; other steps hide it too.
    controller->setVisible(false);
    tick();
    EXPECT_FALSE(t.ghost()->isVisible());
    EXPECT_FALSE(t.ring()->isVisible());
    controller->setVisible(true);
    next();
    tick();
    EXPECT_FALSE(t.ghost()->isVisible());
}

TEST_F(Tour, CardLayout)
{
    z::TourBubbleView bubble;
    bubble.set("STEP 2 OF 8", "Draw on your screen", "Click here, or press Ctrl + Alt + D.", true,
               "Next");
    EXPECT_EQ(bubble.width(), 330);
    EXPECT_EQ(bubble.counterLabel()->geometry(), QRect(28, 16, 280, 15));
    EXPECT_EQ(bubble.titleLabel()->geometry().topLeft(), QPoint(28, 35));
    // Next ends at 310; Back 8 points to its left; both 34 high on the row.
    const QRect next = bubble.nextButton()->geometry();
    const QRect back = bubble.backButton()->geometry();
    EXPECT_EQ(next.right() + 1, 310);
    EXPECT_EQ(back.right() + 1, next.left() - 8);
    EXPECT_EQ(next.height(), 34);
    EXPECT_EQ(bubble.height(), next.top() + 52);
    EXPECT_EQ(bubble.skipLink()->geometry().left(), 30);
    EXPECT_NEAR(bubble.skipLink()->geometry().center().y(), next.center().y(), 1);
    // Key combinations never break.
    EXPECT_EQ(bubble.bodyLabel()->text(),
              QString::fromUtf8("Click here, or press Ctrl\u00A0+\u00A0Alt"
                                "\u00A0+\u00A0D."));

    bubble.arrowOnLeft = false;
    bubble.relayout();
    EXPECT_EQ(bubble.counterLabel()->geometry().left(), 18);
    EXPECT_EQ(bubble.nextButton()->geometry().right() + 1, 300);
}

TEST_F(Tour, PicturesOfTwoSteps)
{
    z::Tour& t = makeTour();
    const QRect s = screen();
    // The toolbar against the top right corner of the (small) test screen.
    panel()->move(s.right() + 1 - 20 - panel()->width(), s.top());
    t.start();
    next(); // step 2: the draw button
    tick();
    const QString out = QCoreApplication::applicationDirPath();
    // The screen with the tour's windows and the toolbar drawn where they are.
    auto picture = [&](bool dark) {
        QImage image(s.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(dark ? QColor(40, 44, 52) : QColor(176, 190, 205));
        QPainter painter(&image);
        for (QWidget* w : {static_cast<QWidget*>(panel()), bar().drawer().panel(), t.ring(),
                           t.ghost(), t.bubble()}) {
            if (!w->isVisible())
                continue;
            const QImage shot =
                z::testing::render(*w, dark ? z::testing::Look::dark : z::testing::Look::light);
            painter.setOpacity(w == t.ghost()  ? t.ghostAlpha()
                               : w == t.ring() ? t.ringOpacity()
                                               : 1);
            painter.drawImage(w->geometry().topLeft() - s.topLeft(), shot);
        }
        return image;
    };
    const QImage step2 = picture(false);
    // The card is paper-white where it has no text, beside the toolbar.
    const QRect bubble = t.bubble()->geometry().translated(-s.topLeft());
    EXPECT_TRUE(z::testing::near(step2.pixelColor(bubble.left() + 200, bubble.bottom() - 60),
                                 z::testing::resolved(z::Brand::paper, z::testing::Look::light)));
    EXPECT_TRUE(step2.save(QDir(out).filePath("Tour-step2.png")));

    // Step 5 with the demonstration half-way from the drawer to the tools.
    goTo(4);
    tick(1.1);
    ASSERT_TRUE(t.ghost()->isVisible());
    const QImage step5 = picture(true);
    EXPECT_TRUE(step5.save(QDir(out).filePath("Tour-step5-dark.png")));
    tour->close();
}
