// The event recorder's filter over a fake input source: which clicks, moves and keys are kept,
// and the log it saves.

#include "Recorder/RecEventRecorder.h"
#include "Core/Edit/RecEvents.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace zevrin;
namespace fs = std::filesystem;

namespace {

using Kind = GlobalInput::Event::Kind;

// Hands the events a test makes to whoever watches.
class FakeGlobalInput final : public GlobalInput
{
public:
    std::shared_ptr<void> watch(Handler handler) override
    {
        handler_ = std::make_shared<Handler>(std::move(handler));
        // The end callback keeps only a weak reference to its own handler. If a newer watch has
        // replaced it, the lock gives null, which differs from handler_, and the newer one stays.
        // This matters when a test assigns make() to a log it already has: the new log starts
        // watching before the old one is destroyed.
        std::weak_ptr<Handler> weak = handler_;
        return watchEndingWith([this, weak] {
            if (weak.lock() == handler_)
                handler_.reset();
        });
    }
    // Sends an event without key data, so a keyDown from here has keysym 0 and no modifiers; the
    // tests expect it to count as a key press.
    void send(Kind kind, bool repeat = false)
    {
        if (handler_)
            (*handler_)(GlobalInput::Event{kind, repeat, 0, 0});
    }
    void sendKey(std::uint32_t keysym, std::uint16_t modifiers)
    {
        if (handler_)
            (*handler_)(GlobalInput::Event{Kind::keyDown, false, keysym, modifiers});
    }
    bool watched() const { return handler_ != nullptr; }

private:
    std::shared_ptr<Handler> handler_;
};

// Gives each test a recorder whose pointer, clock and controls check read fixture fields. The
// lambdas read them when called, so a test sets a field and then sends input. The fixture outlives
// the logs made in a test body, which keeps the captured this and the input pointer valid.
class RecEventRecorderFixture : public ::testing::Test
{
protected:
    // 200 x 100 points with the bottom-left corner at (100, 50).
    const Rect area{100, 50, 200, 100};
    FakeGlobalInput input;
    Point pointer{150, 120};
    // No value stands for a paused movie and a negative one for a movie not yet rolling; neither
    // lets an event through.
    std::optional<double> movieTime = 0;
    bool overControls = false;
    QTemporaryDir dir;

    fs::path folder() const { return fs::path(dir.filePath("rec-events").toStdString()); }
    std::unique_ptr<RecEventRecorder> make()
    {
        RecEventRecorder::Sources sources;
        sources.pointer = [this] { return pointer; };
        sources.onControls = [this](Point) { return overControls; };
        sources.folder = folder();
        auto log = std::make_unique<RecEventRecorder>(&input, std::move(sources));
        log->start(area, [this] { return movieTime; });
        return log;
    }
    std::vector<std::string> kinds(const RecEventRecorder& log) const
    {
        std::vector<std::string> out;
        for (const auto& event : log.events())
            out.push_back(event.k);
        return out;
    }
};

} // namespace

TEST_F(RecEventRecorderFixture, ClicksInsideTheAreaWithItsLeftAndBottomEdges)
{
    struct Case
    {
        Point at;
        bool kept;
    };
    // The area spans x 100 to 300 and y 50 to 150. Its left and bottom edges belong to it, its
    // right and top edges do not.
    const std::vector<Case> cases = {
        {{100, 50}, true},                           // bottom-left corner
        {{299.5, 149.5}, true}, {{300, 100}, false}, // right edge
        {{150, 150}, false},                         // top edge
        {{99.9, 100}, false},                        // just left
    };
    auto log = make();
    for (const Case& c : cases) {
        pointer = c.at;
        const std::size_t before = log->events().size();
        input.send(Kind::leftDown);
        EXPECT_EQ(log->events().size() - before, c.kept ? 1U : 0U) << c.at.x << "," << c.at.y;
    }
    pointer = {130, 140};
    movieTime = 2.5;
    input.send(Kind::rightDown);
    input.send(Kind::otherDown);
    input.send(Kind::keyDown);
    // The two L come from the kept cases above; otherDown adds nothing.
    EXPECT_EQ(kinds(*log), (std::vector<std::string>{"L", "L", "R", "K"}));
    // Top-left origin, y down: (130, 140) is 30 right of the left edge and 10 below the top.
    EXPECT_EQ(log->events().back(), (RecEvents::Event{"K", 2.5, 30, 10}));
}

TEST_F(RecEventRecorderFixture, MovesAtMostTenASecondAndOnlyAfterTwoPoints)
{
    auto log = make();
    struct Step
    {
        double t;
        Point at;
        Kind kind;
        bool kept;
    };
    // Time and distance are both measured from the last kept move. At 0.20 the pointer is 1 from x
    // = 150; had the click at 170 counted, it would be 19 away and kept. At 0.30 it is 2 from 150,
    // so the dropped move to 151 did not become the new reference. At 0.35 it is 38 away but only
    // 0.05 s after the last kept move.
    const std::vector<Step> steps = {
        {0.00, {150, 120}, Kind::move, true},     {0.05, {160, 120}, Kind::move, false}, // too soon
        {0.07, {170, 120}, Kind::leftDown, true}, // a click leaves the last move alone
        {0.20, {151, 120}, Kind::move, false},    // 1 point from the last kept move
        {0.30, {152, 120}, Kind::move, true},     // 2 points
        {0.35, {190, 120}, Kind::move, false},    {0.45, {190, 120}, Kind::move, true},
    };
    for (const Step& step : steps) {
        movieTime = step.t;
        pointer = step.at;
        const std::size_t before = log->events().size();
        input.send(step.kind);
        EXPECT_EQ(log->events().size() - before, step.kept ? 1U : 0U) << step.t;
    }
}

TEST_F(RecEventRecorderFixture, RepeatsPausesAndOwnControlsAreLeftOut)
{
    auto log = make();
    input.send(Kind::keyDown);
    input.send(Kind::keyDown, true);
    input.send(Kind::keyDown, true);
    EXPECT_EQ(log->events().size(), 1U);

    // Keys are dropped along with clicks while the pointer is on the recorder's own controls.
    overControls = true;
    input.send(Kind::leftDown);
    input.send(Kind::keyDown);
    overControls = false;

    movieTime.reset(); // paused
    input.send(Kind::leftDown);
    movieTime = -0.01; // not rolling yet
    input.send(Kind::leftDown);
    movieTime = 4.0; // resumed
    input.send(Kind::leftDown);
    EXPECT_EQ(kinds(*log), (std::vector<std::string>{"K", "L"}));
    EXPECT_EQ(log->events().back().t, 4.0);

    // Stopping ends the watch but keeps the collected events, unlike save(), which empties the
    // log.
    log->stop();
    EXPECT_FALSE(input.watched());
    input.send(Kind::leftDown);
    EXPECT_EQ(log->events().size(), 2U);
}

// Keys as the keyboard sends them: each key of a chord comes down on its own, with the
// modifiers already held. Only keys that type something are key presses, and the recorder's own
// Ctrl+Alt+R (which stops the recording) is not part of it.
TEST_F(RecEventRecorderFixture, ModifierKeysAloneAndTheRecordShortcutAreNoKeyPresses)
{
    // The bits follow the X11 modifier mask, where Alt is usually Mod1 and Num Lock Mod2.
    constexpr std::uint16_t shift = 1U << 0, capsLock = 1U << 1, control = 1U << 2, alt = 1U << 3,
                            numLock = 1U << 4;
    // modifiers holds the state before the key goes down, which is why Ctrl itself comes with 0.
    // Num Lock does not change the match, so Ctrl+Alt+R with it on is still the shortcut, but an
    // added Shift makes another chord, which is kept.
    const struct
    {
        const char* what;
        std::uint32_t keysym;
        std::uint16_t modifiers;
        bool kept;
    } presses[] = {
        {"Ctrl", 0xffe3, 0, false},
        {"Alt after Ctrl", 0xffe9, control, false},
        {"R with Ctrl+Alt", 'r', control | alt, false},
        {"R with Ctrl+Alt and Num Lock on", 'r', control | alt | numLock, false},
        {"Right Ctrl", 0xffe4, 0, false},
        {"Shift", 0xffe1, 0, false},
        {"Super", 0xffeb, 0, false},
        {"AltGr", 0xfe03, 0, false},
        {"Caps Lock", 0xffe5, 0, false},
        {"Num Lock", 0xff7f, 0, false},
        {"A", 'a', 0, true},
        {"A with Shift", 'a', shift, true},
        {"R alone", 'r', capsLock, true},
        {"R with Ctrl", 'r', control, true},
        {"R with Ctrl+Alt+Shift", 'r', control | alt | shift, true},
        {"D with Ctrl+Alt", 'd', control | alt, true},
        {"Return", 0xff0d, 0, true},
    };
    auto log = make();
    for (const auto& press : presses) {
        const std::size_t before = log->events().size();
        input.sendKey(press.keysym, press.modifiers);
        EXPECT_EQ(log->events().size() - before, press.kept ? 1U : 0U) << press.what;
    }
}

TEST_F(RecEventRecorderFixture, SaveWritesTheLogOnceAndNothingWhenEmpty)
{
    auto log = make();
    // An empty log must leave no trace on disk, not even the folder.
    log->save(QStringLiteral("/videos/Quiet.mp4"));
    EXPECT_FALSE(fs::exists(folder()));

    log = make();
    input.send(Kind::leftDown);
    log->save(QStringLiteral("/videos/Talk.mp4"));
    EXPECT_TRUE(log->events().empty());
    EXPECT_FALSE(input.watched());
    std::ifstream in(folder() / "Talk.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto read = RecEvents::decode(text);
    ASSERT_TRUE(read.has_value());
    // The click was at (150, 120): 150 - 100 = 50 across and, from the top edge at y = 150, 150 -
    // 120 = 30 down. The size is that of the area, 200 x 100.
    EXPECT_EQ(*read, (RecEvents{"Talk.mp4", {200, 100}, {{"L", 0, 50, 30}}}));

    // A new start forgets what the last recording collected.
    log = make();
    input.send(Kind::leftDown);
    log->start(area, [this] { return movieTime; });
    EXPECT_TRUE(log->events().empty());
}

TEST(RecEventRecorder, OnControlsCountsVisiblePointerTakingWindowsThatAreNotRecorded)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The windows are placed 200 pixels apart and are 100 wide, so a probe 10 pixels in is meant
    // for just one of them.
    const QPoint origin = screen->geometry().topLeft() + QPoint(40, 40);
    QWidget control;
    control.setGeometry(QRect(origin, QSize(100, 50)));
    control.show();
    QWidget recorded;
    RecordedWindows::setWindowIdentifier(&recorded, RecordedWindows::identifier);
    recorded.setGeometry(QRect(origin + QPoint(200, 0), QSize(100, 50)));
    recorded.show();
    QWidget clickThrough;
    clickThrough.setGeometry(QRect(origin + QPoint(400, 0), QSize(100, 50)));
    clickThrough.show();
    // An empty input region lets clicks pass to what lies below, so this window is visible but
    // takes no pointer.
    FloatingWindow::setInputRegion(&clickThrough, QRegion());
    QWidget hidden;
    hidden.setGeometry(QRect(origin + QPoint(600, 0), QSize(100, 50)));

    // Qt counts y downwards from the top, so the probes are converted to the app's own screen
    // space before onControls() sees them.
    const auto at = [](QPoint qt) { return ScreenSpace::current().fromQt(QPointF(qt)); };
    EXPECT_TRUE(RecEventRecorder::onControls(at(origin + QPoint(10, 10))));
    EXPECT_FALSE(RecEventRecorder::onControls(at(origin + QPoint(210, 10))));
    EXPECT_FALSE(RecEventRecorder::onControls(at(origin + QPoint(410, 10))));
    EXPECT_FALSE(RecEventRecorder::onControls(at(origin + QPoint(610, 10))));
    // Same window and same point as the first probe, so the opacity alone turns the answer.
    control.setWindowOpacity(0);
    EXPECT_FALSE(RecEventRecorder::onControls(at(origin + QPoint(10, 10))));
}
