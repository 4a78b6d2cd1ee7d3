// The recorder's countdown, control bar and saved card, offscreen with a manual clock. The
// renders land in build/gallery/ (Recorder*-light.png, -dark.png) for a reviewer to look at.

#include "Recorder/RecorderWindows.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/RecorderControlBar.h"
#include "Recorder/RecorderCountdown.h"
#include "Recorder/RecorderSavedCard.h"

#include "ControlTestSupport.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

QScreen* recorderScreen()
{
    return QGuiApplication::primaryScreen();
}

// The panels' frames in Qt's coordinates, from the bottom-left frames the windows compute.
QRect onScreen(const Rect& frame)
{
    return ScreenSpace::current().toQt(frame).toRect();
}

// Every recorder window floats at 28, is left out of our captures and never takes the focus.
void expectRecorderPanel(QWidget* panel)
{
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(WindowLevels::shared().level(panel), RecorderWindows::level);
    EXPECT_EQ(RecordedWindows::sharingType(panel), SharingType::none);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->windowFlags() & Qt::X11BypassWindowManagerHint);
}

// Renders a recorder window's view in light and dark over a plain desktop colour into
// build/gallery/<name>-light.png and -dark.png.
void writePicture(QWidget& view, const QString& name)
{
    for (Look look : {Look::light, Look::dark}) {
        // Set before each render, because the picture must be painted in that look. The dark look
        // comes last and stays on the view.
        BrandPaint::setAppearance(&view, look == Look::dark);
        const QSize margin(24, 24);
        // 24 points of desktop colour on each side, at two pixels a point: the 232 by 44 bar gives
        // (232 + 48) * 2 by (44 + 48) * 2, that is 560 by 184 pixels. Once the ratio is set, the
        // render offset is in points again.
        QImage image((view.size() + 2 * margin) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(look == Look::dark ? QColor(58, 64, 78) : QColor(188, 200, 214));
        view.render(&image, QPoint(margin.width(), margin.height()), QRegion(),
                    QWidget::DrawChildren);
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
        QDir().mkpath(folder);
        const QString path =
            QDir(folder).filePath(name + (look == Look::dark ? "-dark.png" : "-light.png"));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

// A press through assistive technology.
void accessiblePress(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    ASSERT_NE(face->actionInterface(), nullptr);
    // Sends no mouse events, so a button that is meant to be inert has to refuse this way in as
    // well.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Shared by the tests of all three windows; the aliases below only give each window its own suite
// name. Time moves only when a test advances a clock.
class RecorderWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare English texts, so the language must not depend on the machine's
        // settings.
        L10n::resetForTesting([] { return QStringList{"en"}; });
    }
    void TearDown() override
    {
        // A closed panel is deleted by a posted event, and no event loop runs between the tests.
        // Delivering it here makes the deletion happen while the clock and the toast, which are
        // members, still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        L10n::resetForTesting();
    }

    ManualClock clock;
    // Where Copy says so; the tests that watch it bring their own.
    ManualClock quietToastClock;
    // Declared after its clock, so it is built later and destroyed earlier than the clock it runs
    // on.
    Toast quietToast{quietToastClock};
};

using RecorderCountdownTest = RecorderWindowsTest;
using RecorderControlBarTest = RecorderWindowsTest;
using RecorderSavedCardTest = RecorderWindowsTest;

} // namespace

// The figures change on whole seconds from the run: 3 until 1.0, 2 until 2.0, 1 until 3.0, and
// then the callback runs and the panel is gone.
TEST_F(RecorderCountdownTest, CountsThreeTwoOneThenCallsDoneOnce)
{
    RecorderCountdown countdown(clock, WindowLevels::shared());
    const Rect area = ScreenSpace::frame(recorderScreen());
    int done = 0;
    countdown.run(area, [&] { ++done; });
    expectRecorderPanel(countdown.panel());
    // Clicks pass through the disc.
    ASSERT_TRUE(FloatingWindow::inputRegion(countdown.panel()).has_value());
    // A region that is set but empty lets clicks through. No region at all, as on the control bar,
    // leaves the whole window taking them.
    EXPECT_TRUE(FloatingWindow::inputRegion(countdown.panel())->isEmpty());
    EXPECT_EQ(countdown.panel()->geometry(), onScreen(RecorderCountdown::frameFor(area)));

    EXPECT_EQ(countdown.view()->number(), 3);
    clock.advance(0.99);
    EXPECT_EQ(countdown.view()->number(), 3);
    clock.advance(0.01);
    EXPECT_EQ(countdown.view()->number(), 2);
    clock.advance(1);
    EXPECT_EQ(countdown.view()->number(), 1);
    EXPECT_EQ(done, 0);
    clock.advance(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(countdown.panel(), nullptr);
    clock.advance(5);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(clock.pending(), 0u);
}

// Cancelling drops the callback along with the timer, so a new run starts from 3 again and owes
// nothing to the old one.
TEST_F(RecorderCountdownTest, CancelledNeverCallsDoneAndCanRunAgain)
{
    RecorderCountdown countdown(clock, WindowLevels::shared());
    countdown.cancel(); // nothing showing: harmless
    int first = 0;
    countdown.run({100, 100, 800, 600}, [&] { ++first; });
    clock.advance(1.5);
    countdown.cancel();
    EXPECT_EQ(countdown.panel(), nullptr);
    clock.advance(5);
    EXPECT_EQ(first, 0);

    int second = 0;
    countdown.run({100, 100, 800, 600}, [&] { ++second; });
    clock.advance(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// The disc is 132 by 132, so its corner is 66 left of and below the area's middle: 960 - 66 = 894
// and 540 - 66 = 474. Nothing pulls it back onto the screen: the second area has its middle at
// (-200, -50) and gives (-266, -116).
TEST_F(RecorderCountdownTest, CentredOnTheAreaEvenOffScreen)
{
    EXPECT_EQ(RecorderCountdown::frameFor({0, 0, 1920, 1080}), Rect(894, 474, 132, 132));
    EXPECT_EQ(RecorderCountdown::frameFor({-300, -100, 200, 100}), Rect(-266, -116, 132, 132));
}

TEST_F(RecorderCountdownTest, Picture)
{
    CountView view;
    view.setNumber(3);
    writePicture(view, "RecorderCountdown");
    const QImage image = render(view, Look::light);
    // A dark disc with white figures in the middle, transparent corners.
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    EXPECT_LT(image.pixelColor(20, 66).lightness(), 40);
    int white = 0;
    // The middle square is 52 by 52, 2704 pixels, so more than 100 light ones show that a figure
    // was drawn without tying the test to a font.
    for (int y = 40; y < 92; ++y)
        for (int x = 40; x < 92; ++x)
            white += image.pixelColor(x, y).lightness() > 220;
    EXPECT_GT(white, 100);
}

// The bar is 232 by 44, centred on the area and 10 above its top. When that leaves only 5 points
// above the bar, it goes 12 below the top of the visible frame instead; 6 points are still enough.
TEST_F(RecorderControlBarTest, Placement)
{
    const Rect screen{0, 0, 1920, 1050}; // visible frame under a 30-point top panel
    // An area top of 990 puts the bar at 1000 to 1044, 6 under 1050. A top of 991 would leave 5,
    // so the bar drops to 1050 - 12 - 44 = 994. The drop is measured from the visible frame; from
    // the area it would be 991 - 12 - 44 = 935.
    const struct
    {
        const char* what;
        Rect area;
        Rect visible;
        // Sideways, an area centred on x 0 asks for -116 and gets 8; one centred on 1930 asks for
        // 1814 and gets 1920 - 8 - 232 = 1680. A frame 200 wide cannot meet both limits. The right
        // one wins with 200 - 8 - 232 = -40, so the bar sticks out on the left.
        Rect expected;
    } cases[] = {
        {"10 above the area, centred", {400, 200, 800, 500}, screen, {684, 710, 232, 44}},
        {"area up to the top: 12 inside", {0, 0, 1920, 1050}, screen, {844, 994, 232, 44}},
        {"just fits above", {400, 200, 800, 790}, screen, {684, 1000, 232, 44}},
        {"one point too high", {400, 200, 800, 791}, screen, {684, 994, 232, 44}},
        {"far left: 8 inside", {-50, 100, 100, 100}, screen, {8, 210, 232, 44}},
        {"far right: 8 inside", {1880, 100, 100, 100}, screen, {1680, 210, 232, 44}},
        {"second screen", {2000, 0, 400, 300}, {1920, 0, 1280, 1024}, {2084, 310, 232, 44}},
        {"narrower than the bar: right wins",
         {0, 0, 200, 100},
         {0, 0, 200, 800},
         {-40, 110, 232, 44}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecorderControlBar::frameFor(c.area, c.visible), c.expected) << c.what;
}

TEST_F(RecorderControlBarTest, ShowsAboveTheAreaAndFollowsUpdates)
{
    RecorderControlBar bar(clock, WindowLevels::shared());
    bar.update(12, true); // closed: nothing happens
    const Rect area{200, 150, 900, 500};
    bar.show(area, recorderScreen());
    expectRecorderPanel(bar.panel());
    EXPECT_FALSE(FloatingWindow::inputRegion(bar.panel()).has_value());
    EXPECT_EQ(bar.panel()->geometry(), onScreen(RecorderControlBar::frameFor(
                                           area, ScreenSpace::visibleFrame(recorderScreen()))));

    BarView& view = *bar.view();
    EXPECT_EQ(view.size(), QSize(232, 44));
    EXPECT_EQ(view.time(), "0:00");
    EXPECT_EQ(view.pauseButton()->geometry(), QRect(108, 6, 32, 32));
    EXPECT_EQ(view.stopButton()->geometry(), QRect(144, 6, 44, 32));
    EXPECT_EQ(view.trashButton()->geometry(), QRect(192, 6, 32, 32));
    EXPECT_EQ(view.stopButton()->toolTip(), "Stop and save (Ctrl+Alt+R)");
    EXPECT_EQ(view.trashButton()->toolTip(), "Discard this recording");

    // The rows run in order on one bar, so they also cover going into a pause and out of it.
    // Seconds are cut, not rounded: 59.9 shows 0:59. Hours appear only when reached: 3725 = 3600 +
    // 2 * 60 + 5 gives 1:02:05. The symbol and the help name what a press would do, not the
    // present state.
    const struct
    {
        double seconds;
        bool paused;
        const char* time;
        const char* symbol;
        const char* help;
    } steps[] = {
        {0, false, "0:00", "pause.fill", "Pause"},
        {59.9, false, "0:59", "pause.fill", "Pause"},
        {60, true, "1:00", "play.fill", "Resume"},
        {3725, true, "1:02:05", "play.fill", "Resume"},
        {3726, false, "1:02:06", "pause.fill", "Pause"},
    };
    for (const auto& s : steps) {
        bar.update(s.seconds, s.paused);
        EXPECT_EQ(view.time(), s.time);
        EXPECT_EQ(view.paused(), s.paused);
        EXPECT_EQ(view.pauseButton()->symbol(), s.symbol);
        EXPECT_EQ(view.pauseButton()->toolTip(), s.help);
        EXPECT_EQ(view.pauseButton()->accessibleName(), s.help);
    }

    bar.close();
    EXPECT_EQ(bar.panel(), nullptr);
    bar.update(5, false);
}

// The closed bar's panel is deleted in a later turn of the event loop, possibly after the
// clock of the bar's owner has gone: its view must have let go of the clock at the close.
TEST_F(RecorderControlBarTest, AClosedBarsViewNoLongerUsesTheClock)
{
    auto ownClock = std::make_unique<ManualClock>();
    {
        RecorderControlBar bar(*ownClock, WindowLevels::shared());
        bar.show({200, 150, 900, 500}, recorderScreen());
        ASSERT_NE(bar.view(), nullptr);
        EXPECT_EQ(ownClock->pending(), 1u) << "the blink";
    }
    EXPECT_EQ(ownClock->pending(), 0u);
    // The order is the point of the test: the clock goes first, and only then is the old view
    // deleted.
    ownClock.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A flag flips every 0.6 seconds, but only while paused, when the dot goes paper, mute, paper. The
// flag must stay down during recording, so that a pause begins with the paper dot.
TEST_F(RecorderControlBarTest, PausedDotBlinksRecordingDotStaysRed)
{
    BarView view(clock);
    auto dot = [&view](Look look) { return render(view, look).pixelColor(21, 22); };
    EXPECT_TRUE(near(dot(Look::light), resolved(Brand::bad, Look::light)));
    clock.advance(0.6);
    EXPECT_FALSE(view.blink());
    EXPECT_TRUE(near(dot(Look::light), resolved(Brand::bad, Look::light)));

    view.setPaused(true);
    EXPECT_TRUE(near(dot(Look::dark), resolved(Brand::paper, Look::dark)));
    clock.advance(0.6);
    EXPECT_TRUE(view.blink());
    EXPECT_TRUE(near(dot(Look::dark), resolved(Brand::mute, Look::dark)));
    clock.advance(0.6);
    EXPECT_TRUE(near(dot(Look::dark), resolved(Brand::paper, Look::dark)));
}

TEST_F(RecorderControlBarTest, ButtonsCallBackUntilBusy)
{
    RecorderControlBar bar(clock, WindowLevels::shared());
    int pause = 0;
    int stop = 0;
    int discard = 0;
    bar.onPause = [&] { ++pause; };
    bar.onStop = [&] {
        ++stop;
        bar.close(); // the controller may close the bar from its own button
    };
    bar.onDiscard = [&] { ++discard; };
    bar.show({200, 150, 900, 500}, recorderScreen());
    BarView* view = bar.view();

    QTest::mouseClick(view->pauseButton(), Qt::LeftButton);
    accessiblePress(view->trashButton());
    EXPECT_EQ(pause, 1);
    EXPECT_EQ(discard, 1);

    // A press released outside the button does nothing.
    QTest::mousePress(view->pauseButton(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(view->pauseButton(), Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(pause, 1);

    bar.markBusy();
    // Painted half transparent, its buttons too: a window's own opacity would need a compositor.
    EXPECT_EQ(view->alphaValue(), 0.5);
    EXPECT_EQ(bar.panel()->windowOpacity(), 1);
    QImage painted(bar.panel()->size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    bar.panel()->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    // One point is on the background left of the buttons, the other in the stop button, and both
    // must be near 0.5 * 255 = 127.5. A half transparent button laid over a half transparent bar
    // would give 0.75 * 255, about 191, so the two have to be faded as one.
    for (const QPoint at : {QPoint(90, 22), QPoint(150, 22)})
        EXPECT_NEAR(qAlpha(painted.pixel(at)), 128, 2) << at.x();
    QTest::mouseClick(view->pauseButton(), Qt::LeftButton);
    accessiblePress(view->trashButton());
    EXPECT_EQ(pause, 1);
    EXPECT_EQ(discard, 1);

    // A fresh bar answers again; its stop button closes it from inside the click.
    bar.show({200, 150, 900, 500}, recorderScreen());
    QTest::mouseClick(bar.view()->stopButton(), Qt::LeftButton);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(bar.panel(), nullptr);
}

TEST_F(RecorderControlBarTest, DraggedByItsBackgroundNotByAButton)
{
    RecorderControlBar bar(clock, WindowLevels::shared());
    bar.show({200, 150, 900, 500}, recorderScreen());
    QWidget* panel = bar.panel();
    BarView* view = bar.view();
    const QPoint start = panel->pos();

    // The release at (40, 30) is still inside the 44 by 32 button. No callback is set, so the bar
    // stays open and its position can be checked.
    QTest::mousePress(view->stopButton(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(view->stopButton(), QPoint(40, 30));
    QTest::mouseRelease(view->stopButton(), Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(panel->pos(), start);

    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(70, 20));
    // Built by hand to say that the left button is held and to set the two positions apart: the
    // local one stays at the press, the global one is 30 right and 40 down. A window that follows
    // the pointer sees hardly any local movement, so a drag has to go by the global position.
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 20), view->mapToGlobal(QPointF(100, 60)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(70, 20));
    EXPECT_EQ(panel->pos(), start + QPoint(30, 40));
}

TEST_F(RecorderControlBarTest, Pictures)
{
    BarView view(clock);
    view.setTime("1:05");
    writePicture(view, "RecorderControlBar-recording");
    view.setPaused(true);
    view.setTime("1:02:48");
    writePicture(view, "RecorderControlBar-paused");
}

// The file extension decides, in capitals or not: a GIF has its own title and no Edit button. That
// shifts the positions, so Show in Files is button 3 on a movie but 2 on a GIF.
TEST_F(RecorderSavedCardTest, LayoutForAMovieAndAGif)
{
    const struct
    {
        QString path;
        const char* title;
        QStringList buttons;
    } cases[] = {
        {"/home/ana/Videos/Zevrin/Zevrin 2026-12-17 at 10.12.03.mp4",
         "Recording saved",
         {"Open", "Copy", "Edit", "Show in Files"}},
        {"/home/ana/Videos/Zevrin/Loop.GIF", "GIF saved", {"Open", "Copy", "Show in Files"}},
        {"/home/ana/Videos/Zevrin/clip.gif", "GIF saved", {"Open", "Copy", "Show in Files"}},
    };
    for (const auto& c : cases) {
        SavedView view(c.path, {}, quietToast);
        EXPECT_EQ(view.title(), c.title);
        QStringList titles;
        for (PillButton* button : view.buttons())
            titles << button->title();
        EXPECT_EQ(titles, c.buttons);

        // The text column, then the buttons 20 to its right, 8 apart, 14 from the right edge.
        const double column = view.titleFrame().width() - 4;
        EXPECT_LE(column, SavedView::maxTextWidth);
        EXPECT_EQ(view.titleFrame(), QRectF(58, 12, column + 4, 18));
        EXPECT_EQ(view.detailFrame(), QRectF(58, 31, column + 4, 16));
        double x = column + 78;
        for (PillButton* button : view.buttons()) {
            // The label's width is rounded up and gets 32 more, but the button is at least 72
            // wide: a label of 30.2 asks for 31 + 32 = 63 and gets 72, one of 50.2 gets 51 + 32 =
            // 83.
            const double width = std::max(std::ceil(button->label().size().width()) + 32, 72.0);
            EXPECT_EQ(button->geometry(), QRectF(x, 13, width, 34).toRect())
                << button->title().toStdString();
            x += width + 8;
        }
        // After the loop x is 8 past the last button, so the button ends at x - 8 and 14 more
        // makes x + 6. In height, 13 + 34 + 13 is 60.
        EXPECT_EQ(view.size(), QSize(int(x + 6), 60));
        EXPECT_EQ(view.buttons()[1]->toolTip(),
                  "Copy the file, then paste it into Slack, an email or a document");
    }
}

// The place names the two nearest folders and the file, with the root written as a slash. A text
// that is too wide loses its middle, so its beginning and the file's extension stay readable.
TEST_F(RecorderSavedCardTest, PlaceTextIsCutInTheMiddle)
{
    EXPECT_EQ(SavedView::placeText("/home/ana/Videos/Zevrin/Talk.mp4"),
              "Videos \u203A Zevrin \u203A Talk.mp4");
    EXPECT_EQ(SavedView::placeText("/Zevrin/Talk.mp4"), "/ \u203A Zevrin \u203A Talk.mp4");

    const QString name = QString(120, QLatin1Char('a')) + "-end.mp4";
    SavedView view("/home/ana/Videos/Zevrin/" + name, {}, quietToast);
    EXPECT_EQ(view.titleFrame().width(), SavedView::maxTextWidth + 4);
    const QString shown = view.shownPlace();
    EXPECT_TRUE(shown.startsWith("Videos")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("-end.mp4")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

TEST_F(RecorderSavedCardTest, ShownAtTheBottomAndHiddenAfterTenSeconds)
{
    RecorderSavedCard card(clock, quietToast, WindowLevels::shared());
    card.actions = {};
    card.show("/tmp/a.mp4", recorderScreen());
    expectRecorderPanel(card.panel());
    const QSize size = card.view()->size();
    EXPECT_EQ(card.panel()->geometry(),
              onScreen(RecorderSavedCard::frameFor({double(size.width()), double(size.height())},
                                                   ScreenSpace::visibleFrame(recorderScreen()))));
    // Centred, (1920 - 400) / 2 = 760, and 72 above the visible bottom, 40 + 72 = 112.
    EXPECT_EQ(RecorderSavedCard::frameFor({400, 60}, {0, 40, 1920, 1040}), Rect(760, 112, 400, 60));

    // A second card within the ten seconds replaces the first, and the first's timer is gone.
    clock.advance(6);
    card.show("/tmp/b.gif", recorderScreen());
    EXPECT_EQ(card.view()->title(), "GIF saved");
    // Twelve seconds after the first card and six after the second: a timer left from the first
    // would have closed this one at ten.
    clock.advance(6);
    ASSERT_NE(card.panel(), nullptr);
    EXPECT_EQ(card.view()->title(), "GIF saved");
    clock.advance(4);
    EXPECT_EQ(card.panel(), nullptr);
    EXPECT_EQ(clock.pending(), 0u);
    card.close(); // nothing shows: harmless
}

// A button closes the card, so the card is shown again for each row. Copy, button 1, has a test of
// its own.
TEST_F(RecorderSavedCardTest, ButtonsActOnTheFileAndCloseTheCard)
{
    ManualClock toastClock;
    Toast toast(toastClock);
    RecorderSavedCard card(clock, toast, WindowLevels::shared());
    QStringList opened;
    QStringList revealed;
    QStringList trimmed;
    // In order: what Open calls, then what Show in Files calls. Edit goes through onTrim, which
    // belongs to the card and not to its file actions.
    card.actions = {[&](const QString& p) { opened << p; },
                    [&](const QString& p) { revealed << p; }};
    card.onTrim = [&](const QString& p) { trimmed << p; };
    const QString file = "/home/ana/Videos/Zevrin/Talk #2.mp4";

    const struct
    {
        int button;
        QStringList* calls;
    } cases[] = {{0, &opened}, {2, &trimmed}, {3, &revealed}};
    for (const auto& c : cases) {
        card.show(file, recorderScreen());
        QTest::mouseClick(card.view()->buttons()[std::size_t(c.button)], Qt::LeftButton);
        EXPECT_EQ(*c.calls, QStringList{file});
        EXPECT_EQ(card.panel(), nullptr);
    }
    EXPECT_EQ(opened.size() + revealed.size() + trimmed.size(), 3);
    EXPECT_FALSE(toast.isShowing());
}

// Open tries the file and then its folder; Show in Files, with no file manager to ask, goes to the
// folder alone. The toast appears only when the folder fails too.
TEST_F(RecorderSavedCardTest, OpenAndShowFallBackToTheFolderAndSaySoWhenNothingOpens)
{
    ManualClock toastClock;
    Toast toast(toastClock);
    RecorderSavedCard card(clock, toast, WindowLevels::shared());
    bool folderOpens = true;
    QList<QUrl> asked;
    // Nothing opens the movie itself, and there is no bus with a file manager on it.
    card.actions =
        FileActions::desktop(&toast, {[&](const QUrl& url) {
                                          asked << url;
                                          // Accepts the folder alone: the movie's URL ends in its
                                          // own file name and is refused. fileName answers Zevrin
                                          // because the folder's URL has no slash at its end.
                                          return folderOpens && url.fileName() == "Zevrin";
                                      },
                                      QStringLiteral("saved-card-no-bus")});
    const QString file = "/home/ana/Videos/Zevrin/Talk #2.mp4";
    const QUrl folder = QUrl::fromLocalFile("/home/ana/Videos/Zevrin");

    const struct
    {
        int button;
        bool folderOpens;
        QList<QUrl> asked;
    } cases[] = {
        {0, true, {QUrl::fromLocalFile(file), folder}},
        {3, true, {folder}},
        {0, false, {QUrl::fromLocalFile(file), folder}},
        {3, false, {folder}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        folderOpens = c.folderOpens;
        asked.clear();
        card.show(file, recorderScreen());
        QTest::mouseClick(card.view()->buttons()[std::size_t(c.button)], Qt::LeftButton);
        // Show in Files hears from the bus in a later turn of the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return asked.size() == c.asked.size(); }, 5000));
        // One more turn after the expected number is reached, so that a request too many or a late
        // toast still shows up in the checks below.
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(card.panel(), nullptr);
        if (c.folderOpens) {
            EXPECT_FALSE(toast.isShowing());
            continue;
        }
        ASSERT_TRUE(toast.isShowing());
        EXPECT_EQ(toast.view()->title(), "No program could open the file");
        EXPECT_EQ(toast.view()->detail(), "It is in /home/ana/Videos/Zevrin.");
        // Hidden and given time to leave, so that the next row cannot pass on this row's toast,
        // which has the same words.
        toast.hide();
        toastClock.advance(1);
        EXPECT_FALSE(toast.isShowing());
    }
}

// Programs read copied files in different ways: one format is a plain list of URLs, the other puts
// the word copy first, which lets a file manager tell a copy from a cut.
TEST_F(RecorderSavedCardTest, CopyPutsExactlyOneFileUrlOnTheClipboard)
{
    ManualClock toastClock;
    Toast toast(toastClock);
    RecorderSavedCard card(clock, toast, WindowLevels::shared());
    card.actions = {};
    const QString file = "/home/ana/Videos/Zevrin/Talk #2 ü.mp4";
    card.show(file, recorderScreen());
    QTest::mouseClick(card.view()->buttons()[1], Qt::LeftButton);
    EXPECT_EQ(card.panel(), nullptr);

    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_EQ(mime->data("text/uri-list").trimmed(), QUrl::fromLocalFile(file).toEncoded());
    // Percent encoded: a bare # would start a fragment and cut the name short, and ü is two bytes
    // in UTF-8, C3 and BC.
    EXPECT_EQ(mime->data("x-special/gnome-copied-files"),
              "copy\nfile:///home/ana/Videos/Zevrin/Talk%20%232%20%C3%BC.mp4");
    // Sorted because the order does not matter; the list must hold these two formats and no plain
    // text.
    QStringList formats = mime->formats();
    formats.sort();
    EXPECT_EQ(formats, (QStringList{"text/uri-list", "x-special/gnome-copied-files"}));

    ASSERT_TRUE(toast.isShowing());
    toastClock.advance(4.5);
    EXPECT_FALSE(toast.isShowing());
}

// Three layouts to look at: four buttons, three buttons, and a name of 70 characters that strains
// the text column.
TEST_F(RecorderSavedCardTest, Pictures)
{
    SavedView movie("/home/ana/Videos/Zevrin/Zevrin 2026-12-17 at 10.12.03.mp4", {}, quietToast);
    writePicture(movie, "RecorderSavedCard");
    SavedView gif("/home/ana/Videos/Zevrin/Loop.gif", {}, quietToast);
    writePicture(gif, "RecorderSavedCard-gif");
    SavedView longName("/home/ana/Videos/Zevrin/" + QString(60, QLatin1Char('x')) + " final.mp4",
                       {}, quietToast);
    writePicture(longName, "RecorderSavedCard-long");
}
