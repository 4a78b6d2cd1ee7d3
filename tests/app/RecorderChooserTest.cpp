/*
 * Drives the recorder's setup card, and its tiles, window rows and device lines on their own, with
 * synthetic clicks, keys and direct calls, then checks both their state and what they reported.
 * Fake devices take the place of real cameras and microphones, and settings go to a temporary
 * directory, so a run does not touch the user's own. Card tests hand in the callbacks of
 * RaisedEvents and compare its log in order, which catches an extra event as well as an absent
 * one. The devices, settings and log are declared before the card that uses them, so they are
 * destroyed after it.
 */
#include "Recorder/RecorderChooser.h"

#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Preferences.h"
#include "Platform/Settings/UserDefaults.h"
#include "Recorder/RecorderChooserControls.h"
#include "Recorder/RecorderSettingKeys.h"

#include "ControlTestSupport.h"
#include "FakeChooserDevices.h"
#include "Platform/X11/WindowLevels.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

// Ids start at 100 so that an id cannot pass for a row index: a count of 3 gives ids 100, 101 and
// 102 in rows 0, 1 and 2. A count of zero gives an empty list.
std::vector<PickableWindow> someWindows(int count)
{
    std::vector<PickableWindow> windows;
    for (int i = 0; i < count; ++i)
        windows.push_back({std::uint32_t(100 + i), Rect(0, 0, 300, 200),
                           QStringLiteral("App %1").arg(i), QStringLiteral("Title %1").arg(i), i});
    return windows;
}

// Everything the card raised, in order.
struct RaisedEvents
{
    std::vector<QString> log;
    // Stays empty until a start is raised, so a test can tell "not started" from "started with the
    // default choice".
    std::optional<RecorderChoice> started;

    // The handlers capture this object by pointer, so it must stay where it is and outlive the
    // card or chooser that holds them.
    RecorderChooser::Events events()
    {
        RecorderChooser::Events e;
        // The kind is logged as its enum number: the tests below expect 1 for window and 2 for
        // region.
        e.kind = [this](RecorderChoice::Kind k) {
            log.push_back(QStringLiteral("kind %1").arg(int(k)));
        };
        e.window = [this](const PickableWindow& w) {
            log.push_back(QStringLiteral("window %1").arg(w.id));
        };
        // A bool is formatted as 0 or 1, so switching the webcam on logs "webcam 1".
        e.webcam = [this](bool on) { log.push_back(QStringLiteral("webcam %1").arg(on)); };
        e.microphone = [this](bool on) { log.push_back(QStringLiteral("mic %1").arg(on)); };
        e.shape = [this](int s) { log.push_back(QStringLiteral("shape %1").arg(s)); };
        e.camera = [this] { log.push_back(QStringLiteral("camera")); };
        e.prompter = [this](bool on) { log.push_back(QStringLiteral("prompter %1").arg(on)); };
        e.start = [this](RecorderChoice c) {
            started = c;
            log.push_back(QStringLiteral("start"));
        };
        e.cancel = [this] { log.push_back(QStringLiteral("cancel")); };
        return e;
    }
};

} // namespace

TEST(TileGroup, ClampsTheStartAndReportsOnlyAnotherTile)
{
    const std::vector<TileGroup::Item> items = {
        {"display", "Screen"}, {"macwindow", "Window"}, {"rectangle.dashed", "Region"}};
    // A start index outside the tiles is clamped to the nearest end: -1 becomes 0, and 7 becomes 2
    // with three tiles.
    EXPECT_EQ(TileGroup(items, -1).selected(), 0);
    EXPECT_EQ(TileGroup(items, 7).selected(), 2);

    TileGroup tiles(items, 0);
    // Three tiles share 356 with two gaps of 10, so each is (356 - 20) / 3 = 112 wide and they
    // begin at 0, 122 and 244.
    tiles.setGeometry(0, 0, 356, 76);
    tiles.layoutTiles();
    ASSERT_EQ(tiles.rects().size(), 3u);
    EXPECT_EQ(tiles.rects()[1], QRectF(122, 0, 112, 76));
    EXPECT_EQ(tiles.rects()[2], QRectF(244, 0, 112, 76));
    std::vector<int> changes;
    tiles.onChange = [&](int i) { changes.push_back(i); };
    QTest::mouseClick(&tiles, Qt::LeftButton, {}, QPoint(50, 30));  // already selected
    // The first tile ends at 112 and the second begins at 122, so x 117 hits neither and the
    // selection has to stay.
    QTest::mouseClick(&tiles, Qt::LeftButton, {}, QPoint(117, 30)); // between two tiles
    QTest::mouseClick(&tiles, Qt::LeftButton, {}, QPoint(300, 30));
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(tiles.selected(), 2);
}

TEST(WindowRows, ChoosingScrollsIntoViewAndArrowsWrapToTheEnds)
{
    WindowRows rows(someWindows(12), 356);
    // Five rows of 40 are visible, plus margins of 4 above and below, however many more windows
    // there are.
    EXPECT_EQ(rows.height(), 5 * 40 + 8);
    std::vector<std::uint32_t> chosen;
    rows.onChoose = [&](const PickableWindow& w) { chosen.push_back(w.id); };

    // Row 6 has to become the last of five visible rows, so the list scrolls just far enough: 6 -
    // 5 + 1 = 2.
    rows.choose(106); // the seventh
    EXPECT_EQ(rows.chosen(), 6);
    EXPECT_EQ(rows.top(), 2);
    // Row 1 lies above the current top of 2, so it becomes the top row itself.
    rows.choose(101); // above the visible rows
    EXPECT_EQ(rows.top(), 1);
    // An id that is not in the list clears the choice instead of keeping the old one.
    rows.choose(999);
    EXPECT_EQ(rows.chosen(), std::nullopt);
    EXPECT_TRUE(chosen.empty()); // choose raises nothing

    rows.move(-1); // nothing chosen: up picks the last
    EXPECT_EQ(rows.chosen(), 11);
    rows.move(+1); // at the end it stays but still reports
    EXPECT_EQ(rows.chosen(), 11);
    rows.choose(std::nullopt);
    rows.move(+1);
    EXPECT_EQ(rows.chosen(), 0);
    // Moves do report, unlike choose: the last window twice, because the move at the end repeats
    // it, then the first window.
    EXPECT_EQ(chosen, (std::vector<std::uint32_t>{111, 111, 100}));

    rows.scroll(-3);
    EXPECT_EQ(rows.top(), 0);
    // The top row stops where the last five rows fill the view: 12 - 5 = 7.
    rows.scroll(20);
    EXPECT_EQ(rows.top(), 7);

    // Rows under a y position: none in the top margin or below the fifth visible row.
    EXPECT_EQ(rows.row(3), std::nullopt);
    // With the top at 7, y 4 is the first pixel of window 7 and y 203 the last pixel of window 11.
    EXPECT_EQ(rows.row(4), 7);
    EXPECT_EQ(rows.row(4 + 4 * 40 + 39), 11);
    EXPECT_EQ(rows.row(4 + 5 * 40), std::nullopt);

    WindowRows few(someWindows(3), 356);
    // Three windows fit in the view, so there is nothing to scroll and the top stays at 0.
    few.scroll(1);
    EXPECT_EQ(few.top(), 0);
    EXPECT_EQ(few.row(4 + 3 * 40), std::nullopt); // below the last row

    // An empty list keeps the height of one row, 40 + 8, and neither keys nor clicks may report a
    // window from it.
    WindowRows none({}, 356);
    EXPECT_EQ(none.height(), 48);
    none.onChoose = [&](const PickableWindow& w) { chosen.push_back(w.id); };
    none.move(+1);
    QTest::mouseClick(&none, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(chosen.size(), 3u);
}

TEST(DeviceLine, MenuOffersTheDefaultAndTheDevicesAndStoresAChangedPick)
{
    FakeChooserDevices devices;
    QTemporaryDir settingsDir;
    zevrin::UserDefaults settings(settingsDir.filePath("settings.json"), zevrin::Clock::system());
    devices.savedCamera = "cam-b";
    DeviceLine line(devices, ChooserDevices::Kind::camera, 262);
    EXPECT_EQ(line.name(), "USB Webcam");
    int picks = 0;
    line.onPick = [&] { ++picks; };

    // The menu holds the default, a separator, then the cameras in device order, here cam-a and
    // cam-b, which puts the saved cam-b at index 3.
    std::vector<DeviceLine::Entry> entries = line.menuEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].title, "System default");
    EXPECT_FALSE(entries[0].checked);
    EXPECT_TRUE(entries[1].separator);
    EXPECT_EQ(entries[2].id, "cam-a");
    EXPECT_TRUE(entries[3].checked);

    // Picking the checked entry must not write to the store or call onPick, since nothing changes.
    line.pick(entries[3]); // already saved
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(devices.stores, 0);
    // The default is stored as no saved id at all, and the line then names the first camera in the
    // list.
    line.pick(entries[0]);
    EXPECT_EQ(devices.savedCamera, std::nullopt);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(line.name(), "Integrated Camera");
    EXPECT_TRUE(line.menuEntries()[0].checked);

    // A saved device that is away: the default shows and is checked, the saved id stays.
    devices.savedCamera = "cam-gone";
    line.refresh();
    EXPECT_EQ(line.name(), "Integrated Camera");
    EXPECT_TRUE(line.menuEntries()[0].checked);
    EXPECT_EQ(devices.savedID(ChooserDevices::Kind::camera), "cam-gone");

    // With no device the menu still has its default and separator, followed by a disabled entry
    // that carries the message.
    devices.microphones.clear();
    DeviceLine microphone(devices, ChooserDevices::Kind::microphone, 262);
    EXPECT_EQ(microphone.name(), "No microphone found.");
    entries = microphone.menuEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].title, "No microphone found.");
    EXPECT_FALSE(entries[2].enabled);

    devices.cameras = {{"long", QString(80, QChar('W'))}};
    devices.savedCamera.reset();
    line.refresh();
    EXPECT_EQ(line.width(), 262); // truncated in the middle, the arrow kept
}

TEST(RecorderChooser, KeysMoveTheKindAndTheWindowAndStartOrCancel)
{
    FakeChooserDevices devices;
    QTemporaryDir settingsDir;
    zevrin::UserDefaults settings(settingsDir.filePath("settings.json"), zevrin::Clock::system());
    RaisedEvents raised;
    ChooserCard card(devices, settings, RecorderChoice{}, someWindows(3), raised.events());

    // The default choice starts on the first tile, so Left has nowhere to go and must not raise a
    // kind event.
    QTest::keyClick(&card, Qt::Key_Left); // first tile: nothing
    EXPECT_TRUE(raised.log.empty());
    QTest::keyClick(&card, Qt::Key_Right);
    EXPECT_EQ(card.choice().kind, RecorderChoice::Kind::window);
    ASSERT_NE(card.list(), nullptr);
    QTest::keyClick(&card, Qt::Key_Return); // no window: a beep, no start
    EXPECT_FALSE(raised.started);
    QTest::keyClick(&card, Qt::Key_Up); // nothing chosen: the last
    QTest::keyClick(&card, Qt::Key_Down);
    EXPECT_EQ(card.chosenWindow()->id, 102u);
    // Start only calls the handler, which leaves this card alive, so the keys that follow still
    // reach it.
    QTest::keyClick(&card, Qt::Key_Enter);
    ASSERT_TRUE(raised.started);
    EXPECT_EQ(raised.started->kind, RecorderChoice::Kind::window);
    // Leaving the window kind takes the window list away, which is why the later Down key adds
    // nothing to the log.
    QTest::keyClick(&card, Qt::Key_Right);
    QTest::keyClick(&card, Qt::Key_Right); // last tile: nothing
    EXPECT_EQ(card.list(), nullptr);
    QTest::keyClick(&card, Qt::Key_Down); // no list
    QTest::keyClick(&card, Qt::Key_Escape);
    // Window 102 appears twice: Up picks the last row from no choice, and Down at the end reports
    // it again.
    EXPECT_EQ(raised.log, (std::vector<QString>{"kind 1", "window 102", "window 102", "start",
                                                "kind 2", "cancel"}));
}

TEST(RecorderChooser, SwitchesChangeTheChoiceAndWebcamGrowsTheCardInPlace)
{
    FakeChooserDevices devices;
    QTemporaryDir settingsDir;
    zevrin::UserDefaults settings(settingsDir.filePath("settings.json"), zevrin::Clock::system());
    RaisedEvents raised;
    RecorderChooser chooser(devices, settings, WindowLevels::shared());
    RecorderChoice choice;
    choice.kind = RecorderChoice::Kind::region;
    chooser.show(QGuiApplication::primaryScreen(), choice, {}, raised.events());
    ChooserCard* card = chooser.card();
    ASSERT_NE(card, nullptr);
    QWidget* panel = chooser.panel();
    // Position and height are noted before any switch is pressed, to show that the panel grows
    // from a fixed top left corner and later returns to its exact height.
    const QPoint topLeft = panel->pos();
    const int height = panel->height();

    // The sound switch changes the choice but has no event, so it is absent from the log checked
    // below.
    card->switchFor("sound")->press();
    EXPECT_FALSE(card->choice().systemAudio);
    card->switchFor("mic")->press();
    EXPECT_FALSE(card->choice().microphone);
    card->switchFor("webcam")->press();
    EXPECT_TRUE(card->choice().webcam);
    EXPECT_GT(panel->height(), height);
    EXPECT_EQ(panel->pos(), topLeft);
    EXPECT_TRUE(card->switchFor("webcam")->isOn()); // rebuilt with the new state
    // Turning the webcam off from outside shrinks the card without raising "webcam 0"; the log
    // keeps just the two presses.
    chooser.turnOffWebcam();
    EXPECT_EQ(panel->height(), height);
    EXPECT_EQ(raised.log, (std::vector<QString>{"mic 0", "webcam 1"}));

    chooser.turnOffMicrophone();
    EXPECT_FALSE(card->switchFor("mic")->isOn());

    // The camera in use changes only when its id does.
    chooser.devicesChanged();
    EXPECT_EQ(raised.log.size(), 2u);
    // With no camera saved, the first in the list is in use, so removing it moves the line to the
    // next one and raises "camera".
    devices.cameras.erase(devices.cameras.begin());
    chooser.devicesChanged();
    EXPECT_EQ(raised.log.back(), "camera");
    EXPECT_EQ(card->deviceLine(ChooserDevices::Kind::camera)->name(), "USB Webcam");

    chooser.close();
    EXPECT_EQ(chooser.card(), nullptr);
    chooser.close(); // nothing open
    // A reopened card starts from the choice passed in, not from the switches pressed on the card
    // before it.
    chooser.show(QGuiApplication::primaryScreen(), choice, {}, raised.events());
    EXPECT_EQ(chooser.card()->choice(), choice);
    EXPECT_FALSE(chooser.card()->chosenWindow());
}

TEST(RecorderChooser, ADevicePluggedInOrOutRefreshesTheOpenCardsDeviceLines)
{
    FakeChooserDevices devices;
    QTemporaryDir settingsDir;
    zevrin::UserDefaults settings(settingsDir.filePath("settings.json"), zevrin::Clock::system());
    RaisedEvents raised;
    RecorderChooser chooser(devices, settings, WindowLevels::shared());
    EXPECT_EQ(devices.watching(), nullptr);
    chooser.show(QGuiApplication::primaryScreen(), RecorderChoice{}, {}, raised.events());
    ASSERT_NE(devices.watching(), nullptr);
    // These two pointers are kept across all the steps below, which works because a device change
    // refreshes the lines in place.
    DeviceLine* camera = chooser.card()->deviceLine(ChooserDevices::Kind::camera);
    DeviceLine* microphone = chooser.card()->deviceLine(ChooserDevices::Kind::microphone);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(microphone, nullptr);
    EXPECT_EQ(camera->name(), "Integrated Camera");
    EXPECT_EQ(microphone->name(), "Built-in Audio Analog Stereo");

    // Copied, not referenced, because the first step erases this camera and the third puts it
    // back.
    const FakeChooserDevices::Device builtIn = devices.cameras.front();
    const struct
    {
        const char* what;
        std::function<void()> plug;
        const char* camera;
        const char* microphone;
        // The whole log so far, not what the step adds: the steps build on each other, so their
        // order matters. The microphone step adds nothing, as a new microphone raises no event.
        std::vector<QString> raised;
    } steps[] = {
        {"the camera in use is unplugged",
         [&] { devices.cameras.erase(devices.cameras.begin()); },
         "USB Webcam",
         "Built-in Audio Analog Stereo",
         {"camera"}},
        {"a webcam with its own microphone comes",
         [&] {
             devices.microphones.insert(devices.microphones.begin(), {"mic-b", "USB Mic"});
         },
         "USB Webcam",
         "USB Mic",
         {"camera"}},
        {"the first camera comes back",
         [&] { devices.cameras.insert(devices.cameras.begin(), builtIn); },
         "Integrated Camera",
         "USB Mic",
         {"camera", "camera"}},
        {"every camera goes",
         [&] { devices.cameras.clear(); },
         "No camera found.",
         "USB Mic",
         {"camera", "camera", "camera"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.plug();
        ASSERT_NE(devices.watching(), nullptr);
        // The device list has to change first; this call then plays the system's notice, and the
        // lines read the new list.
        devices.watching()->onChange();
        EXPECT_EQ(camera->name(), step.camera);
        EXPECT_EQ(microphone->name(), step.microphone);
        EXPECT_EQ(raised.log, step.raised);
    }

    // The watch ends with the card.
    chooser.close();
    // No event loop runs inside the test body, so the deferred deletion of the closed card has to
    // be delivered by hand before the watch can be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(devices.watching(), nullptr);
}

TEST(RecorderChooser, ShapeChipsWriteTheSetting)
{
    FakeChooserDevices devices;
    QTemporaryDir settingsDir;
    zevrin::UserDefaults settings(settingsDir.filePath("settings.json"), zevrin::Clock::system());
    RaisedEvents raised;
    RecorderChoice choice;
    choice.webcam = true;
    // With nothing stored, the first chip is the selected one.
    settings.remove(RecorderSettingKeys::webcamShape);
    ChooserCard card(devices, settings, choice, {}, raised.events());
    ChipGroup* chips = card.findChild<ChipGroup*>();
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->selected(), 0);
    // The third chip writes the wide shape to the settings and raises its index, 2.
    QTest::mouseClick(chips, Qt::LeftButton, {}, chips->rects()[2].center().toPoint());
    EXPECT_EQ(settings.get(RecorderSettingKeys::webcamShape), CamShape::wide);
    EXPECT_EQ(raised.log, std::vector<QString>{"shape 2"});
    settings.remove(RecorderSettingKeys::webcamShape);
}

TEST(RecorderChooser, Pictures)
{
    FakeChooserDevices devices;
    QTemporaryDir settingsDir;
    zevrin::UserDefaults settings(settingsDir.filePath("settings.json"), zevrin::Clock::system());
    RaisedEvents raised;
    const QDir folder(QCoreApplication::applicationDirPath());
    RecorderChoice window;
    window.kind = RecorderChoice::Kind::window;
    RecorderChoice extras;
    extras.kind = RecorderChoice::Kind::region;
    extras.webcam = true;
    extras.prompter = true;
    // The "window" and "waiting" cards share one choice; they differ in that "window" gets a
    // chosen window below, while "waiting" shows the list with none.
    const std::pair<std::string, RecorderChoice> cards[] = {
        {"screen", RecorderChoice{}}, {"window", window}, {"waiting", window}, {"extras", extras}};
    for (const auto& [name, choice] : cards) {
        ChooserCard card(devices, settings, choice, someWindows(7), raised.events());
        if (name == "window")
            card.setWindow(someWindows(7)[1]);
        for (Look look : {Look::light, Look::dark}) {
            // Four cards in two looks give eight pictures, saved beside the test program. The
            // pixel near the top edge checks that the background follows the look.
            const QImage image = render(card, look);
            EXPECT_TRUE(near(pixel(image, 200, 4), resolved(Brand::paper, look)));
            EXPECT_TRUE(image.save(folder.filePath(
                QStringLiteral("RecorderChooser-%1-%2.png")
                    .arg(QString::fromStdString(name),
                         look == Look::dark ? QStringLiteral("dark") : QStringLiteral("light")))));
        }
    }
}
