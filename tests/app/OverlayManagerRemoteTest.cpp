// The phone pen's events on the overlay's canvases.

#include "OverlayFixture.h"

#include "Core/Ink/RemoteInput.h"
#include "Overlay/CanvasToolSet.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <limits>

using zevrin::InkStroke;
using zevrin::RemoteInput;
using zevrin::RGBA;
using Phase = zevrin::RemoteInput::Phase;
using PenTool = zevrin::RemoteInput::Tool;

namespace {

// Builds one remote input with defaults that count as plain pen input: pressure 0.5 is a value the
// overlay treats as "no pressure reported". x and y are fractions of the display, not pixels, so
// 0.5 on a display 1920 wide means 960.
RemoteInput event(Phase phase, double x, double y, PenTool tool = PenTool::pen,
                  double pressure = 0.5, double size = 4, RGBA color = RGBA(0, 0, 1, 1))
{
    RemoteInput input;
    input.phase = phase;
    input.x = x;
    input.y = y;
    input.pressure = pressure;
    input.tool = tool;
    input.color = color;
    input.size = size;
    return input;
}

} // namespace

// Suites are named after the type they test.
class OverlayManagerRemote : public zevrin::test::OverlayFixture
{
protected:
    // The display list has to be filled before makeOverlay(), so that canvases 1 and 2 both exist
    // when a test starts. The two differ in size, so a fraction resolved against the wrong display
    // gives a visibly wrong point.
    void SetUp() override
    {
        OverlayFixture::SetUp();
        displays = {{1, QRect(0, 0, 1920, 1080), nullptr}, {2, QRect(1920, 0, 800, 600), nullptr}};
        makeOverlay();
    }

    // Sends the first point as down, the last as up and those between as moves. It needs two
    // points or more to complete a stroke: with a single point the down branch wins, no up is sent
    // and the stroke stays in progress.
    void stroke(std::uint32_t display, std::vector<std::pair<double, double>> points,
                PenTool tool = PenTool::pen, double pressure = 0.5)
    {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Phase phase =
                i == 0 ? Phase::down : (i + 1 == points.size() ? Phase::up : Phase::move);
            overlay->remoteInput(event(phase, points[i].first, points[i].second, tool, pressure),
                                 display);
        }
    }

    // The canvas as it paints itself.
    QImage rendered(zevrin::InkCanvasView& view)
    {
        // The image starts fully transparent, so a pixel with alpha 0 later proves that the canvas
        // painted nothing there.
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.draw(painter, zevrin::Rect(0, 0, view.width(), view.height()));
        return image;
    }

    // Undoes everything and says how many steps there were.
    int undoSteps()
    {
        // Empties the undo history as it counts, so the canvases lose their recorded ink. Call it
        // after the checks on strokes.
        int steps = 0;
        while (overlay->history().canUndo()) {
            overlay->undo();
            ++steps;
        }
        return steps;
    }
};

TEST_F(OverlayManagerRemote, APenStrokeBecomesOneUndoStepOnItsDisplay)
{
    // On the 1920 x 1080 display these fractions become (960, 540), (1152, 540) and (1152, 648),
    // which the first and last stored points must match.
    stroke(1, {{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.6}});
    ASSERT_EQ(canvas(1).strokes().size(), 1u);
    EXPECT_TRUE(canvas(2).strokes().empty());
    const InkStroke& s = *canvas(1).strokes()[0];
    EXPECT_EQ(s.points().front().location, (zevrin::Point{960, 540}));
    EXPECT_EQ(s.points().back().location, (zevrin::Point{1152, 648}));
    EXPECT_EQ(s.kind, zevrin::StrokeKind::pen);
    EXPECT_EQ(s.color, RGBA(0, 0, 1, 1));
    EXPECT_EQ(s.width, 4);
    // Up must release both records of the stroke in progress, the pen tool's remote stroke and the
    // overlay's remote canvas, or later events would continue a finished stroke.
    EXPECT_FALSE(canvas(1).tools().pen.remoteStroke());
    EXPECT_FALSE(overlay->remoteCanvas());
    // Phone input follows the overlay's state: draw mode stays off.
    EXPECT_FALSE(overlay->drawMode());
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_TRUE(canvas(1).strokes().empty());
}

TEST_F(OverlayManagerRemote, PressureIsUsedOnlyWhenTheDeviceReportsItAndIsClamped)
{
    struct Case
    {
        double pressure;
        bool usesPressure;
        double stored;
    };
    // Each row gives the pressure sent, whether the stroke varies with it, and the value stored.
    // 0.5 and 0 leave pressure unused, yet 0 is still raised to 0.05. A reported 0.01 is raised to
    // 0.05 as well, and 1.4 is cut to 1.
    const Case cases[] = {
        {0.5, false, 0.5}, {0, false, 0.05}, {0.7, true, 0.7}, {0.01, true, 0.05}, {1.4, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressure);
        overlay->remoteInput(event(Phase::down, 0.1, 0.1, PenTool::pen, c.pressure), 1);
        const zevrin::InkStrokePtr& s = canvas(1).tools().pen.remoteStroke();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->usesPressure(), c.usesPressure);
        EXPECT_DOUBLE_EQ(s->points().front().pressure, c.stored);
        // Ends the stroke without an up event, so the next case starts from its own down and
        // doesn't extend this one.
        overlay->remoteEnded();
    }
}

TEST_F(OverlayManagerRemote, TheHighlighterIsTranslucentAndWide)
{
    stroke(1, {{0.1, 0.1}, {0.3, 0.1}}, PenTool::hl);
    ASSERT_EQ(canvas(1).strokes().size(), 1u);
    const InkStroke& s = *canvas(1).strokes()[0];
    EXPECT_EQ(s.kind, zevrin::StrokeKind::highlighter);
    // The event carried opaque blue at size 4. The stored stroke has alpha 0.45 and width 20, so
    // both conversions happen on the way in and not just when painting.
    EXPECT_EQ(s.color, RGBA(0, 0, 1, 0.45));
    EXPECT_EQ(s.width, 20);
    EXPECT_FALSE(s.usesPressure());
}

TEST_F(OverlayManagerRemote, AMoveWithoutDownDrawsAndAnotherDisplayEndsTheStroke)
{
    // Neither event is a down. The first move has to start the stroke, and the second has to
    // extend it without committing it to strokes().
    overlay->remoteInput(event(Phase::move, 0.1, 0.1), 1);
    overlay->remoteInput(event(Phase::move, 0.2, 0.1), 1);
    EXPECT_TRUE(canvas(1).tools().pen.remoteStroke());
    EXPECT_TRUE(canvas(1).strokes().empty());
    // The pen slides to the second display: the first part is finished where it was.
    overlay->remoteInput(event(Phase::move, 0.5, 0.5), 2);
    // The stroke on display 1 gets no up of its own. The event for display 2 commits it and starts
    // a new stroke there.
    EXPECT_EQ(canvas(1).strokes().size(), 1u);
    EXPECT_TRUE(canvas(2).tools().pen.remoteStroke());
    overlay->remoteInput(event(Phase::up, 0.6, 0.5), 2);
    EXPECT_EQ(canvas(2).strokes().size(), 1u);
    // The same fraction 0.5 is now taken of 800 x 600, giving (400, 300). The size used is that of
    // the display receiving the event.
    EXPECT_EQ(canvas(2).strokes()[0]->points().front().location, (zevrin::Point{400, 300}));
    // The pen made one continuous movement, but each display's part is its own stroke and so its
    // own undo step.
    EXPECT_EQ(undoSteps(), 2);
}

TEST_F(OverlayManagerRemote, AnErasePassIsOneUndoStepOrNoneWhenItHitsNothing)
{
    stroke(1, {{0.1, 0.1}, {0.2, 0.1}});
    stroke(1, {{0.1, 0.2}, {0.2, 0.2}});
    stroke(1, {{0.8, 0.8}, {0.9, 0.8}});
    ASSERT_EQ(canvas(1).strokes().size(), 3u);
    // Holding the pointer itself lets the test check later that the untouched stroke is the same
    // object, not just that one stroke is left.
    zevrin::InkStrokePtr kept = canvas(1).strokes()[2];

    // A pass over empty canvas.
    stroke(1, {{0.5, 0.5}, {0.5, 0.6}}, PenTool::eraser);
    EXPECT_EQ(canvas(1).strokes().size(), 3u);
    // If the empty pass had recorded a step, this undo would consume it and leave three strokes.
    // Dropping to two shows that the newest step is still the third stroke.
    overlay->undo();
    EXPECT_EQ(canvas(1).strokes().size(), 2u) << "the undo took the last stroke, not an erase";
    overlay->redo();

    // Down the left side, touching both left strokes.
    stroke(1, {{0.15, 0.05}, {0.15, 0.1}, {0.15, 0.2}}, PenTool::eraser);
    // The eraser ran at x = 288, between the left strokes' ends at 192 and 384, and passed y = 108
    // and y = 216, where they lie. The right stroke starts at x = 1536, well out of reach.
    ASSERT_EQ(canvas(1).strokes().size(), 1u);
    EXPECT_EQ(canvas(1).strokes()[0], kept);
    // Both erased strokes return with one undo, so the count goes from 1 straight to 3. An erase
    // step per stroke would stop at 2.
    overlay->undo();
    EXPECT_EQ(canvas(1).strokes().size(), 3u);
    overlay->redo();
    EXPECT_EQ(canvas(1).strokes().size(), 1u);
}

TEST_F(OverlayManagerRemote, DisappearingInkFadesWithoutAnUndoStep)
{
    overlay->setFadeInk(true);
    const bool couldUndo = overlay->history().canUndo();
    stroke(1, {{0.1, 0.1}, {0.2, 0.1}});
    ASSERT_EQ(canvas(1).strokes().size(), 1u);
    // A fading stroke is listed twice: in strokes(), because it is still painted, and in
    // fadingStrokes(), because it will disappear.
    EXPECT_EQ(canvas(1).fadingStrokes().size(), 1u);
    EXPECT_EQ(overlay->history().canUndo(), couldUndo);
}

TEST_F(OverlayManagerRemote, HiddenInkShowsAgainOnTheFirstEvent)
{
    overlay->setInkHidden(true);
    // Counting starts after the ink was hidden, so the notification from hiding it is left out.
    // The single one expected below comes from the down, as the move finds the ink shown already.
    countNotifications();
    overlay->remoteInput(event(Phase::down, 0.1, 0.1), 1);
    overlay->remoteInput(event(Phase::move, 0.2, 0.1), 1);
    EXPECT_FALSE(overlay->inkHidden());
    EXPECT_FALSE(canvas(1).isHidden());
    EXPECT_EQ(notifications, 1);
}

TEST_F(OverlayManagerRemote, TheLaserLeavesNoInk)
{
    stroke(1, {{0.1, 0.1}, {0.2, 0.1}, {0.3, 0.1}}, PenTool::laser);
    EXPECT_TRUE(canvas(1).strokes().empty());
    // Up removes the dot at once but leaves the trail, which lives in the laser and not in
    // strokes() or the undo history.
    EXPECT_FALSE(canvas(1).laser().trail().empty());
    EXPECT_FALSE(canvas(1).laser().dot());
    EXPECT_FALSE(overlay->history().canUndo());
}

TEST_F(OverlayManagerRemote, UnusableNumbersAndUnknownDisplaysAreIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each entry spoils one field. 1e300 and -5 are finite, so a check for NaN and infinity alone
    // would let them through; positions need a range check too.
    const RemoteInput bad[] = {
        event(Phase::down, nan, 0.5),
        event(Phase::down, 0.5, inf),
        event(Phase::down, 1e300, 0.5),
        event(Phase::down, 0.5, -5),
        event(Phase::down, 0.5, 0.5, PenTool::pen, nan),
        event(Phase::down, 0.5, 0.5, PenTool::pen, 0.5, inf),
        event(Phase::down, 0.5, 0.5, PenTool::pen, 0.5, 4, RGBA(nan, 0, 0, 1)),
    };
    for (const RemoteInput& input : bad) {
        overlay->remoteInput(input, 1);
        EXPECT_FALSE(canvas(1).tools().pen.remoteStroke());
    }
    // Display 7 isn't in the list, and the next call gives a null screen through the other
    // overload. Both must leave the overlay without a remote canvas.
    overlay->remoteInput(event(Phase::down, 0.5, 0.5), 7);
    overlay->remoteInput(event(Phase::down, 0.5, 0.5), static_cast<QScreen*>(nullptr));
    EXPECT_FALSE(overlay->remoteCanvas());
    overlay->remoteEnded(); // nothing in progress: nothing happens
    EXPECT_FALSE(overlay->history().canUndo());
    // A pen a little past the edge still draws.
    stroke(1, {{-0.1, 0.5}, {1.1, 0.5}});
    // -0.1 and 1.1 put the ends at x = -192 and x = 2112. The accepted range is therefore wider
    // than 0 to 1, though far narrower than the -5 refused above.
    EXPECT_EQ(canvas(1).strokes().size(), 1u);
}

TEST_F(OverlayManagerRemote, ADisplayThatWentAwayTakesNoMoreEvents)
{
    // Display 2 has ink, so it is kept detached when it goes; a stroke is in progress on it.
    stroke(2, {{0.1, 0.1}, {0.2, 0.1}});
    overlay->remoteInput(event(Phase::down, 0.5, 0.5), 2);
    overlay->remoteInput(event(Phase::move, 0.6, 0.5), 2);
    // A QPointer becomes null if the canvas is deleted, so the check further down can tell whether
    // it still exists before reading it.
    QPointer<zevrin::InkCanvasView> second = &canvas(2);
    displays.pop_back();
    overlay->rebuildPanels();
    ASSERT_EQ(overlay->entries().count(2), 0u);
    overlay->remoteInput(event(Phase::move, 0.7, 0.5), 2);
    overlay->remoteEnded();
    EXPECT_FALSE(overlay->remoteCanvas());
    if (second) {
        // The two strokes are the finished one and the one in progress when the display went. The
        // late move must not start a third.
        EXPECT_EQ(second->strokes().size(), 2u);
    }
    // The pen goes on on the remaining display.
    stroke(1, {{0.1, 0.1}, {0.2, 0.1}});
    EXPECT_EQ(canvas(1).strokes().size(), 1u);
}

TEST_F(OverlayManagerRemote, ScreensFindTheirDisplaysWithoutAskingTheSystemForEachEvent)
{
    // Asking the system for its displays is a round trip to the X server: a phone sending
    // hundreds of events a second must not make one for each.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    // Counts how often the overlay asks for the display list. The overlay made in SetUp() is
    // replaced below, because its environment doesn't count.
    int asked = 0;
    displays = {{1, QRect(0, 0, 1920, 1080), nullptr}, {2, QRect(1920, 0, 800, 600), screen}};
    zevrin::OverlayEnvironment counting = environment();
    counting.displays = [this, &asked] {
        ++asked;
        return displays;
    };
    overlay = std::make_unique<zevrin::OverlayManager>(zevrin::OverlayManager::Creation::withPanels,
                                                       services(), counting);
    // Construction may ask for the displays, and that is allowed. Only the questions asked while
    // events arrive matter here.
    asked = 0;
    overlay->remoteInput(event(Phase::down, 0.1, 0.1), screen);
    // With the down before and the up after, 101 events are sent, their x running from 0.1 through
    // 0.595 to 0.7.
    for (int i = 1; i < 100; ++i)
        overlay->remoteInput(event(Phase::move, 0.1 + i * 0.005, 0.1), screen);
    overlay->remoteInput(event(Phase::up, 0.7, 0.1), screen);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(canvas(2).strokes().size(), 1u);
    EXPECT_TRUE(canvas(1).strokes().empty());

    // The screen now shows the other display; once the panels follow the change (a changed
    // screen makes them), so do the phone's events.
    displays = {{1, QRect(0, 0, 1920, 1080), screen}, {2, QRect(1920, 0, 800, 600), nullptr}};
    // The QScreen pointer is the same as before and only its display number changed. Until this
    // call the overlay has no reason to look again.
    overlay->rebuildPanels();
    overlay->remoteInput(event(Phase::down, 0.1, 0.1), screen);
    overlay->remoteInput(event(Phase::up, 0.2, 0.1), screen);
    EXPECT_EQ(canvas(1).strokes().size(), 1u);
    EXPECT_EQ(canvas(2).strokes().size(), 1u);
    // A moment without displays in the middle of a change keeps the last ones.
    displays.clear();
    overlay->rebuildPanels();
    // The list is empty now, but the screen must still lead to display 1, whose count goes from
    // one to two.
    overlay->remoteInput(event(Phase::down, 0.3, 0.1), screen);
    overlay->remoteInput(event(Phase::up, 0.4, 0.1), screen);
    EXPECT_EQ(canvas(1).strokes().size(), 2u);
}

TEST_F(OverlayManagerRemote, ATapPaintsADotAsAClickDoes)
{
    // A phone's tap (down and up on one spot) and a click of the mouse, with the pen and the
    // highlighter: each leaves a round dot of its width where it was.
    overlay->setColor(RGBA(0, 0, 1, 1));
    // Size and colour set here reach the mouse cases only. The phone's events carry their own, so
    // 12 is passed to event() again below.
    overlay->setSize(12);
    struct Case
    {
        const char* name;
        PenTool tool;
        double pressure;
        bool local;
    };
    const Case cases[] = {
        {"phone pen", PenTool::pen, 0.5, false},
        {"phone pen with pressure", PenTool::pen, 0.8, false},
        {"phone highlighter", PenTool::hl, 0.5, false},
        {"mouse pen", PenTool::pen, 0.5, true},
        {"mouse highlighter", PenTool::hl, 0.5, true},
    };
    // Every case taps 100 pixels further right, so that the pixels sampled for one dot aren't
    // covered by an earlier one.
    double x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = canvas(1).strokes().size();
        if (c.local) {
            overlay->setTool(c.tool == PenTool::hl ? zevrin::Tool::highlighter : zevrin::Tool::pen);
            overlay->setDrawMode(true);
            send(canvas(1), QEvent::MouseButtonPress, QPointF(x, 300), Qt::LeftButton,
                 Qt::LeftButton);
            // The clock moves only by hand; this makes the click last 0.05 seconds.
            clock.advance(0.05);
            send(canvas(1), QEvent::MouseButtonRelease, QPointF(x, 300), Qt::LeftButton,
                 Qt::NoButton);
            overlay->setDrawMode(false);
        } else {
            overlay->remoteInput(event(Phase::down, x / 1920, 300.0 / 1080, c.tool, c.pressure, 12),
                                 1);
            // The up has pressure 0 even in the case with pressure, since a lifted pen presses on
            // nothing. It must not turn the tap into a second point or make the dot vanish.
            overlay->remoteInput(event(Phase::up, x / 1920, 300.0 / 1080, c.tool, 0, 12), 1);
        }
        ASSERT_EQ(canvas(1).strokes().size(), before + 1);
        EXPECT_EQ(canvas(1).strokes().back()->points().size(), 1u);
        const QImage image = rendered(canvas(1));
        const QColor dot = image.pixelColor(int(x), 300);
        EXPECT_GT(dot.alpha(), 0);
        EXPECT_GT(dot.blue(), dot.red());
        // Round and as wide as the stroke: its corner box stays clear.
        const double r = canvas(1).strokes().back()->width / 2;
        // The sampled offset is at least 0.85 r on both axes, so about 1.2 r or more from the
        // centre and outside the circle. With a width of 12, r is 6 and the offset is 6, about 8.5
        // pixels away. The next check, at 0.6 r, lies inside.
        const int corner = int(r * 0.85) + 1;
        EXPECT_EQ(image.pixelColor(int(x) + corner, 300 + corner).alpha(), 0);
        EXPECT_GT(image.pixelColor(int(x + r * 0.6), 300).alpha(), 0);
        x += 100;
    }
}
