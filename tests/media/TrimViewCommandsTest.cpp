// The editor's commands against a real editor over a generated 3-second recording: undo and
// redo, the keys, the edit commands and the menus, each checked on the edit they leave.

#include "Editor/CropOverlay.h"
#include "Editor/CropPanel.h"
#include "Editor/EditorLabel.h"
#include "Editor/EditorPreferences.h"
#include "Editor/EditorTools.h"
#include "Editor/PreviewTransport.h"
#include "Editor/TrimEditor.h"
#include "Editor/TrimStrip.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"

#include "EditorWindows.h"
#include "FixtureWriter.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zevrin {
namespace {

namespace fs = std::filesystem;
// The root view itself (the other editor tests name a fixture after it).
using EditorView = ::zevrin::TrimView;

// A save that reports exporting for as long as it exists and ignores cancel. The editor stays in
// its saving state until the test replaces the session with null, so no timing is involved.
class FinishedLaterSave : public SaveSession
{
public:
    Status status() const override { return Status::exporting; }
    void cancel() override {}
};

// One editor open on a recording of `seconds` whose event log holds `events`.
class EditorCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root_ = fs::path(dir_.path().toStdString());
        side_.eventsFolder = root_ / "events";
        side_.cleanFolder = root_ / "clean";
        // The event log is written with an ofstream, which does not create missing folders, so
        // they have to exist before open() runs.
        fs::create_directories(side_.eventsFolder);
        fs::create_directories(side_.cleanFolder);
        settings_ = std::make_unique<UserDefaults>(
            QString::fromStdString((root_ / "settings.json").string()), clock_);
        check_ = std::make_unique<SoundCheck>(clock_, [] { return true; });
        EditorEnvironment& env = TrimEditor::environment();
        // Saved before any field changes, since TearDown restores the whole environment from this
        // copy.
        previous_ = env;
        env.sideFiles = side_;
        env.soundCheck = check_.get();
        // The factory hands out a null sink, so the editor under test gets no audio output from
        // here.
        env.sinks = [] { return std::unique_ptr<AudioSink>(); };
        // The editor runs on the system clock, while the settings and the sound check are built on
        // the manual one.
        env.clock = &Clock::system();
        env.settings = settings_.get();
        // Keeps the title and detail alone. A missing detail is stored as an empty text, so these
        // tests cannot tell the two apart.
        env.toast = [this](const QString& title, const std::optional<QString>& detail,
                           const QString&,
                           double) { toasts.emplace_back(title, detail.value_or(QString())); };
        // Counts the question and declines it. When Esc asks whether to close, the editor
        // therefore stays open and the test can go on.
        env.ask = [this](const BrandDialog::Question&, std::function<void(bool)> answer) {
            ++questions;
            answer(false);
        };
        env.logError = [](const std::string&) {};
    }

    void TearDown() override
    {
        // Loops over a copy of the list, so the loop stays valid if closing an editor takes it off
        // the original.
        for (TrimEditor* editor : std::vector<TrimEditor*>(TrimEditor::open()))
            editor->view().onClose();
        // Runs the pending deleteLater deletions now. Otherwise the widgets would be destroyed
        // later, when this fixture's settings and hooks are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TrimEditor::environment() = previous_;
    }

    // Writes the movie and its event log, then opens the editor on them. The default event at 0.6
    // s makes the loaded edit start with an automatic zoom; tests that want none pass other events
    // or call withoutZooms.
    EditorView& open(std::vector<RecEvents::Event> events = {{"L", 0.6, 100, 80}},
                     double seconds = 3)
    {
        const fs::path movie = root_ / "take.mp4";
        test::FixtureMovie fixture;
        test::FixtureVideo video;
        video.seconds = seconds;
        // Each frame is one flat grey that depends on its index: frame 0 is 40, frame 99 is 139
        // and frame 100 is 40 again. Neighbouring frames differ and the value stays within a byte.
        video.paint = [](std::uint8_t* luma, int stride, int index) {
            for (int y = 0; y < 240; ++y)
                std::fill_n(luma + y * stride, 320, std::uint8_t(40 + index % 100));
        };
        fixture.video = video;
        test::writeFixtureMovie(movie, fixture);
        const RecEvents log("take.mp4", {320, 240}, std::move(events));
        // The log must be on disk before the editor loads, under the name derived from the movie's
        // file name. The temporary stream closes at the end of this statement, which writes
        // everything out.
        std::ofstream(side_.eventsFolder / RecEvents::logName("take.mp4"), std::ios::binary)
            << *log.encoded();
        const QString path = QString::fromStdString(movie.string());
        TrimEditor* editor = test::openLoadedEditor(path);
        // Throwing is the way out here because the function returns a reference and cannot use the
        // ASSERT macros.
        if (!editor)
            throw std::runtime_error("the editor did not load");
        EditorView& view = editor->view();
        view.beepHook = [this] { ++beeps; };
        return view;
    }

    // The loaded edit without its automatic zooms, as the one undo step the tests start from.
    static void withoutZooms(EditorView& view)
    {
        EditState s = view.document().edit();
        // Even an empty track is built with the video's duration, so it covers the same time as
        // the rest of the edit.
        s.zoom = PieceTrack<ZoomSegment>(s.range.duration);
        view.apply(s);
    }

    // Moves the player directly, not through the scrub queue of a timeline drag, and expects the
    // new time to be readable at once.
    static void playheadAt(EditorView& view, double t)
    {
        view.player()->seek(t);
        ASSERT_NEAR(view.player()->currentTime(), t, 1e-9);
    }

    // One entry per clip in timeline order. A speed of 0 marks a clip that is cut out but still in
    // the list.
    static std::vector<double> speeds(const EditorView& view)
    {
        return view.document().edit().clips.speeds();
    }

    static QStringList titles(const QMenu* menu)
    {
        QStringList list;
        for (const QAction* a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    }

    // Finds the first entry with exactly this title and returns null when there is none, so
    // callers can also use it to check that an entry exists.
    static QAction* item(const QMenu* menu, const QString& title)
    {
        for (QAction* a : menu->actions())
            if (a->text() == title)
                return a;
        return nullptr;
    }

    // The Save button as the window shows it: whether it takes clicks, and its alpha.
    static std::pair<bool, double> saveButton(const EditorView& view)
    {
        // Looks the button up by its English title, so it is found only while the editor speaks
        // English.
        for (PillButton* button : view.findChildren<PillButton*>())
            if (button->title() == QStringLiteral("Save video")) {
                // The dimming is a graphics effect on the button. Without an effect the button is
                // drawn in full, hence 1.0.
                const auto* effect =
                    qobject_cast<const QGraphicsOpacityEffect*>(button->graphicsEffect());
                return {button->isEnabled(), effect ? effect->opacity() : 1.0};
            }
        // ADD_FAILURE works in a function that returns a value, where ASSERT does not compile. The
        // pair returned next has an alpha of 0, which matches none of the expected values either.
        ADD_FAILURE() << "no Save button";
        return {};
    }

    int beeps = 0;
    int questions = 0;
    // Title and detail of each toast, in the order shown.
    std::vector<std::pair<QString, QString>> toasts;

private:
    // Declared first and so destroyed last: the folder outlives the settings object that keeps its
    // file there.
    QTemporaryDir dir_;
    fs::path root_;
    RecordingSideFiles side_;
    ManualClock clock_;
    std::unique_ptr<UserDefaults> settings_;
    std::unique_ptr<SoundCheck> check_;
    EditorEnvironment previous_;
};

using TrimViewUndo = EditorCommands;

TEST_F(TrimViewUndo, KeepsTheNewest300StepsAndOnlyBeepsRightAfterLoading)
{
    EditorView& view = open();
    ASSERT_FALSE(view.document().edit().zoom.empty());
    // Right after loading there is nothing to undo or redo, so each call beeps and leaves the edit
    // alone.
    view.undoMove(false);
    view.undoMove(true);
    EXPECT_EQ(beeps, 2);
    // The automatic zooms belong to the loaded state.
    EXPECT_EQ(view.document().edit(), *view.document().loadedState());
    // Runs 301 times, one more than the 300 steps that are kept, so exactly one recorded state has
    // to be dropped.
    for (int i = 0; i <= 300; ++i) {
        EditState s = view.document().edit();
        s.range.setEnd(s.range.duration - 0.001 * (i + 1));
        // Records the state before the change. Step 0 therefore stores the loaded state, step 1
        // the state ending 0.001 s before the full duration, and so on; once the first is dropped,
        // that second state is at the front.
        view.document().remember();
        view.apply(s);
    }
    ASSERT_EQ(view.document().undoStack().size(), EditDocument::undoLimit);
    // The loaded state, recorded first, is gone; the second recorded state is now the oldest.
    EXPECT_NEAR(view.document().undoStack().front().range.end,
                view.document().edit().range.duration - 0.001, 1e-9);
}

TEST_F(TrimViewUndo, UndoAndRedoMoveWholeStatesAndANewEditEmptiesRedo)
{
    EditorView& view = open();
    view.splitClip(1);
    view.splitClip(2);
    ASSERT_EQ(view.document().edit().clips.count(), 3U);
    // Selects the third clip, which the next undo takes away, to see that the selection does not
    // point past the end of the list.
    view.document().selectClip(2);
    const EditState threeClips = view.document().edit();
    view.undoMove(false);
    // The selected third clip no longer exists.
    EXPECT_EQ(view.document().edit().clips.count(), 2U);
    EXPECT_FALSE(view.document().selection().clip);
    view.document().selectClip(1);
    view.undoMove(false);
    // A single clip is never kept selected.
    EXPECT_EQ(view.document().edit(), *view.document().loadedState());
    EXPECT_FALSE(view.document().selection().clip);
    EXPECT_EQ(view.document().redoStack().size(), 2U);
    view.undoMove(true);
    view.undoMove(true);
    EXPECT_EQ(view.document().edit(), threeClips);
    view.undoMove(false);
    ASSERT_EQ(view.document().redoStack().size(), 1U);
    // Any new edit will do here. The one state still waiting to be redone no longer follows from
    // the current edit, so it is discarded.
    view.addBlur(0.5);
    EXPECT_TRUE(view.document().redoStack().empty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(TrimViewUndo, ASliderDragMakesOneStepAndAnUnchangedOneNone)
{
    EditorView& view = open();
    const VideoLook before = view.document().edit().look;
    VideoLook look = before;
    // True marks a position during the drag and false, passed after the loop, its end. The three
    // positions and the end together leave one step, which holds the look from before the drag.
    for (double padding : {0.02, 0.04, 0.06}) {
        look.padding = padding;
        view.popovers().changeLook(look, true);
    }
    view.popovers().changeLook(look, false);
    EXPECT_EQ(view.document().undoStack().size(), 1U);
    EXPECT_EQ(view.document().undoStack().back().look, before);
    // A drag that comes back to where it started leaves nothing.
    view.popovers().changeMusic(
        [&] {
            MusicLook m = view.document().edit().music;
            m.volume = 0.5;
            return m;
        }(),
        true);
    // The newest undo state still has the music from before this drag, so the drag ends where it
    // began. The count stays at the 1 left by the look drag.
    view.popovers().changeMusic(view.document().undoStack().back().music, false);
    EXPECT_EQ(view.document().undoStack().size(), 1U);
}

// The Save button opens the save options, where an untouched recording can still become worth
// saving (a GIF, a smaller size): it stays on for that, and the save refuses in words. Only an
// edit too short to save turns it off.
TEST_F(TrimViewUndo, CanSaveAndTheSaveButtonFollowLengthEditsAndTheSaveOptions)
{
    EditorView& view = open();
    withoutZooms(view);
    const EditState plain = view.document().edit();
    const QString nothing = QStringLiteral("Nothing to save yet");
    const QString longGif = QStringLiteral("GIF is for clips up to a minute");
    struct Case
    {
        const char* name;
        // Applied to a fresh copy of the plain edit, so the cases do not build on each other.
        std::function<void(EditState&)> change;
        bool gif;
        // What canSave() must say. It differs from the button's state for an untouched recording
        // and for a GIF that is too long, where the options can still be changed.
        bool expected;
        bool buttonOn;
        QString refusal; // the notice of a refused save, empty when it saves
    };
    const Case cases[] = {
        {"untouched", [](EditState&) {}, false, false, true, nothing},
        {"trimmed start", [](EditState& s) { s.range.setStart(0.5); }, false, true, true, {}},
        {"cut but 0.4 s",
         [](EditState& s) {
             // Splits the 3 seconds into 0 to 0.4 and 0.4 to 3; speed 0 then cuts out the second
             // clip, leaving 0.4 s to save.
             s.clips.split(0.4);
             s.clips.setSpeed(1, 0);
         },
         false,
         false,
         false,
         {}},
        {"shorter than 1 s",
         [](EditState& s) {
             // Range and clips are both rebuilt for 0.8 s so that they agree. The crop makes this
             // a real edit, which shows that the short length alone is enough to refuse it.
             s.range = TrimRange(0.8);
             s.clips = ClipList(0.8);
             s.crop = {0.1, 0.1, 0.5, 0.5};
         },
         false,
         false,
         false,
         {}},
        {"cropped",
         [](EditState& s) {
             // A crop counts as an edit by itself, with the full length kept.
             s.crop = {0.1, 0.1, 0.5, 0.5};
         },
         false,
         true,
         true,
         {}},
        {"a GIF of 3 s", [](EditState&) {}, true, true, true, {}},
        {"a GIF of 70 s",
         [](EditState& s) {
             // The movie is still 3 s long. Only the edit claims 70 s, which is enough because the
             // check looks at the edit and the options, not at the file.
             s.range = TrimRange(70);
             s.clips = ClipList(70);
         },
         true, false, true, longGif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditState s = plain;
        c.change(s);
        view.apply(s);
        ExportOptions options = view.saveController().options();
        options.gif = c.gif;
        // The options are copied, changed and handed back as a whole, so the other choices stay as
        // they were.
        view.setExportOptions(options);
        EXPECT_EQ(view.canSave(), c.expected);
        EXPECT_EQ(saveButton(view), std::make_pair(c.buttonOn, c.buttonOn ? 1.0 : 0.4));
        // Cases that can be saved stop here, since calling save() on them would start a real
        // export.
        if (c.expected)
            continue;
        toasts.clear();
        // Beeps add up over all cases, so each refusal is measured against the count just before
        // it.
        const int before = beeps;
        view.save();
        EXPECT_EQ(beeps, before + 1);
        // An edit that is too short is refused with a beep alone. The others also get a notice
        // that says why.
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(toasts.empty());
        } else {
            ASSERT_EQ(toasts.size(), 1U);
            EXPECT_EQ(toasts[0].first, c.refusal);
        }
        EXPECT_FALSE(view.saving());
    }
    // While a save runs the button is off whatever the edit.
    EditState trimmed = plain;
    // This edit can be saved: 2.5 s remain, which also fits the GIF option left on by the last
    // case. The button going off below is therefore due to the session.
    trimmed.range.setStart(0.5);
    view.apply(trimmed);
    view.setSaveSession(std::make_shared<FinishedLaterSave>(), std::nullopt);
    EXPECT_EQ(saveButton(view), std::make_pair(false, 0.4));
    // Without a session the button comes back by itself; the edit is not applied again.
    view.setSaveSession(nullptr, std::nullopt);
    EXPECT_EQ(saveButton(view), std::make_pair(true, 1.0));
}

TEST_F(TrimViewUndo, MovesAloneAreNoClicksAndAutomaticZoomBeeps)
{
    // Both events are mouse moves, which give the automatic zoom nothing to work from.
    EditorView& view = open({{"M", 0.5, 10, 10}, {"M", 1.5, 20, 20}});
    EXPECT_FALSE(EditDocument::hasClicks(view.recording().facts().events));
    EXPECT_TRUE(view.document().edit().zoom.empty());
    view.autoZoom();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(view.document().undoStack().empty());
    // No save is running, so no sleep inhibitor is held.
    view.saveController().syncActivity();
    EXPECT_FALSE(view.saveController().holdsActivity());
}

using TrimViewKeys = EditorCommands;

TEST_F(TrimViewKeys, TheEditKeys)
{
    EditorView& view = open();
    withoutZooms(view);
    // S splits at the playhead, so the clips are 0 to 1 and 1 to 3, and the second one becomes the
    // selected clip.
    playheadAt(view, 1);
    QTest::keyClick(&view, Qt::Key_S);
    EXPECT_EQ(view.document().edit().clips.count(), 2U);
    EXPECT_EQ(view.document().selection().clip, 1U);
    // Zoom levels refuse while a clip is selected.
    QTest::keyClick(&view, Qt::Key_3);
    EXPECT_EQ(beeps, 1);
    // Deleting a clip keeps it in the list at speed 0, so it can be put back later. That is why
    // the speeds read 1 and 0 instead of a single 1.
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(speeds(view), (std::vector<double>{1, 0}));
    const size_t steps = view.document().undoStack().size();
    QTest::keyClick(&view, Qt::Key_Backspace); // already cut out
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(view.document().undoStack().size(), steps);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.document().selection().clip);

    // Adds a zoom at the playhead and selects it, so the next level key applies to this span.
    QTest::keyClick(&view, Qt::Key_Z);
    ASSERT_EQ(view.document().edit().zoom.size(), 1U);
    EXPECT_EQ(view.document().selection().zoom, 0U);
    QTest::keyClick(&view, Qt::Key_5); // only the selected span
    EXPECT_EQ(view.document().edit().zoom[0].scale, 3);
    // A level set on one selected span must not become the stored default, so the setting is still
    // missing here.
    EXPECT_FALSE(TrimEditor::environment().settings->number("recZoomScale"));
    QTest::keyClick(&view, Qt::Key_Escape);
    QTest::keyClick(&view, Qt::Key_3); // every span, and the stored level
    EXPECT_EQ(view.document().edit().zoom[0].scale, 2);
    EXPECT_EQ(TrimEditor::environment().settings->number("recZoomScale"), 2);

    QTest::keyClick(&view, Qt::Key_B);
    ASSERT_EQ(view.document().edit().blur.size(), 1U);
    EXPECT_EQ(view.document().selection().blur, 0U);
    EXPECT_EQ(view.document().selection().box, 0U);

    playheadAt(view, 0.5);
    QTest::keyClick(&view, Qt::Key_I);
    playheadAt(view, 2.5);
    // Counted after I, so the expected increase of one belongs to O.
    const size_t before = view.document().undoStack().size();
    QTest::keyClick(&view, Qt::Key_O);
    EXPECT_DOUBLE_EQ(view.document().edit().range.start, 0.5);
    EXPECT_DOUBLE_EQ(view.document().edit().range.end, 2.5);
    EXPECT_EQ(view.document().undoStack().size(), before + 1);

    // Undoes the O key alone: the end returns to the full duration. Adding Shift does it again.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.document().edit().range.end, view.document().edit().range.duration);
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(view.document().edit().range.end, 2.5);
}

TEST_F(TrimViewKeys, EscapeClearsOneSelectionAtATimeThenAsksToClose)
{
    EditorView& view = open();
    // A new blur comes with both its span and its box selected, which gives Esc two levels to
    // clear before it asks about closing.
    view.addBlur(1);
    ASSERT_EQ(view.document().selection().box, 0U);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(view.document().selection().blur, 0U);
    EXPECT_FALSE(view.document().selection().box);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.document().selection().blur);
    EXPECT_EQ(questions, 0);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(questions, 1); // edits would be lost
}

TEST_F(TrimViewKeys, PlayheadKeysPauseAndStep)
{
    EditorView& view = open();
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(view.player()->isPlaying());
    playheadAt(view, 1);
    // Shift makes the step one second, from 1 to 2, and the key also pauses. A player still
    // running would drift away from the exact times checked below.
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_FALSE(view.player()->isPlaying());
    EXPECT_NEAR(view.player()->currentTime(), 2, 1e-9);
    // Without Shift the step is one frame, 1/30 s in this recording.
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_NEAR(view.player()->currentTime(), 2 - 1.0 / 30, 1e-9);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_NEAR(view.player()->currentTime(), 0, 1e-9);
}

TEST_F(TrimViewKeys, TimelineZoomKeysAndOnlyEscapeWhileSaving)
{
    EditorView& view = open();
    QTest::keyClick(&view, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(view.timeWindow().zoom(), 1.5, 1e-9);
    QTest::keyClick(&view, Qt::Key_Equal, Qt::ControlModifier);
    // Two steps in and one step out end at the zoom of one step in, so the keys are each other's
    // inverse.
    QTest::keyClick(&view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(view.timeWindow().zoom(), 1.5, 1e-9);
    QTest::keyClick(&view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(view.timeWindow().isWhole());
    // Zooms in again so that the refused Ctrl+0 below has something it could have changed.
    QTest::keyClick(&view, Qt::Key_Equal, Qt::ControlModifier);
    // While a save runs, only Esc acts among the other keys.
    view.setSaveSession(std::make_shared<FinishedLaterSave>(), std::nullopt);
    QTest::keyClick(&view, Qt::Key_Space);
    QTest::keyClick(&view, Qt::Key_S);
    EXPECT_FALSE(view.player()->isPlaying());
    EXPECT_EQ(view.document().edit().clips.count(), 1U);
    // The timeline keys refuse while the movie is being written.
    QTest::keyClick(&view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_NEAR(view.timeWindow().zoom(), 1.5, 1e-9);
    // Esc gets through during a save and brings up a question. The hook declines it, so the save
    // session stays.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(questions, 1);
}

TEST_F(TrimViewKeys, ReturnInCropModeEndsCropMode)
{
    EditorView& view = open();
    view.toggleCrop();
    EXPECT_TRUE(view.cropping());
    EXPECT_TRUE(view.tools()->active.count(EditorTools::Tool::crop));
    EXPECT_TRUE(view.popovers().shown(EditorView::Popover::crop));
    QTest::keyClick(&view, Qt::Key_Return);
    // Nothing was cropped, so the tool's mark goes away together with the panel. After a real crop
    // the mark would stay.
    EXPECT_FALSE(view.cropping());
    EXPECT_FALSE(view.popovers().shown(EditorView::Popover::crop));
    EXPECT_FALSE(view.tools()->active.count(EditorTools::Tool::crop));
}

TEST_F(TrimViewKeys, EscapeInFullScreenOnlyLeavesIt)
{
    EditorView& view = open();
    view.addBlur(1);
    // Full screen is entered with a blur box selected. If Esc did more than leave it, the box
    // would be the first selection to go.
    view.placement().toggleFullScreen();
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.fullScreen());
    EXPECT_EQ(view.document().selection().blur, 0U);
    EXPECT_EQ(view.document().selection().box, 0U);
}

TEST_F(TrimViewKeys, TheWheelPansAZoomedTimelineAndZoomsWithCtrl)
{
    EditorView& view = open();
    const auto* strip = view.findChild<TrimStrip*>();
    ASSERT_TRUE(strip);
    const QPointF overStrip = QRectF(strip->geometry()).center();
    // Builds a wheel event by hand and sends it to the view. Qt counts 120 units for one notch, so
    // {0, -1} becomes an angle of -120, one notch downwards.
    const auto wheel = [&view](QPointF at, QPoint notches, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(at, view.mapToGlobal(at), QPoint(), notches * 120, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
    };
    // The whole video shown: nothing to pan.
    wheel(overStrip, {0, -1}, Qt::NoModifier);
    EXPECT_TRUE(view.timeWindow().isWhole());
    wheel(overStrip, {0, 1}, Qt::ControlModifier);
    const double zoom = view.timeWindow().zoom();
    // One notch with Ctrl multiplies the zoom by exp(0.06), about 1.062.
    EXPECT_NEAR(zoom, std::exp(12.0 / 200), 1e-6);
    const double start = view.timeWindow().start;
    // The same downward notch that did nothing on the whole video now moves the window to a later
    // time and leaves the zoom as it is.
    wheel(overStrip, {0, -1}, Qt::NoModifier);
    EXPECT_GT(view.timeWindow().start, start);
    EXPECT_NEAR(view.timeWindow().zoom(), zoom, 1e-9);
    // A pinch of 0.1 zooms by 1.1 around the time under the fingers.
    const double before = view.timeWindow().zoom();
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                              overStrip, overStrip, view.mapToGlobal(overStrip), 0.1, {});
    QCoreApplication::sendEvent(&view, &pinch);
    EXPECT_NEAR(view.timeWindow().zoom(), before * 1.1, 1e-6);
    // Over the picture the wheel is not the timeline's.
    const double panned = view.timeWindow().start;
    // This point is halfway across the view and 120 pixels from its top, over the picture and away
    // from the strip.
    wheel(QPointF(view.width() / 2.0, 120), {0, 1}, Qt::NoModifier);
    EXPECT_EQ(view.timeWindow().start, panned);
}

using TrimViewCommands = EditorCommands;

TEST_F(TrimViewCommands, SplitsRefusedNearAnotherSplitLeaveNoStep)
{
    EditorView& view = open();
    view.splitClip(1);
    view.undoMove(false);
    view.undoMove(true);
    ASSERT_EQ(view.document().redoStack().size(), 0U);
    view.undoMove(false);
    // Counted while the split is undone. The redo puts one step back, so steps + 1 at the end
    // means that the refused split added none.
    const size_t steps = view.document().undoStack().size();
    view.undoMove(true);
    // Only 0.1 s from the split at 1, which is too close, so the editor beeps and changes nothing.
    view.splitClip(1.1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(view.document().edit().clips.count(), 2U);
    EXPECT_EQ(view.document().undoStack().size(), steps + 1);
    EXPECT_TRUE(view.document().redoStack().empty());
    view.splitClip(0.1); // too near the start
    EXPECT_EQ(beeps, 2);
}

TEST_F(TrimViewCommands, JoiningTheLastClipMergesItWithTheOneBefore)
{
    EditorView& view = open();
    view.splitClip(1);
    view.splitClip(2);
    // The last clip has no clip after it to join with, so it merges with the one before and the
    // selection moves from 2 to 1. Joining again leaves a single clip, which is not kept selected.
    view.document().selectClip(2);
    view.document().joinClip();
    EXPECT_EQ(view.document().edit().clips.count(), 2U);
    EXPECT_EQ(view.document().selection().clip, 1U);
    view.document().joinClip();
    EXPECT_EQ(view.document().edit().clips.count(), 1U);
    EXPECT_FALSE(view.document().selection().clip);
    const size_t steps = view.document().undoStack().size();
    view.document().joinClip(); // one clip: nothing, not even a beep
    EXPECT_EQ(view.document().undoStack().size(), steps);
    EXPECT_EQ(beeps, 0);
}

TEST_F(TrimViewCommands, DeletingABoxKeepsTheSpanUntilItsLastBox)
{
    EditorView& view = open();
    EditState s = view.document().edit();
    // One span from 0.5 to 2 with two boxes. The boxes differ, so the test can tell which one was
    // deleted.
    BlurSegment span{0.5, 2, {BlurBox::standard, BlurBox{0.1, 0.1, 0.2, 0.2}}, {}};
    s.blur = PieceTrack<BlurSegment>(s.range.duration, {span});
    view.apply(s);
    view.document().selectBlur(0);
    // Takes the first box away and keeps the span selected but no box, so the next call works on
    // the span's remaining box.
    view.deleteSelected();
    ASSERT_EQ(view.document().edit().blur.size(), 1U);
    EXPECT_EQ(view.document().edit().blur[0].boxes,
              (std::vector<BlurBox>{BlurBox{0.1, 0.1, 0.2, 0.2}}));
    EXPECT_EQ(view.document().selection().blur, 0U);
    EXPECT_FALSE(view.document().selection().box);
    view.deleteSelected();
    EXPECT_TRUE(view.document().edit().blur.empty());
    EXPECT_FALSE(view.document().selection().blur);
    // Nothing is selected any more, so there is nothing to delete and the editor beeps.
    view.deleteSelected();
    EXPECT_EQ(beeps, 1);
}

TEST_F(TrimViewCommands, TrimHandlesLandOnFramesAndKeepHalfASecond)
{
    EditorView& view = open();
    struct Case
    {
        std::optional<double> start;
        std::optional<double> end;
        double expectStart;
        double expectEnd;
    };
    // Each case starts from the range the previous one left. 1.234 s is frame 37.02 and lands on
    // 37/30. An end at 1.5 would leave under half a second, so it stops at 37/30 + 0.5. 2.9 is
    // frame 87, and a start at 2.7 is held back to 87/30 - 0.5, which is 2.4.
    const Case cases[] = {
        {1.234, std::nullopt, 37.0 / 30, 3},
        {std::nullopt, 1.5, 37.0 / 30, 37.0 / 30 + 0.5},
        {std::nullopt, 2.9, 37.0 / 30, 87.0 / 30},
        {2.7, std::nullopt, 87.0 / 30 - 0.5, 87.0 / 30},
    };
    for (const Case& c : cases) {
        // moveHandle is preceded by remember(), the way a drag records the state it starts from
        // before it moves anything.
        view.document().remember();
        view.moveHandle(c.start, c.end, true);
        EXPECT_NEAR(view.document().edit().range.start, c.expectStart, 1e-9);
        EXPECT_NEAR(view.document().edit().range.end, c.expectEnd, 1e-9);
    }
    // A handle put back where it was leaves no step.
    const size_t steps = view.document().undoStack().size();
    // The state is recorded first and the handle then ends where it was, so the recorded step has
    // to be dropped again.
    view.document().remember();
    view.moveHandle(view.document().edit().range.start, std::nullopt, true);
    EXPECT_EQ(view.document().undoStack().size(), steps);
}

// A handle drag seeks the way every timeline drag does: one seek in flight, the latest
// position waiting behind it, and an exact one when the drag ends.
TEST_F(TrimViewCommands, TrimHandleDragsSeekThroughTheScrubQueue)
{
    EditorView& view = open();
    view.moveHandle(0.5, std::nullopt, false);
    ASSERT_TRUE(view.preview().madeTransport());
    // The first position goes straight to the player and keeps the queue busy; the next ones have
    // to wait.
    EXPECT_TRUE(view.preview().madeTransport()->scrubBusy());
    view.moveHandle(0.8, std::nullopt, false);
    view.moveHandle(1.0, std::nullopt, true);
    ASSERT_TRUE(view.preview().madeTransport()->scrubWanted());
    // The pair holds the time and whether the seek must be exact. The waiting 0.8 has been
    // replaced by 1.0, and the end of the drag made it exact.
    EXPECT_NEAR(view.preview().madeTransport()->scrubWanted()->first, 1.0, 1e-9);
    EXPECT_TRUE(view.preview().madeTransport()->scrubWanted()->second);
    // Runs the event loop until the seek in flight and the one waiting behind it are both done.
    // The player must then stand on the last position of the drag.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !view.preview().madeTransport()->scrubBusy(); }, 10000));
    EXPECT_NEAR(view.player()->currentTime(), 1.0, 1e-9);
}

TEST_F(TrimViewCommands, AutomaticZoomReplacesTheSpansAndIsRemembered)
{
    EditorView& view = open();
    const auto automatic = view.document().edit().zoom.segments();
    // A zoom by hand makes the spans differ from the automatic ones, so that there is something to
    // replace.
    view.addZoom(2.5);
    view.document().selectZoom(std::nullopt);
    // Set to false first, so that reading true afterwards shows that autoZoom() stored it.
    TrimEditor::environment().settings->setBool("recAutoZoom", false);
    view.autoZoom();
    EXPECT_EQ(view.document().edit().zoom.segments(), automatic);
    EXPECT_FALSE(view.document().selection().zoom);
    EXPECT_EQ(TrimEditor::environment().settings->boolean("recAutoZoom"), true);
    // Again: nothing changes, so no step.
    const size_t steps = view.document().undoStack().size();
    view.autoZoom();
    EXPECT_EQ(view.document().undoStack().size(), steps);
}

TEST_F(TrimViewCommands, CropShapesAndTheWebcamOffAMovie)
{
    EditorView& view = open();
    view.toggleCrop();
    view.setCropShape(CropRect::Shape::square);
    const CropRect square = view.document().edit().crop;
    EXPECT_EQ(square.shape, CropRect::Shape::square);
    // Crop sides are fractions of the picture, so a square is not w equal to h. On 320 by 240 the
    // full height is h = 1 and the width is 240 / 320 = 0.75.
    EXPECT_NEAR(square.w * 320, square.h * 240, 1);
    EXPECT_NEAR(square.h, 1, 1e-9);
    view.setCropShape(CropRect::Shape::free);
    EXPECT_EQ(view.document().edit().crop.shape, CropRect::Shape::free);
    // Going back to a free shape changes the rule for later drags, not the rectangle itself.
    EXPECT_DOUBLE_EQ(view.document().edit().crop.w, square.w);
    view.toggleCrop();
    EXPECT_FALSE(view.cropping());
    // Still cropped: the tool stays marked.
    EXPECT_TRUE(view.tools()->active.count(EditorTools::Tool::crop));
    // No webcam movie: nothing to drag.
    EXPECT_FALSE(view.camera().viewRect());
}

// The crop panel follows the crop whoever changes it: its size text, chosen tile and Reset;
// and a shaped crop keeps its shape under a corner drag on the picture.
TEST_F(TrimViewCommands, TheCropPanelAndBoxFollowTheCrop)
{
    EditorView& view = open();
    view.toggleCrop();
    QWidget* popover = view.popovers().shown(EditorView::Popover::crop);
    ASSERT_TRUE(popover);
    auto* panel = popover->findChild<CropPanel*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->sizeText(), QStringLiteral("320 \u00D7 240"));
    EXPECT_FALSE(panel->resetButton().isEnabled());

    // The 1:1 tile, clicked as a user clicks it.
    CropTiles& tiles = panel->tiles();
    // Clicks the middle of the tile, so the path from the mouse to the edit is covered and not
    // just the setter.
    QTest::mouseClick(&tiles, Qt::LeftButton, {},
                      tiles.tileRect(CropRect::Shape::square).center().toPoint());
    ASSERT_EQ(view.document().edit().crop.shape, CropRect::Shape::square);
    EXPECT_EQ(panel->sizeText(), QStringLiteral("240 \u00D7 240"));
    EXPECT_EQ(tiles.selected, CropRect::Shape::square);
    EXPECT_TRUE(panel->resetButton().isEnabled());
    EXPECT_EQ(panel->resetAlpha(), 1);

    // The bottom-right corner dragged up and far to the left: still square in pixels.
    auto* box = view.findChild<CropOverlay*>();
    ASSERT_TRUE(box);
    // The corner is in the overlay's own coordinates, the same ones the mouse events below use.
    const QPointF corner = box->box().bottomRight();
    QTest::mousePress(box, Qt::LeftButton, {}, corner.toPoint());
    // The event names the left button as held down, which makes the move a drag of the corner
    // grabbed by the press.
    QMouseEvent move(QEvent::MouseMove, corner + QPointF(-60, -20), box->mapToGlobal(corner),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, {}, (corner + QPointF(-60, -20)).toPoint());
    const CropRect dragged = view.document().edit().crop;
    // The square was 0.75 wide before the drag, so a smaller width shows that the corner really
    // moved.
    EXPECT_LT(dragged.w, 0.75);
    // The fractions may be off by up to two pixels, but the whole pixel sizes compared below must
    // be equal.
    EXPECT_NEAR(dragged.w * 320, dragged.h * 240, 2);
    const CropRect::Pixels pixels = dragged.pixels(320, 240);
    EXPECT_EQ(panel->sizeText(), QStringLiteral("%1 \u00D7 %2").arg(pixels.w).arg(pixels.h));
    EXPECT_EQ(pixels.w, pixels.h);

    // Reset gives the whole picture back, free, and turns itself off.
    panel->resetButton().press();
    // Resetting goes through the button's own press, so the panel has to update its text, tile and
    // button from the changed edit.
    EXPECT_EQ(view.document().edit().crop, CropRect::whole);
    EXPECT_EQ(panel->sizeText(), QStringLiteral("320 \u00D7 240"));
    EXPECT_EQ(tiles.selected, CropRect::Shape::free);
    EXPECT_FALSE(panel->resetButton().isEnabled());
    EXPECT_EQ(panel->resetAlpha(), 0.4);
}

// Full screen shows the picture alone: the style, camera and music popovers close with it and
// stay closed when it ends.
TEST_F(TrimViewCommands, FullScreenClosesThePanelPopovers)
{
    EditorView& view = open();
    for (const EditorView::Popover which :
         {EditorView::Popover::style, EditorView::Popover::music}) {
        if (which == EditorView::Popover::style)
            view.popovers().showStyle();
        else
            view.popovers().showMusic();
        ASSERT_TRUE(view.popovers().shown(which));
        view.placement().toggleFullScreen();
        EXPECT_FALSE(view.popovers().shown(which));
        // Lets the closed popover be deleted before full screen ends, so the last check cannot be
        // affected by a widget still waiting for its deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view.placement().toggleFullScreen();
        EXPECT_FALSE(view.popovers().shown(which));
    }
}

using TrimViewMenus = EditorCommands;

TEST_F(TrimViewMenus, AnUnsplitVideosClipMenuOnlySplits)
{
    EditorView& view = open();
    view.menus().showClipMenu(nullptr, 1);
    ASSERT_TRUE(view.menus().shown());
    EXPECT_EQ(titles(view.menus().shown()), QStringList{QStringLiteral("Split here")});
    // Splits at the time the menu was opened for, 1 s, and not at the playhead.
    item(view.menus().shown(), QStringLiteral("Split here"))->trigger();
    EXPECT_EQ(view.document().edit().clips.count(), 2U);
}

TEST_F(TrimViewMenus, AClipsMenuSelectsItAndMarksItsSpeed)
{
    EditorView& view = open();
    // Three splits give four clips, and the one with index 2 runs from 1.5 to 2.25. The menu
    // opened at 1.8 must therefore pick that clip.
    for (double t : {0.75, 1.5, 2.25})
        view.splitClip(t);
    view.document().selectClip(2);
    view.deleteSelected(); // cut out, then put back at 2x through the menu below
    view.menus().showClipMenu(nullptr, 1.8);
    QMenu* menu = view.menus().shown();
    ASSERT_TRUE(menu);
    EXPECT_EQ(view.document().selection().clip, 2U);
    // The clip is cut out, so the entry reads "Put back". Once it plays again, the same place
    // offers "Cut out".
    EXPECT_EQ(titles(menu),
              (QStringList{"Split here", "-", "Put back", "Play at 1×", "Play at 1.5×",
                           "Play at 2×", "Play at 4×", "Play at 8×", "-", "Remove split"}));
    // Choosing a speed also puts a cut-out clip back, since its speed is no longer 0.
    item(menu, QStringLiteral("Play at 2×"))->trigger();
    view.menus().showClipMenu(nullptr, 1.8);
    // The menu is built anew for each showing, so the pointer has to be fetched again before its
    // entries are read.
    menu = view.menus().shown();
    for (const char* title : {"Play at 1×", "Play at 1.5×", "Play at 4×", "Play at 8×"})
        EXPECT_FALSE(item(menu, QString::fromUtf8(title))->isChecked()) << title;
    EXPECT_TRUE(item(menu, QStringLiteral("Play at 2×"))->isChecked());
    EXPECT_TRUE(item(menu, QStringLiteral("Cut out")));
    item(menu, QStringLiteral("Play at 4×"))->trigger();
    EXPECT_EQ(speeds(view)[2], 4);
    // Goes back to 2, not to the cut-out 0, because each choice in the menu is a step of its own.
    view.undoMove(false);
    EXPECT_EQ(speeds(view)[2], 2);
}

TEST_F(TrimViewMenus, TheSpeedToolOnAnUnsplitVideoSpeedsTheWhole)
{
    EditorView& view = open();
    view.menus().showSpeedMenu();
    QMenu* menu = view.menus().shown();
    ASSERT_TRUE(menu);
    const QStringList list = titles(menu);
    ASSERT_GE(list.size(), 2);
    EXPECT_EQ(list[0], QStringLiteral("For the whole video. Split first (S) to change one part."));
    // The first entry is a hint and not a command, so it cannot be chosen.
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    // A video with a single clip offers no cutting out, which would leave nothing to play.
    EXPECT_FALSE(list.contains(QStringLiteral("Cut out")));
    EXPECT_TRUE(item(menu, QStringLiteral("Play at 1×"))->isChecked());
    item(menu, QStringLiteral("Play at 2×"))->trigger();
    EXPECT_EQ(speeds(view), std::vector<double>{2});
}

TEST_F(TrimViewMenus, TheCaptionMenuFollowsTheCaptionsAndLanguages)
{
    // Taken out before the editor opens, so the language list starts empty and the test can fill
    // it by hand.
    TrimEditor::environment().transcriber = nullptr;
    EditorView& view = open();
    view.menus().showCaptionMenu(nullptr, true);
    QMenu* menu = view.menus().shown();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(titles(menu)[0].startsWith(QStringLiteral("Make captions in ")));
    const QAction* language = menu->actions()[1];
    EXPECT_TRUE(language->text().startsWith(QStringLiteral("Language: ")));
    EXPECT_FALSE(language->isEnabled()); // no languages
    EXPECT_FALSE(titles(menu).contains(QStringLiteral("Remove all captions")));

    // languages() gives access to the controller's own list, so assigning to it changes what the
    // next menu shows.
    view.captionController().languages() = {{QStringLiteral("en_US"), QStringLiteral("English")},
                                            {QStringLiteral("de_DE"), QStringLiteral("Deutsch")}};
    TrimEditor::environment().settings->setString("captionLanguage", "de_DE");
    view.addCaption(1);
    view.menus().showCaptionMenu(nullptr, false);
    menu = view.menus().shown();
    EXPECT_EQ(titles(menu)[0], QStringLiteral("Make captions again in Deutsch (replaces these)"));
    QMenu* languages = menu->actions()[1]->menu();
    ASSERT_TRUE(languages);
    // The submenu lists the languages in the order of the controller's list, so index 1 is the
    // stored de_DE.
    EXPECT_FALSE(languages->actions()[0]->isChecked());
    EXPECT_TRUE(languages->actions()[1]->isChecked());
    item(menu, QStringLiteral("Remove all captions"))->trigger();
    EXPECT_TRUE(view.document().edit().captions.empty());
    EXPECT_FALSE(view.document().selection().caption);
}

// The C (POSIX) locale names no language: captions are offered in US English, not in "C".
TEST_F(TrimViewMenus, TheCLocaleOffersCaptionsInUSEnglish)
{
    EXPECT_EQ(EditorPreferences::captionLocale(QLocale::c()), QStringLiteral("en_US"));
    EXPECT_EQ(EditorPreferences::captionLocale(QLocale(QStringLiteral("de_DE"))),
              QStringLiteral("de_DE"));
    EXPECT_EQ(EditorPreferences::captionLocale(QLocale(QStringLiteral("en_GB"))),
              QStringLiteral("en_GB"));

    // The menu as a service or a bare shell (LANG=C.UTF-8, as the test desktop runs) shows it.
    if (QLocale::system().language() != QLocale::C)
        GTEST_SKIP() << "the process does not run in the C locale";
    // From here on the process is known to run in the C locale; elsewhere the test has already
    // been skipped.
    EditorView& view = open();
    // English is second on purpose: a menu that simply took the first language would offer Deutsch
    // and fail.
    view.captionController().languages() = {{QStringLiteral("de_DE"), QStringLiteral("Deutsch")},
                                            {QStringLiteral("en_US"), QStringLiteral("English")}};
    view.menus().showCaptionMenu(nullptr, true);
    QMenu* menu = view.menus().shown();
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu)[0], QStringLiteral("Make captions in English"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Language: English"));
    EXPECT_TRUE(menu->actions()[1]->menu()->actions()[1]->isChecked());
}

// Whether a label shows all of its text: on one line, or on the lines its height holds.
bool showsWhole(const EditorLabel& label)
{
    // The plain case: the whole text fits on a single line.
    if (label.textWidth() <= label.width())
        return true;
    // A text wider than its label can show in full only if it wraps at words.
    if (label.wrap() != EditorLabel::Wrap::words)
        return false;
    // Measures the wrapped text in a box as wide as the label and 1000 high, tall enough not to
    // limit the lines. The width is checked as well, because a single long word can stick out
    // however many lines there are.
    const QRectF needed =
        QFontMetricsF(label.font())
            .boundingRect(QRectF(0, 0, label.width(), 1000), Qt::TextWordWrap, label.text());
    return needed.width() <= label.width() && needed.height() <= label.height();
}

// Finds a label by its exact text and skips hidden ones, so a label left over from another
// inspector state does not count. Returns null when no such label is visible.
const EditorLabel* labelShowing(const EditorView& view, const QString& text)
{
    for (const EditorLabel* label : view.findChildren<EditorLabel*>())
        if (label->text() == text && label->isVisible())
            return label;
    return nullptr;
}

// At the window's starting size the inspector's title and detail keep every word, in English
// and in German, whose texts are longer.
TEST_F(TrimViewMenus, TheInspectorsTextsFitAtTheStartingSize)
{
    // A recording with one mouse move and no click brings up the hint about adding zooms by hand,
    // the detail text checked first.
    EditorView& view = open({{"M", 0.5, 10, 10}});
    withoutZooms(view);
    // The texts are judged at the starting width, so a window opened at another size would make
    // the result meaningless.
    ASSERT_EQ(view.width(), int(EditorView::startWidth));
    for (const Language language : {Language::en, Language::de}) {
        SCOPED_TRACE(int(language));
        L10n::setChoice(language);
        view.document().selectBlur(std::nullopt);
        // The texts are built when the inspector updates, so it has to run again after the
        // language has changed.
        view.updateInspector();
        const EditorLabel* hint = labelShowing(view, view.inspectorDetailText());
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->text(), L10n::text(QStringLiteral(
                                    "No clicks or typing in this video. Add zooms by hand.")));
        EXPECT_TRUE(showsWhole(*hint)) << hint->width() << " for " << hint->textWidth();

        // Adding a blur selects it, which switches the inspector to the blur's own title and
        // detail.
        view.addBlur(1);
        const EditorLabel* title = labelShowing(view, view.inspectorTitleText());
        ASSERT_TRUE(title);
        EXPECT_TRUE(showsWhole(*title)) << title->text().toStdString();
        const EditorLabel* detail = labelShowing(view, view.inspectorDetailText());
        ASSERT_TRUE(detail);
        EXPECT_TRUE(showsWhole(*detail)) << detail->text().toStdString();
        // Clears the blur so that the next language starts again from the hint.
        view.deleteBlur();
    }
    // The language choice is global, so it is given back for the tests that follow in the same
    // process.
    L10n::setChoice(std::nullopt);
    // The picture goes to the working directory and not the temporary folder, so it can be looked
    // at after the run.
    const QString out = QDir::current().absoluteFilePath(QStringLiteral("editor-inspector.png"));
    EXPECT_TRUE(view.window()->grab().toImage().save(out));
}

// The last key of the shortcut row is the undo key as it is typed here.
TEST_F(TrimViewMenus, TheShortcutRowEndsWithCtrlZ)
{
    EditorView& view = open();
    const QList<KeyCaps*> caps = view.findChildren<KeyCaps*>();
    ASSERT_FALSE(caps.isEmpty());
    EXPECT_EQ(caps.back()->keys(), QStringList{QStringLiteral("Ctrl+Z")});
}

TEST_F(TrimViewMenus, TheSaveOptionsGrowWithTheirNotes)
{
    EditorView& view = open();
    // The size comes from a static function, so it is checked without opening the save options.
    // The height may vary between the two bounds while the width is fixed.
    const QSizeF size = EditorPopovers::exportSize();
    EXPECT_EQ(size.width(), 380);
    EXPECT_GE(size.height(), 396);
    EXPECT_LT(size.height(), 480);
    // A launcher opens its panel and closes it again.
    view.popovers().showStyle();
    EXPECT_TRUE(view.popovers().shown(EditorView::Popover::style));
    // The same call that opened the panel closes it, so showStyle() and showMusic() act as
    // toggles.
    view.popovers().showStyle();
    EXPECT_FALSE(view.popovers().shown(EditorView::Popover::style));
    view.popovers().showMusic();
    EXPECT_TRUE(view.popovers().shown(EditorView::Popover::music));
    view.popovers().showMusic();
    EXPECT_FALSE(view.popovers().shown(EditorView::Popover::music));
}

} // namespace
} // namespace zevrin
