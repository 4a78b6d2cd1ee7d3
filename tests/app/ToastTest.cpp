/*
 * Tests a short message panel from layout to timing. The view's size is checked against text
 * measured here, its place against plain screen rectangles, and its fades and stay against a
 * manual clock that moves when a test advances it, so no test waits in real time. The later tests
 * show one toast over another, click it, and read its colours, window level and capture setting.
 */
#include "Foundation/Panels/Toast.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include "ControlTestSupport.h"
#include "support/PanelSettings.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

// Measures with the title's font and rounds up, so the expected sizes hold whatever font the
// machine supplies.
double titleWidth(const QString& title)
{
    return std::ceil(QFontMetricsF(systemFont(13, QFont::DemiBold)).horizontalAdvance(title));
}

double lineHeight(double size, QFont::Weight weight)
{
    return std::ceil(QFontMetricsF(systemFont(size, weight)).height());
}

} // namespace

TEST(Toast, SizeFromTitleAndDetail)
{
    ToastView view;
    view.set("Copied", std::nullopt, "checkmark");
    // Precondition for the height of 52 below: while the title line is no taller than the 28 point
    // badge, the height is 28 + 24.
    ASSERT_LE(lineHeight(13, QFont::DemiBold), 28);
    // The 72 is the 54 points left of the title (14 margin, 28 badge, 12 gap) plus 18 on its
    // right.
    EXPECT_EQ(view.toastSize(), QSizeF(titleWidth("Copied") + 72, 52));
    EXPECT_EQ(view.badgeFrame(), QRectF(14, 12, 28, 28));
    EXPECT_TRUE(view.detailHidden());
    EXPECT_EQ(view.titleFrame().left(), 54);

    // A very long title is cut at 380 points.
    view.set(QString(200, QLatin1Char('W')), std::nullopt, "checkmark");
    EXPECT_EQ(view.toastSize().width(), 380 + 72);
    EXPECT_EQ(view.titleFrame().width(), 384);

    // An empty detail keeps its line.
    view.set("Saved", QString(), "checkmark");
    EXPECT_FALSE(view.detailHidden());
    const double title = lineHeight(13, QFont::DemiBold);
    const double detail = lineHeight(12, QFont::Normal);
    EXPECT_EQ(view.toastSize().height(), std::max(title + 2 + detail, 28.0) + 24);
    EXPECT_DOUBLE_EQ(view.detailFrame().top(), view.titleFrame().bottom() + 2);

    // A long detail wraps to two lines at most.
    QString longDetail;
    for (int i = 0; i < 30; ++i)
        longDetail += "words that wrap ";
    view.set("Saved", longDetail, "checkmark");
    EXPECT_EQ(view.toastSize().width(), 380 + 72);
    // More than one line and less than three, which leaves two without relying on exact line
    // spacing.
    EXPECT_GT(view.detailFrame().height(), detail);
    EXPECT_LT(view.detailFrame().height(), 3 * detail);
    EXPECT_EQ(view.size(), view.toastSize().toSize());
}

TEST(Toast, PlacedAtTheBottomCentreAboveTheLift)
{
    const struct
    {
        QSizeF size;
        QRectF area;
        double lift;
        // Centred across the area, with the bottom edge 72 above the area's bottom plus the lift.
        // In the second case x = 1920 + (1280 − 200) / 2 = 2460, and the bottom is 30 + 994 =
        // 1024.
        QRectF expected;
    } cases[] = {
        {{200, 52}, {0, 0, 1920, 1050}, 0, {860, 1050 - 72 - 52, 200, 52}},
        {{200, 52}, {1920, 30, 1280, 994}, 0, {2460, 1024 - 72 - 52, 200, 52}},
        {{300, 72}, {0, 0, 1920, 1080}, 140, {810, 1080 - 72 - 140 - 72, 300, 72}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Toast::frameOn(c.size, c.area, c.lift), c.expected);
}

TEST(Toast, ChoosesTheGivenScreenElseTheOneUnderThePointer)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(Toast::chooseScreen(primary, {-99999, -99999}), primary);
    EXPECT_EQ(Toast::chooseScreen(nullptr, primary->geometry().center()), primary);
    // No screen contains this point, so the primary one is the fallback.
    EXPECT_EQ(Toast::chooseScreen(nullptr, {-99999, -99999}), primary);
}

TEST(Toast, FadesInStaysAndFadesOut)
{
    ManualClock clock;
    Toast toast(clock);
    // Pins the pointer to the primary screen, so the expected frame does not depend on where the
    // real pointer is.
    toast.pointerPosition = [] { return QGuiApplication::primaryScreen()->geometry().center(); };
    toast.show("Copied", std::nullopt, "checkmark", 3.5);
    ASSERT_TRUE(toast.isShowing());
    EXPECT_TRUE(toast.panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(toast.panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(toast.panel()->geometry(),
              Toast::frameOn(toast.view()->toastSize(),
                             QGuiApplication::primaryScreen()->availableGeometry(), 0)
                  .toAlignedRect());
    EXPECT_DOUBLE_EQ(toast.opacity(), 0);
    clock.advance(0.08);
    EXPECT_GT(toast.opacity(), 0.2);
    EXPECT_LT(toast.opacity(), 0.8);
    clock.advance(0.1);
    EXPECT_DOUBLE_EQ(toast.opacity(), 1);

    // The clock now reads 3.38, just short of the 3.5 stay. The next step reaches 3.68, in the
    // middle of the fade, and the one after it 3.98, when the panel is gone.
    clock.advance(3.2);
    EXPECT_TRUE(toast.isShowing());
    clock.advance(0.3); // 3.5 s: the fade out begins
    EXPECT_TRUE(toast.isShowing());
    clock.advance(0.3);
    EXPECT_FALSE(toast.isShowing());
    // A finished toast must leave no timer behind in the clock.
    EXPECT_EQ(clock.pending(), 0u);
}

TEST(Toast, AnOlderTimerNeverHidesANewerToast)
{
    ManualClock clock;
    Toast toast(clock);
    int firstClicks = 0;
    toast.show("First", std::nullopt, "checkmark", 2, nullptr, 0, [&] { ++firstClicks; });
    clock.advance(1.5);
    toast.show("Second", QString("detail"), "xmark", 2);
    clock.advance(1.0); // the first toast's time is over
    EXPECT_TRUE(toast.isShowing());
    EXPECT_DOUBLE_EQ(toast.opacity(), 1);
    // The second one replaced the first's action too.
    QTest::mouseClick(toast.view(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(firstClicks, 0);
    // The time is now 2.8, while the second toast's own stay runs until 3.5, so it is the click
    // that hid it.
    clock.advance(0.3);
    EXPECT_FALSE(toast.isShowing());
}

TEST(Toast, ShownAgainWhileFadingOutStays)
{
    ManualClock clock;
    Toast toast(clock);
    toast.show("One", std::nullopt, "checkmark", 1);
    clock.advance(1.1); // fading out
    ASSERT_TRUE(toast.isShowing());
    ASSERT_LT(toast.opacity(), 1);
    toast.show("Two", std::nullopt, "checkmark", 1);
    // Reaches 1.6, by which time the first fade-out would have ended, but before the second stay
    // is over at 2.1. A leftover of the old fade would show up here.
    clock.advance(0.5);
    EXPECT_TRUE(toast.isShowing());
    EXPECT_DOUBLE_EQ(toast.opacity(), 1);
}

TEST(Toast, AClickRunsTheActionAndHides)
{
    ManualClock clock;
    Toast toast(clock);
    // The long stay of 8 makes sure that the click, not the timer, hides the toast by 0.5.
    toast.show("No action", std::nullopt, "checkmark", 8);
    clock.advance(0.2);
    QTest::mouseClick(toast.view(), Qt::LeftButton, {}, QPoint(20, 20));
    clock.advance(0.3);
    EXPECT_FALSE(toast.isShowing());

    int clicks = 0;
    toast.show("Moved to the Trash", QString("Click to put it back."), "trash", 8, nullptr, 0, [&] {
        ++clicks;
        // An action may show the next toast; that one stays.
        toast.show("Put back", std::nullopt, "checkmark", 3);
    });
    clock.advance(0.2);
    QTest::mouseClick(toast.view(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicks, 1);
    // Long enough for a fade-out started by the click to finish, so it would have taken the new
    // toast with it.
    clock.advance(1);
    EXPECT_TRUE(toast.isShowing());
    // 3.5 after "Put back" was shown: its stay of 3 and the fade-out are both over.
    clock.advance(2.5);
    EXPECT_FALSE(toast.isShowing());
}

TEST(Toast, DrawsCardBadgeAndTitle)
{
    for (Look look : {Look::light, Look::dark}) {
        ToastView view;
        view.set("Copied", QString("Paste it anywhere."), "checkmark");
        const QImage image = render(view, look);
        // x = 17 is inside the badge, which starts at 14, and left of its glyph. The next sample
        // falls in the 18 point margin right of the title, and the corner must stay clear outside
        // the rounded card.
        EXPECT_TRUE(near(pixel(image, 17, view.height() / 2.0), resolved(Brand::ink, look)));
        EXPECT_TRUE(near(pixel(image, view.width() - 10.0, view.height() / 2.0),
                         resolved(Brand::paper, look)));
        EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);
    }
}

TEST(Toast, FloatsOnItsLevelAndFollowsTheCaptureSettingAtEveryShow)
{
    PanelSettings panelSettings;
    ManualClock clock;
    Toast toast(clock);
    EXPECT_EQ(WindowLevels::shared().level(toast.panel()), 33);
    panelSettings.store.setBool("hideToolbarInRecordings", false);
    // The same toast is shown twice with the setting changed in between, so a value read once at
    // construction would fail the second check.
    toast.show("Shared", std::nullopt, "checkmark", 2);
    EXPECT_EQ(RecordedWindows::sharingType(toast.panel()), SharingType::readOnly);
    panelSettings.store.remove("hideToolbarInRecordings"); // missing reads as on
    toast.show("Hidden", std::nullopt, "checkmark", 2);
    EXPECT_EQ(RecordedWindows::sharingType(toast.panel()), SharingType::none);
}
