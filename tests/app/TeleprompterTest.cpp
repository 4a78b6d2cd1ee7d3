// The teleprompter card offscreen, scrolling on a manual media clock: where it opens, what its
// information line says, how it runs, ends and restarts, its controls' limits, the wheel, Esc
// for its owner and the resize grip. The renders land in build/gallery/ (Teleprompter-*.png)
// for a reviewer to look at.

#include "Recorder/Teleprompter.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include "ControlTestSupport.h"
#include "RecorderControllerFakes.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;
using namespace zevrin::testing;
using TeleprompterControls::RoundButton;

namespace {

// Single spaces between the words make the card's word count equal to count, so reading times can
// be worked out from it.
QString manyWords(int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << QStringLiteral("word%1").arg(i);
    return words.join(QLatin1Char(' '));
}

// A media clock that can stall: its time jumps ahead without the work due on the way running,
// as when the main thread was busy.
class StallingClock final : public Clock
{
public:
    // Raising stalled moves the time that is read and runs nothing. The next step of the inner
    // clock then finds the whole jump at once.
    double now() const override { return inner.now() + stalled; }
    std::chrono::system_clock::time_point wallTime() const override { return inner.wallTime(); }
    bool passesByItself() const override { return false; }
    // Work falls due by the inner clock alone, so a stall neither starts it early nor loses it.
    Handle after(double seconds, QObject* context, std::function<void()> work) override
    {
        return inner.after(seconds, context, std::move(work));
    }
    void cancel(Handle handle) override { inner.cancel(handle); }

    ManualClock inner;
    double stalled = 0;
};

class PrompterCardFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare whole English sentences, so the language is fixed instead of taken
        // from the desktop.
        L10n::resetForTesting([] { return QStringList{"en"}; });
        store = std::make_unique<UserDefaults>(dir.filePath("settings.json"), Clock::system());
    }
    void TearDown() override
    {
        // The view goes while its store, its clock and the fixed language are still in place.
        view.reset();
        L10n::resetForTesting();
    }

    // A card of the default size with `script`, in reading mode unless told, shown as its own
    // window so that its text view lays out.
    PrompterView& make(const QString& script, bool reading = true, QSize size = {680, 260})
    {
        // The script is stored before the view is built, because the view takes it from the store.
        store->setString("prompterScript", script.toStdString());
        view = std::make_unique<PrompterView>(size, *store, clock);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        if (reading) {
            // The field alone changes nothing on screen; modeChanged lays the card out for the new
            // mode.
            view->editing = false;
            view->modeChanged();
        }
        return *view;
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> store;
    StallingClock clock;
    // Declared after the store and the clock it was given, so that it is also destroyed before
    // them.
    std::unique_ptr<PrompterView> view;
};

using PrompterViewCard = PrompterCardFixture;

// Renders the card in light and dark into build/gallery/<name>-light.png and -dark.png.
void writeCardPictures(QWidget& card, const QString& name)
{
    // Taken from the program's own folder, so the pictures land in the same place whatever
    // directory the tests are started from.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
    QDir().mkpath(folder);
    for (Look look : {Look::light, Look::dark}) {
        const QImage image = render(card, look);
        const QString path =
            QDir(folder).filePath(name + (look == Look::dark ? "-dark.png" : "-light.png"));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

} // namespace

// --- Where the card opens
// -------------------------------------------------------------------------

TEST(Teleprompter, FrameRule)
{
    // Heights grow upwards here, so a rectangle's origin is its bottom left corner and maxY is its
    // top edge.
    const Rect visible(0, 40, 1440, 835); // maxY 875
    struct Case
    {
        const char* name;
        Rect visibleFrame;
        std::optional<Rect> saved;
        Rect expected;
    };
    // The default is centred at (1440 - 680) / 2 = 380, and 875 - 64 - 260 = 551 puts its top 64
    // below the screen's. A height that is cut or grown keeps the top: 100 + 700 = 800, half of
    // 835 is 417.5, and 800 - 417.5 = 382.5. In the same way a top of 400 with the least height of
    // 190 gives 210. A frame with its top at 940 is pulled down to 875 - 240 = 635.
    const Case cases[] = {
        {"nothing saved: 680 x 260, centred, 64 below the top", visible, std::nullopt,
         Rect(380, 551, 680, 260)},
        {"narrow screen: 40 narrower than the visible area", Rect(0, 0, 600, 800), std::nullopt,
         Rect(20, 476, 560, 260)},
        {"saved frame kept", visible, Rect(100, 300, 500, 240), Rect(100, 300, 500, 240)},
        {"300 wide is ignored", visible, Rect(100, 300, 300, 240), Rect(380, 551, 680, 260)},
        {"off the screen is ignored", visible, Rect(3000, 300, 500, 240), Rect(380, 551, 680, 260)},
        {"taller than half the screen: half, top edge kept", visible, Rect(100, 100, 600, 700),
         Rect(100, 382.5, 600, 417.5)},
        {"lower than 190 grows to 190 from the top edge", visible, Rect(100, 300, 500, 100),
         Rect(100, 210, 500, 190)},
        {"partly off the left and top edges is pulled in", visible, Rect(-200, 700, 500, 240),
         Rect(0, 635, 500, 240)},
        {"wider than the screen is cut to 40 narrower", visible, Rect(0, 300, 2000, 240),
         Rect(0, 300, 1400, 240)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Teleprompter::frame(c.visibleFrame, c.saved), c.expected) << c.name;
}

TEST(Teleprompter, FrameTextRoundTripAndDamagedTexts)
{
    // The fractions are exact in binary, so the rectangles can be compared for equality after the
    // trip through text.
    for (const Rect& rect : {Rect(12, 34, 560, 260), Rect(-10.5, 0.25, 440, 190.75)})
        EXPECT_EQ(Teleprompter::rectFromString(Teleprompter::rectString(rect)), rect);
    EXPECT_EQ(Teleprompter::rectString(Rect(12, 34, 560, 260)), "{{12, 34}, {560, 260}}");
    // Spaces around braces, commas and numbers are accepted, although rectString writes only one
    // after each comma.
    EXPECT_EQ(Teleprompter::rectFromString(" { {1,2} , {3, 4} } "), Rect(1, 2, 3, 4));
    // A missing number or brace, a letter, text after the end, and a value that is not finite or
    // too large for a double each make the whole text invalid. No partly read rectangle comes
    // back.
    for (const char* damaged :
         {"", "{{1, 2}, {3}}", "{{1, 2}, {3, 4}", "{{a, 2}, {3, 4}}", "{{1, 2}, {3, 4}} x",
          "{{nan, 2}, {3, 4}}", "{{1, 2}, {inf, 4}}", "{{1e999, 2}, {3, 4}}", "1 2 3 4"})
        EXPECT_FALSE(Teleprompter::rectFromString(damaged).has_value()) << damaged;
}

// --- The card in its window
// -----------------------------------------------------------------------

class TeleprompterCard : public PrompterCardFixture
{
protected:
    // The card goes first, then deletions it left to deleteLater are carried out by hand, since no
    // event loop runs here to do so. Only after that does the base class clean up.
    void TearDown() override
    {
        prompter.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrompterCardFixture::TearDown();
    }
    Teleprompter& open(PrompterHook::Mode mode = PrompterHook::Mode::editing)
    {
        // A card made here has no window until show, so whatever a test wants restored must be in
        // the store before open is called.
        prompter = std::make_unique<Teleprompter>(*store, clock, WindowLevels::shared());
        prompter->show(QGuiApplication::primaryScreen(), mode, PrompterHook::Focus::script);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(prompter->panel()));
        return *prompter;
    }
    std::unique_ptr<Teleprompter> prompter;
};

TEST_F(TeleprompterCard, OpensAtLevel27OutOfCapturesAtTheStoredFrameAndKeepsTheScript)
{
    store->setString("prompterScript", "Hello there");
    const Rect saved(100, 300, 520, 240);
    store->setString("prompterFrame", Teleprompter::rectString(saved).toStdString());
    Teleprompter& card = open();
    PrompterPanel* panel = card.panel();
    EXPECT_EQ(WindowLevels::shared().level(panel), 27);
    EXPECT_EQ(RecordedWindows::sharingType(panel), SharingType::none);
    EXPECT_TRUE(panel->windowFlags() & Qt::X11BypassWindowManagerHint);
    EXPECT_EQ(panel->minimumSize(), QSize(440, 190));
    // The size of the test screen is not known, so the saved frame goes through the same rule as
    // the card's and may be pulled in.
    const Rect expected =
        Teleprompter::frame(ScreenSpace::visibleFrame(QGuiApplication::primaryScreen()), saved);
    EXPECT_EQ(panel->frame(), expected);
    EXPECT_EQ(card.view()->size(), panel->size());
    EXPECT_TRUE(card.view()->editing);
    EXPECT_EQ(card.view()->script(), "Hello there");

    // Opening again leaves an open card where it is.
    panel->setFrameOrigin(Point{panel->frame().minX() + 30, panel->frame().minY()});
    const Rect moved = panel->frame();
    // Showing an open card takes over the new mode but keeps its window and place. Without that,
    // each change of mode would throw the card back to its stored frame.
    card.show(QGuiApplication::primaryScreen(), PrompterHook::Mode::reading,
              PrompterHook::Focus::leave);
    EXPECT_EQ(card.panel(), panel);
    EXPECT_EQ(panel->frame(), moved);
    EXPECT_FALSE(card.view()->editing);
    // The place it was moved to has been stored, so the next opening starts from there.
    EXPECT_EQ(store->string("prompterFrame"), Teleprompter::rectString(moved).toStdString());

    // Closing keeps what was typed, and is safe twice.
    card.view()->text()->setPlainText("Changed");
    card.close();
    card.close();
    EXPECT_FALSE(card.isOpen());
    EXPECT_EQ(store->string("prompterScript"), "Changed");
}

TEST_F(TeleprompterCard, EscIsOfferedToTheOwnerFirst)
{
    Teleprompter& card = open();
    int asked = 0;
    bool handled = true;
    // The return value decides what follows: true means the owner has used the key, false lets it
    // go on to the card.
    card.onEscape = [&] {
        ++asked;
        return handled;
    };
    // What the card itself gets of Esc after the script has passed on it.
    int reachedCard = 0;
    // Counts Esc presses that arrive at the object it watches. It returns false, so that the event
    // is still delivered and the watching changes nothing.
    struct Spy : QObject
    {
        int* count;
        explicit Spy(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ++*count;
            return false;
        }
    } spy(&reachedCard);
    // The filter sits on the card and not on the script. A key sent to the script gets here only
    // when the script leaves it unused.
    card.view()->installEventFilter(&spy);

    QTest::keyClick(card.view()->text(), Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(reachedCard, 0);

    handled = false;
    QTest::keyClick(card.view()->text(), Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(reachedCard, 1) << "the script passes Esc on as usual";

    // Other keys are typed into the script without asking anyone.
    QTest::keyClicks(card.view()->text(), "Hi");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(card.view()->script(), "Hi");
    EXPECT_EQ(store->string("prompterScript"), "Hi");

    // Without an owner's handler Esc passes on just as it does when the owner declines it, so the
    // card's count goes from 1 to 2.
    card.onEscape = nullptr;
    QTest::keyClick(card.view()->text(), Qt::Key_Escape);
    EXPECT_EQ(reachedCard, 2);
}

TEST_F(TeleprompterCard, CloseButtonTellsTheOwnerThenCloses)
{
    Teleprompter& card = open();
    bool told = false;
    // The order is checked inside the callback, because once press has returned the card is closed
    // either way.
    card.onClose = [&] {
        told = true;
        EXPECT_TRUE(card.isOpen()) << "the owner hears of it first";
    };
    card.view()->closeButton()->press();
    EXPECT_TRUE(told);
    EXPECT_FALSE(card.isOpen());
}

TEST_F(TeleprompterCard, GripResizesWithTheTopLeftFixedDownToTheMinimum)
{
    store->setString("prompterFrame",
                     Teleprompter::rectString(Rect(200, 300, 600, 300)).toStdString());
    Teleprompter& card = open();
    PrompterPanel* panel = card.panel();
    // Widget coordinates grow downwards, so keeping topLeft fixed here changes the bottom edge,
    // which is the origin of the stored frame.
    const QRect before = panel->geometry();
    TeleprompterControls::ResizeGrip* grip = card.view()->grip();
    const QPoint inGrip(10, 10);
    // The grip travels with the card's corner, so the local position is worked out anew from the
    // global one for each event. A move names no button of its own and only lists those held down,
    // as Qt does.
    const auto mouse = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(grip->mapFromGlobal(global)), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &event);
    };
    const QPoint start = grip->mapToGlobal(inGrip);
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);

    // Down and right: bigger, top-left where it was.
    mouse(QEvent::MouseMove, start + QPoint(50, 30), Qt::LeftButton);
    EXPECT_EQ(panel->geometry(), QRect(before.topLeft(), before.size() + QSize(50, 30)));
    EXPECT_EQ(card.view()->size(), panel->size());

    // Far up and left: stops at 440 x 190.
    mouse(QEvent::MouseMove, start - QPoint(900, 900), Qt::LeftButton);
    // 900 up and left is more than the whole card, so both sides stop at the least size and the
    // corner does not turn over.
    EXPECT_EQ(panel->geometry(), QRect(before.topLeft(), QSize(440, 190)));
    mouse(QEvent::MouseButtonRelease, start - QPoint(900, 900), Qt::NoButton);
    // Read after the release, the stored frame is the final one and not a size passed on the way.
    EXPECT_EQ(store->string("prompterFrame"),
              Teleprompter::rectString(panel->frame()).toStdString());

    // After the release a move changes nothing.
    mouse(QEvent::MouseMove, start + QPoint(100, 100), Qt::NoButton);
    EXPECT_EQ(panel->size(), QSize(440, 190));
}

TEST_F(TeleprompterCard, ReadyLeavesEditingRewindsAndStops)
{
    store->setString("prompterScript", manyWords(50).toStdString());
    Teleprompter& card = open();
    PrompterView& v = *card.view();
    // Opened for typing, the card is put into reading mode first, so that it has a scroll position
    // for ready to rewind.
    v.editing = false;
    v.modeChanged();
    card.setRunning(true);
    clock.inner.advance(2);
    // Had the text not moved, the rewind below would be checked against a card that was at the top
    // anyway.
    ASSERT_GT(v.scroll.offset, 0);

    card.ready();
    EXPECT_FALSE(v.editing);
    EXPECT_FALSE(v.running);
    // Comparing with a fresh value covers the offset and the ended mark together.
    EXPECT_EQ(v.scroll, Prompter::Scroll{});
    EXPECT_FALSE(v.isTicking());
    EXPECT_EQ(v.text()->verticalScrollBar()->value(), 0);
}

TEST_F(TeleprompterCard, Pictures)
{
    store->setString("prompterScript",
                     "Hi, I'm going to show you how to highlight the important line on any "
                     "screen.\n\nFirst, press Ctrl and Alt and draw. The line snaps straight onto "
                     "the text.\n\nThen copy any text you can see, even from a video.");
    Teleprompter& card = open();
    writeCardPictures(*card.view(), "Teleprompter-editing");
    card.ready();
    card.setRunning(true);
    clock.inner.advance(3);
    // Stopped before the render, so the light and the dark picture show the same place in the
    // text.
    card.setRunning(false);
    writeCardPictures(*card.view(), "Teleprompter-reading");
    // The script is emptied before editing is switched on, so that the picture shows the card as
    // it waits for a first text.
    card.view()->setScript({});
    card.view()->editing = true;
    card.view()->modeChanged();
    writeCardPictures(*card.view(), "Teleprompter-empty");
}

// --- Information, running and controls
// ------------------------------------------------------------

TEST_F(PrompterViewCard, InformationLineBeforeAndWhileReading)
{
    PrompterView& v = make(manyWords(280), false);
    // 280 words at 140 a minute take two minutes.
    EXPECT_EQ(v.infoText(), "280 words · about 2:00");
    EXPECT_EQ(v.paceText(), "140 wpm");
    EXPECT_EQ(v.hintText(), "It scrolls when the recording starts. Only you see this card.");
    EXPECT_TRUE(v.playButton()->isEnabled);
    // At the top there is nothing to go back to, so restart is off until the text has moved.
    EXPECT_FALSE(v.restartButton()->isEnabled);

    v.editing = false;
    v.modeChanged();
    EXPECT_EQ(v.infoText(), "280 words · about 2:00") << "stopped at the top";
    EXPECT_EQ(v.hintText(), "Scroll to move it by hand. Only you see this card.");

    // The manual clock starts on a quarter second; the line is rebuilt only when the clock
    // turns the next one, not at every 1/60-second step.
    v.play();
    EXPECT_TRUE(v.running);
    EXPECT_EQ(v.playButton()->symbol, "pause.fill");
    EXPECT_EQ(v.playButton()->toolTip(), "Pause");
    clock.inner.advance(0.2);
    EXPECT_GT(v.scroll.offset, 0);
    EXPECT_FALSE(v.restartButton()->isEnabled) << "information rebuilt within a quarter second";
    clock.inner.advance(0.1);
    EXPECT_TRUE(v.restartButton()->isEnabled);

    clock.inner.advance(10);
    const double left = Prompter::remaining(v.scroll.offset, v.textHeight, 280, 140);
    // The text has run for 0.2 + 0.1 + 10 = 10.3 of its 120 seconds, so about 109.7 are left,
    // shown as 1:50.
    EXPECT_NEAR(left, 110, 0.3);
    EXPECT_EQ(v.infoText(), QString::fromStdString(Prompter::clock(left)) + " left");
    EXPECT_EQ(v.infoText(), "1:50 left");

    // Paused away from the top it still counts what is left.
    v.play();
    EXPECT_EQ(v.infoText(), "1:50 left");
    EXPECT_EQ(v.playButton()->symbol, "play.fill");
    EXPECT_FALSE(v.isTicking());
}

TEST_F(PrompterViewCard, EmptyScriptCannotBePlayed)
{
    PrompterView& v = make({}, false);
    EXPECT_EQ(v.infoText(), "");
    EXPECT_EQ(v.hintText(), "Type or paste your script. It scrolls when the recording starts.");
    EXPECT_FALSE(v.playButton()->isEnabled);
    // Without words there is no height to scroll, and so no speed to work out: play stays off.
    EXPECT_EQ(v.textHeight, 0);

    // Typing makes it playable, and the count follows every edit.
    v.text()->setPlainText("one  two\nthree");
    EXPECT_TRUE(v.playButton()->isEnabled);
    // Two spaces or a line break separate words just once. Three words at 140 a minute take about
    // 1.3 seconds, shown as 0:01.
    EXPECT_EQ(v.infoText(), "3 words · about 0:01");
    EXPECT_GT(v.textHeight, 0);
}

TEST_F(PrompterViewCard, RunsToTheEndInTheReadingTimeThenPlayStartsAgain)
{
    PrompterView& v = make(manyWords(20)); // 20 words at 140 wpm: 8.57 s
    ASSERT_GT(v.textHeight, 0);
    v.play();
    // The two steps lie on either side of the end: 8.4 is short of 8.57 seconds, and 8.4 + 0.3 =
    // 8.7 is past it.
    clock.inner.advance(8.4);
    EXPECT_TRUE(v.running);
    EXPECT_LT(v.scroll.offset, v.textHeight);
    clock.inner.advance(0.3);
    EXPECT_FALSE(v.running);
    EXPECT_TRUE(v.scroll.ended);
    // Exactly equal, because the last step is cut at the text's height and does not run over it.
    EXPECT_EQ(v.scroll.offset, v.textHeight);
    EXPECT_FALSE(v.isTicking());
    EXPECT_EQ(v.playButton()->symbol, "play.fill");
    EXPECT_EQ(v.hintText(), "The end. Press play to start over.");
    EXPECT_EQ(v.infoText(), "0:00 left");
    // The last line sits at the reading line: the view is scrolled by the whole text height.
    EXPECT_NEAR(v.text()->verticalScrollBar()->value(), v.textHeight, 1);

    // Play after the end must clear the ended mark and go back to 0, or the text would stop again
    // at its first step.
    v.play();
    EXPECT_TRUE(v.running);
    EXPECT_FALSE(v.scroll.ended);
    EXPECT_EQ(v.scroll.offset, 0);
    clock.inner.advance(1);
    EXPECT_GT(v.scroll.offset, 0);

    // Back to the start keeps a running text running, from the top.
    v.backToStart();
    EXPECT_EQ(v.scroll.offset, 0);
    EXPECT_TRUE(v.running);
    clock.inner.advance(0.5);
    EXPECT_GT(v.scroll.offset, 0);
}

TEST_F(PrompterViewCard, AStallMovesTheTextByAtMostAQuarterSecond)
{
    PrompterView& v = make(manyWords(200));
    v.play();
    // Points a second, so a time multiplied by it gives the distance expected below.
    const double speed = Prompter::speed(v.textHeight, 200, 140);
    // The next step sees 5 + 1/60 seconds gone by, and only 0.25 of them may move the text.
    clock.stalled = 5;
    clock.inner.advance(1.0 / 60);
    EXPECT_NEAR(v.scroll.offset, 0.25 * speed, 1e-9);
    clock.inner.advance(1.0 / 60);
    // The rest of the stall is not made up later: this step adds its own sixtieth and no more.
    EXPECT_NEAR(v.scroll.offset, (0.25 + 1.0 / 60) * speed, 1e-6);
}

TEST_F(PrompterViewCard, SpeedChangesApplyAtOnceAndStayWithinTheLimits)
{
    struct Case
    {
        std::optional<std::int64_t> stored;
        // Names the action to test; the loop turns it into the matching button, so that the
        // button's own enabled check is tested too.
        void (PrompterView::*press)();
        int expected;
        bool slowerEnabled;
        bool fasterEnabled;
    };
    // A press changes the speed by 10 between 60 and 240, starting from 140 when none is stored.
    // 235 + 10 is cut to 240. A stored 1000 already counts as 240, so the press does nothing, and
    // -5 counts as 60 and goes to 70.
    const Case cases[] = {
        {std::nullopt, &PrompterView::faster, 150, true, true},
        {70, &PrompterView::slower, 60, false, true},
        {60, &PrompterView::slower, 60, false, true},
        {235, &PrompterView::faster, 240, true, false},
        {1000, &PrompterView::faster, 240, true, false},
        {-5, &PrompterView::faster, 70, true, true},
    };
    PrompterView& v = make(manyWords(30));
    for (const Case& c : cases) {
        if (c.stored)
            store->setInteger("prompterWPM", *c.stored);
        else
            store->remove("prompterWPM");
        // The store was changed behind the card's back. Without this refresh the buttons would
        // keep the enabled state of the case before, and a press could be refused.
        v.updateInfo();
        // Through the button, which does nothing while disabled.
        RoundButton* button =
            c.press == &PrompterView::slower ? v.slowerButton() : v.fasterButton();
        button->press();
        EXPECT_EQ(v.wpm(), c.expected) << c.stored.value_or(-1);
        EXPECT_EQ(v.slowerButton()->isEnabled, c.slowerEnabled) << c.expected;
        EXPECT_EQ(v.fasterButton()->isEnabled, c.fasterEnabled) << c.expected;
        EXPECT_EQ(v.paceText(), QStringLiteral("%1 wpm").arg(c.expected));
    }
    // A speed that is not a whole number counts as none.
    store->setDouble("prompterWPM", 90.5);
    EXPECT_EQ(v.wpm(), 140);

    // Faster while running: the very next step goes at the new speed.
    store->setInteger("prompterWPM", 100);
    v.play();
    clock.inner.advance(1);
    v.faster();
    v.faster();
    // Taken after both presses, so the difference below holds one step only, at 100 + 10 + 10 =
    // 120 words a minute.
    const double before = v.scroll.offset;
    clock.inner.advance(1.0 / 60);
    EXPECT_NEAR(v.scroll.offset - before, Prompter::speed(v.textHeight, 30, 120) / 60, 1e-6);
}

TEST_F(PrompterViewCard, FontChangesKeepTheReadingFractionWithinTheLimits)
{
    PrompterView& v = make(manyWords(400));
    const double smallHeight = v.textHeight;
    // Set by hand, so showOffset has to pass it on to the scroll bar, which does not follow the
    // field by itself.
    v.scroll.offset = 0.4 * v.textHeight;
    v.showOffset();
    v.biggerButton()->press();
    EXPECT_EQ(store->number("prompterFont"), 34);
    EXPECT_GT(v.textHeight, smallHeight);
    // A bigger font makes the text taller, so the offset must grow in proportion, or the reader
    // would lose the place.
    EXPECT_NEAR(v.scroll.offset / v.textHeight, 0.4, 1e-9);
    // The scroll bar takes whole numbers only, while the offset keeps its fraction.
    EXPECT_EQ(v.text()->verticalScrollBar()->value(), std::lround(v.scroll.offset));

    // At the end, a smaller font keeps it at the end; a bigger one leaves text ahead again.
    v.scroll.offset = v.textHeight;
    // The mark is set along with the offset, because here no step of the clock has run to the end
    // and set it.
    v.scroll.ended = true;
    v.setFont(v.fontSize() - 4);
    EXPECT_EQ(v.scroll.offset, v.textHeight);
    EXPECT_TRUE(v.scroll.ended);

    struct Case
    {
        double stored;
        bool bigger;
        double expected;
        bool smallerEnabled;
        bool biggerEnabled;
    };
    // A press changes the size by 4 within 18 to 64: 22 goes to 18, and 62 + 4 = 66 is cut to 64.
    // At 18, and at 500 which counts as 64, the button is off and the size stays.
    for (const Case& c : {Case{22, false, 18, false, true}, Case{18, false, 18, false, true},
                          Case{62, true, 64, true, false}, Case{500, true, 64, true, false}}) {
        store->setDouble("prompterFont", c.stored);
        // Takes up the size written straight into the store and sets both buttons for it before
        // one of them is pressed.
        v.applyFont();
        (c.bigger ? v.biggerButton() : v.smallerButton())->press();
        EXPECT_EQ(v.fontSize(), c.expected) << c.stored;
        EXPECT_EQ(v.smallerButton()->isEnabled, c.smallerEnabled) << c.stored;
        EXPECT_EQ(v.biggerButton()->isEnabled, c.biggerEnabled) << c.stored;
    }
}

TEST_F(PrompterViewCard, WheelMovesTheTextByTwelvePointsALineWhileReading)
{
    PrompterView& v = make(manyWords(300));
    QWidget* target = v.text()->viewport();
    // Sent to the viewport, where a scroll area gets its wheel events. Mice give only an angle,
    // with 120 for one notch; trackpads may give pixels as well.
    const auto wheel = [&](QPoint pixels, QPoint angle) {
        QWheelEvent event(QPointF(50, 50), target->mapToGlobal(QPointF(50, 50)), pixels, angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    };
    wheel({}, {0, -120}); // one line down
    EXPECT_DOUBLE_EQ(v.scroll.offset, 12);
    wheel({0, -7}, {0, -56}); // a trackpad's pixels pass unchanged
    // 12 + 7 = 19: the pixels are used and the angle is ignored, which would have added 12 × 56 /
    // 120 = 5.6 instead.
    EXPECT_DOUBLE_EQ(v.scroll.offset, 19);
    wheel({}, {0, 360}); // three lines up: stops at the top
    // 19 - 36 would be -17, so the offset is held at 0.
    EXPECT_DOUBLE_EQ(v.scroll.offset, 0);
    EXPECT_EQ(v.text()->verticalScrollBar()->value(), 0);

    // A nudge while running carries on from the new place.
    v.play();
    wheel({}, {0, -240});
    clock.inner.advance(1.0 / 60);
    // The two lines make 24, and the step of the running text comes on top. A run that kept its
    // own position would fall back behind 24.
    EXPECT_GT(v.scroll.offset, 24);

    // While typing, the wheel scrolls the script as usual.
    v.editing = true;
    v.modeChanged();
    const Prompter::Scroll before = v.scroll;
    wheel({}, {0, -120});
    EXPECT_EQ(v.scroll, before);
}

TEST_F(PrompterViewCard, ReadingLayoutStartsTheScriptAtTheReadingLine)
{
    PrompterView& v = make(manyWords(40));
    const QRect area = v.text()->geometry();
    // The card is 680 wide, so the script leaves one point free on either side, and it lies
    // between the top bar and the controls.
    EXPECT_EQ(area, QRect(1, 46, 678, 168));
    // The fade covers exactly the script, so its bands meet the script's own edges.
    EXPECT_EQ(v.fade()->geometry(), area);
    EXPECT_TRUE(v.fade()->isVisible());
    // Scrollable exactly by the text height.
    EXPECT_NEAR(v.text()->verticalScrollBar()->maximum(), v.textHeight, 1);
    // For a card of 680 by 260, the close button ends 14 from the right edge, and the grip ends 2
    // from the right and bottom edges.
    EXPECT_EQ(v.closeButton()->geometry(), QRect(638, 9, 28, 28));
    EXPECT_EQ(v.playButton()->geometry(), QRect(16, 221, 44, 32));
    EXPECT_EQ(v.grip()->geometry(), QRect(658, 238, 20, 20));
    EXPECT_EQ(v.editButton()->symbol, "pencil");
    EXPECT_EQ(v.editButton()->toolTip(), "Edit the script");

    // One call changes the field and the layout together, unlike setting editing by hand, which
    // needs modeChanged after it.
    v.toggleEditing();
    EXPECT_TRUE(v.editing);
    EXPECT_FALSE(v.fade()->isVisible());
    EXPECT_EQ(v.editButton()->symbol, "checkmark");
    EXPECT_EQ(v.editButton()->toolTip(), "Done editing");
    EXPECT_FALSE(v.text()->isReadOnly());
}

// --- The controls
// ---------------------------------------------------------------------------------

TEST(TeleprompterControls, RoundButtonActsOnlyWhenEnabledAndReleasedInside)
{
    QWidget host;
    host.resize(100, 100);
    RoundButton* button = RoundButton::withSymbol("xmark", RoundButton::Emphasis::plain, &host);
    button->setGeometry(10, 10, 28, 28);
    button->setTip("Close");
    int pressed = 0;
    button->action = [&] { ++pressed; };
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // Points are relative to the button, so (14, 14) is its middle and an x of 60 lies outside its
    // 28.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(pressed, 1);
    // Released outside after a press inside: nothing.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(14, 14));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 14));
    EXPECT_EQ(pressed, 1);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    // The tip also serves as the name for screen readers, as the button shows only a symbol.
    EXPECT_EQ(accessible->text(QAccessible::Name), "Close");
    // The accessible press runs the same action as a click, and must also obey the enabled state
    // below.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, 2);

    button->isEnabled = false;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(14, 14));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, 2);
}

TEST(TeleprompterControls, DisabledGlyphIsDrawnAtThirtyPercentWithoutHoverFill)
{
    // Glyph edges are smoothed and partly clear, so the strongest alpha in the picture stands for
    // the solid part of the glyph.
    const auto strongestAlpha = [](const QImage& image) {
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
        return strongest;
    };
    for (Look look : {Look::light, Look::dark}) {
        // Made without a parent, so this pointer is its only owner.
        std::unique_ptr<RoundButton> button(
            RoundButton::withLetter("A", RoundButton::LetterSize::regular, nullptr));
        button->resize(28, 28);
        EXPECT_EQ(strongestAlpha(render(*button, look)), 255);
        button->isEnabled = false;
        // Hover is set by hand to show that being disabled wins over it.
        button->hovered = true;
        const QImage dim = render(*button, look);
        // 0.3 × 255 = 76.5, with room for rounding in the drawing.
        EXPECT_NEAR(strongestAlpha(dim), 0.3 * 255, 2);
        EXPECT_EQ(qAlpha(dim.pixel(2, 14)), 0) << "no hover fill while disabled";
        button->isEnabled = true;
        // Hover is still set, so enabling the button is enough to bring the fill back at its left
        // edge.
        EXPECT_TRUE(near(pixel(render(*button, look), 3, 14), resolved(Brand::soft2, look)));
    }
}

TEST(TeleprompterControls, FadeBandsAndReadingLineMarker)
{
    TeleprompterControls::FadeView fade(nullptr);
    fade.resize(600, 300);
    fade.lineMid = 11.2;
    EXPECT_EQ(TeleprompterControls::FadeView::bandHeight(300), 34);
    EXPECT_EQ(TeleprompterControls::FadeView::bandHeight(100), 16);
    EXPECT_EQ(fade.markerY(), 101); // round(90 + 11.2)
    for (Look look : {Look::light, Look::dark}) {
        const QImage image = render(fade, look);
        // Opaque paper at the outer edges (the last row is a hair short of fully opaque).
        for (const int edgeRow : {0, 299}) {
            const QColor edge = pixel(image, 300, edgeRow);
            EXPECT_GT(edge.alpha(), 240) << edgeRow;
            QColor opaque = edge;
            // The alpha was checked above; setting it to full leaves only the colour to compare
            // with the paper.
            opaque.setAlpha(255);
            EXPECT_TRUE(near(opaque, resolved(Brand::paper, look), 8)) << edgeRow;
        }
        EXPECT_EQ(qAlpha(image.pixel(300, 150)), 0) << "the middle shows the script";
        // Row 33 is the last one of the top band of 34, where the paper has almost faded out.
        EXPECT_LT(qAlpha(image.pixel(300, 33)), 20);
        EXPECT_TRUE(near(pixel(image, 10, 101), resolved(Brand::ink, look)));
    }
    // The fade lies over the script, so clicks and the wheel have to pass through it.
    EXPECT_TRUE(fade.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// --- The recorder's side
// ----------------------------------------------------------------------------

namespace {

// Stands in for the card without a window: it notes what the controller asks for. A test plays the
// card's user by calling the onEscape and onClose handlers that the controller has set.
class FakePrompter final : public PrompterHook
{
public:
    bool isOpen() const override { return open; }
    void show(QScreen*, Mode mode, Focus focusGiven) override
    {
        open = true;
        shownMode = mode;
        focus = focusGiven;
    }
    void ready() override { ++readied; }
    void setRunning(bool running) override { runs.push_back(running); }
    void close() override { open = false; }

    bool open = false;
    // Empty until the first show, so a card that was not opened differs from one opened in some
    // mode.
    std::optional<Mode> shownMode;
    std::optional<Focus> focus;
    int readied = 0;
    // Keeps each order in turn, so a test sees a repeated or early start and not just the last
    // state.
    std::vector<bool> runs;
};

} // namespace

class RecorderControllerPrompter : public test::RecorderFixture
{
protected:
    FakePrompter& withPrompter()
    {
        auto owned = std::make_unique<FakePrompter>();
        // The reference is taken before the pointer is moved away. The object itself does not
        // move, so the reference stays good while the prompter lives.
        FakePrompter& fake = *owned;
        prompter = std::move(owned);
        make();
        return fake;
    }
};

TEST_F(RecorderControllerPrompter, SwitchOpensTheCardForTypingAndEscClosesTheSetup)
{
    FakePrompter& card = withPrompter();
    reach(State::choosing);
    EXPECT_FALSE(card.open);
    // Calls the event that the setup's switch raises, so the controller reacts as it does to a
    // user.
    setup->events.prompter(true);
    EXPECT_TRUE(card.open);
    EXPECT_EQ(card.shownMode, PrompterHook::Mode::editing);
    EXPECT_EQ(card.focus, PrompterHook::Focus::script);

    ASSERT_TRUE(card.onEscape);
    // True tells the card that Esc has been used, here to close the setup and the card with it.
    EXPECT_TRUE(card.onEscape());
    EXPECT_EQ(controller->state(), State::idle);
    EXPECT_FALSE(card.open);
    EXPECT_FALSE(card.onEscape()) << "not choosing any more: Esc is not the owner's";
}

TEST_F(RecorderControllerPrompter, SavedChoiceOpensItWithoutTheKeyboardAndStartReadiesIt)
{
    FakePrompter& card = withPrompter();
    RecorderChoice saved;
    saved.prompter = true;
    // Saved before the setup opens, since the controller opens the card from the stored choice on
    // its way to choosing.
    Preferences::setRecorderChoice(saved, *store);
    reach(State::choosing);
    EXPECT_TRUE(card.open);
    // Nobody has just asked for the card here, so it must not take the keyboard from the setup.
    EXPECT_EQ(card.focus, PrompterHook::Focus::leave);

    setup->events.start(primary(), saved);
    EXPECT_EQ(controller->state(), State::counting);
    EXPECT_TRUE(card.open) << "kept for the recording";
    // Start gets the card ready once, at the beginning of the countdown, so the text is at its top
    // before recording begins.
    EXPECT_EQ(card.readied, 1);
    EXPECT_FALSE(card.onEscape) << "Esc now belongs to the countdown";

    engine().prepared();
    views->countdownEnds();
    // A single order to run, given after the engine was prepared and the countdown ended, and none
    // before that.
    EXPECT_EQ(card.runs, std::vector<bool>{true});
}

TEST_F(RecorderControllerPrompter, ClosingTheCardTurnsTheSwitchOffWhileChoosing)
{
    FakePrompter& card = withPrompter();
    RecorderChoice saved;
    saved.prompter = true;
    // A second stored setting shows whether closing the card rewrites the prompter's part alone or
    // the whole choice.
    saved.microphone = false;
    Preferences::setRecorderChoice(saved, *store);
    reach(State::choosing);
    ASSERT_TRUE(card.onClose);
    // Called by hand as the card's close button would do. The fake does not close itself, so only
    // the stored choice is checked here.
    card.onClose();
    EXPECT_FALSE(Preferences::recorderChoice(*store).prompter);
    EXPECT_FALSE(Preferences::recorderChoice(*store).microphone) << "the rest of the choice kept";

    // Switched off, the card closes; the setup stays.
    setup->events.prompter(true);
    setup->events.prompter(false);
    EXPECT_FALSE(card.open);
    EXPECT_EQ(controller->state(), State::choosing);
}
