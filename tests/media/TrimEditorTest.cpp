// The editor window over a generated recording set: the movie, its event log with clicks, its
// pointer track and clean copy, and a variant with a webcam movie and camera track.

#include "Editor/TrimEditor.h"
#include "Editor/EditorTools.h"
#include "Editor/VideoBox.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/FilePanel.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"

#include "EditorTestSupport.h"
#include "EditorWindows.h"
#include "FixtureWriter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zevrin {
namespace {

namespace fs = std::filesystem;

// Drives whole editor windows against movies written to a temporary folder for each test.
// RecordingSet writes the movies and side files; the fixture points the editor's environment at
// them and swaps the toast, question and error callbacks for ones that append to lists. A test
// opens a path, waits for the load, then reads the view's state and those lists. The environment
// is shared by the whole process, so set-up saves it and tear-down closes the editors before
// putting it back. Side files must exist before the editor is opened on their movie, since loading
// reads them.
void writeSideText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A checkerboard of 40-pixel squares at luma 40 and 200. The frame index is added to the parity,
// so the two swaps from frame to frame: pixel (0, 0) is 40 at index 0 and 200 at index 1. Rows are
// stepped by stride, which may be wider than the picture.
void paintEditorBlocks(std::uint8_t* luma, int stride, int index, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            luma[y * stride + x] = std::uint8_t(((x / 40 + y / 40 + index) % 2) ? 200 : 40);
}

test::FixtureMovie editorMovie(double seconds, bool withSound = true)
{
    test::FixtureMovie movie;
    test::FixtureVideo video;
    video.seconds = seconds;
    // The callback is told no size, so 320 x 240 is fixed here. LoadingMakesTheStartingEdit
    // expects the same video size back.
    video.paint = [](std::uint8_t* luma, int stride, int index) {
        paintEditorBlocks(luma, stride, index, 320, 240);
    };
    movie.video = video;
    // The sound lasts as long as the picture. Clean copies and webcam movies are made without it,
    // so any sound in the preview must come from the recording.
    if (withSound)
        movie.sounds.push_back({440, 0.125, 48000, seconds, 0});
    return movie;
}

// A recording set in a temporary folder: movies beside the side-file folders.
class RecordingSet
{
public:
    RecordingSet()
    {
        // Set in the body and not in an initializer: dir_ is declared after root and side, so it
        // exists only once both have been constructed.
        root = fs::path(dir_.path().toStdString());
        side.eventsFolder = root / "rec-events";
        side.cleanFolder = root / "rec-clean";
        fs::create_directories(side.eventsFolder);
        fs::create_directories(side.cleanFolder);
    }

    // The movie, with an event log of clicks; with a pointer track and clean copy when asked.
    QString recording(const std::string& name, double seconds, bool pointer = true)
    {
        const fs::path movie = root / name;
        test::writeFixtureMovie(movie, editorMovie(seconds));
        std::vector<RecEvents::Event> events;
        // The times stay the same whatever the length asked for: in a 0.8 s movie the events at
        // 1.8 and 2.0 s lie past its end.
        for (double t : {0.5, 0.7, 1.8})
            events.push_back({"L", t, 100, 80});
        events.push_back({"M", 2.0, 120, 90});
        const RecEvents log(name, {320, 240}, events);
        writeSideText(side.eventsFolder / RecEvents::logName(name), *log.encoded());
        // The pointer track and the clean copy are written as a pair. The editor keeps both or
        // drops both, as the tests of damaged side files show.
        if (pointer) {
            PointerTrack track;
            track.area = {320, 240};
            track.shapes.push_back({});
            // Thirty samples a tenth of a second apart, from 0 to 2.9 s, each one step further
            // right and down: the first is at (10, 20), the last at (39, 49).
            for (int i = 0; i < 30; ++i)
                track.add(i / 10.0, 10.0 + i, 20.0 + i, 0);
            writeSideText(side.eventsFolder / PointerTrack::logName(name), *track.encoded());
            test::writeFixtureMovie(side.cleanFolder / RecordingSideFiles::cleanName(movie),
                                    editorMovie(seconds, false));
        }
        return QString::fromStdString(movie.string());
    }

    // The camera track is written in either case. With readable false only the movie is damaged,
    // so the load meets a good track whose movie cannot be opened.
    void addCamera(const std::string& name, bool readable)
    {
        const fs::path movie = side.cleanFolder / RecordingSideFiles::camName(root / name);
        if (readable)
            test::writeFixtureMovie(movie, editorMovie(1, false));
        else
            writeSideText(movie, "not a movie");
        CameraTrack track;
        track.area = {320, 240};
        // One place from time 0 on: a 100 x 100 circle with its box from (200, 140) to (300, 240),
        // touching the lower edge of the picture.
        track.places.push_back({0, 200, 140, 100, 100, CamShape::circle});
        writeSideText(side.eventsFolder / CameraTrack::logName(name), *track.encoded());
    }

    fs::path root;
    RecordingSideFiles side;

private:
    // Owns the folder on disk and removes it when destroyed. root and side hold only paths into
    // it, so they are of use only while this set lives.
    QTemporaryDir dir_;
};

struct EditorNotice
{
    QString title;
    // Empty when a toast came without a second line. For a question it is filled from the
    // question's text.
    std::optional<QString> detail;
};

class TrimEditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings_ = std::make_unique<UserDefaults>(
            QString::fromStdString((set.root / "settings.json").string()), clock_);
        // soundWorks is read when the check runs, not here, so a test may still turn it off after
        // set-up, as long as it does so before opening the editor.
        check_ = std::make_unique<SoundCheck>(clock_, [this] { return soundWorks; });
        EditorEnvironment& env = TrimEditor::environment();
        // Must come before the first change: env is a reference to the shared environment, so the
        // lines below alter it in place.
        saved_ = env;
        env.sideFiles = set.side;
        // The recording callbacks are assigned after this call, so they win over anything it puts
        // in the same places.
        test::useQuietEditorParts(env, check_.get(), settings_.get());
        env.toast = [this](const QString& title, const std::optional<QString>& detail,
                           const QString&, double) {
            toasts.push_back({title, detail});
        };
        // Answers within the call, with no dialog to wait for. By the time requestClose returns,
        // the editor has already acted on answerYes.
        env.ask = [this](const BrandDialog::Question& question, std::function<void(bool)> answer) {
            asked.push_back({question.heading, question.text});
            answer(answerYes);
        };
        env.logError = [this](const std::string& line) { errors.push_back(line); };
    }

    void TearDown() override
    {
        // The editors close while the environment still holds this test's parts. The settings, the
        // sound check and the lists the callbacks write to are members, destroyed only after
        // tear-down.
        test::closeOpenEditors();
        TrimEditor::environment() = saved_;
    }

    TrimEditor* openAndLoad(const QString& path)
    {
        TrimEditor* editor = test::openLoadedEditor(path);
        // A failed EXPECT in a helper does not stop the test, so callers still assert the returned
        // pointer before using it.
        EXPECT_TRUE(editor);
        return editor;
    }

    RecordingSet set;
    bool soundWorks = true;
    bool answerYes = true;
    std::vector<EditorNotice> toasts;
    std::vector<EditorNotice> asked;
    std::vector<std::string> errors;

private:
    // Declared before settings_ and check_, which are built with it, so it is constructed first
    // and destroyed after both.
    ManualClock clock_;
    std::unique_ptr<UserDefaults> settings_;
    std::unique_ptr<SoundCheck> check_;
    EditorEnvironment saved_;
};

using TrimEditorOpen = TrimEditorFixture;

TEST_F(TrimEditorOpen, OneWindowPerFileAlsoThroughALinkAndADotPath)
{
    const QString movie = set.recording("rec.mp4", 2);
    fs::create_symlink(set.root / "rec.mp4", set.root / "link.mp4");
    TrimEditor* editor = openAndLoad(movie);
    ASSERT_TRUE(editor);
    TrimEditor::show(QString::fromStdString((set.root / "link.mp4").string()), {});
    TrimEditor::show(QString::fromStdString((set.root / "." / "rec.mp4").string()), {});
    // Opening runs on after show returns, so a count of 1 straight away would prove little. The
    // wait gives a wrongly opened second window time to turn up.
    QTest::qWait(200);
    EXPECT_EQ(TrimEditor::open().size(), 1U);
    EXPECT_TRUE(editor->window()->isVisible());
    const QString other = set.recording("other.mp4", 2, false);
    ASSERT_TRUE(openAndLoad(other));
    EXPECT_EQ(TrimEditor::open().size(), 2U);
}

// Asked for again, a minimised editor comes back to the front rather than staying in the task
// bar.
TEST_F(TrimEditorOpen, AskingForAMinimisedEditorsFileRestoresIt)
{
    const QString movie = set.recording("rec.mp4", 2, false);
    TrimEditor* editor = openAndLoad(movie);
    ASSERT_TRUE(editor);
    editor->window()->showMinimized();
    ASSERT_TRUE(editor->window()->isMinimized());
    TrimEditor::show(movie, {});
    // Checked without waiting: for a file already open, show must restore the window before it
    // returns.
    EXPECT_FALSE(editor->window()->isMinimized());
    EXPECT_TRUE(editor->window()->isVisible());
    EXPECT_EQ(TrimEditor::open().size(), 1U);
}

// The chooser's button says what happens to the file chosen.
TEST_F(TrimEditorOpen, TheChoosersButtonSaysEdit)
{
    TrimEditor::pickAndShow({});
    FilePanel* panel = nullptr;
    // pickAndShow hands back no panel, so it is looked for among the top-level windows. Hidden
    // panels are passed over.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<FilePanel*>(window); found && found->isVisible())
            panel = found;
    ASSERT_TRUE(panel);
    auto* buttons = panel->fileDialog()->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    ASSERT_TRUE(buttons->button(QDialogButtonBox::Open));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("Edit"));
    panel->fileDialog()->reject();
    // Runs any deletion that closing the chooser has queued, so no half-closed panel is left for a
    // later test to find.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TrimEditorOpen, LoadingMakesTheStartingEditAndClosingAsksNothing)
{
    TrimEditor* editor = openAndLoad(set.recording("rec.mp4", 3));
    ASSERT_TRUE(editor);
    zevrin::TrimView& view = editor->view();
    // The length comes from the written file, so a tenth of a second is allowed. The end of the
    // range is compared with that loaded length and must match it.
    EXPECT_NEAR(view.document().edit().range.duration, 3, 0.1);
    EXPECT_NEAR(view.document().edit().range.end, view.document().edit().range.duration, 1e-9);
    EXPECT_EQ(view.document().edit().clips.count(), 1U);
    ASSERT_FALSE(view.document().edit().zoom.empty());
    // The expected zooms are worked out from the loaded events and length instead of being written
    // down, so the test holds however the clicks are grouped.
    EXPECT_EQ(
        view.document().edit().zoom.segments(),
        ZoomPlan::autoSegments(view.recording().events, view.document().edit().range.duration, 2));
    for (const ZoomSegment& zoom : view.document().edit().zoom.segments())
        EXPECT_EQ(zoom.scale, 2);
    EXPECT_TRUE(view.recording().pointerClean.has_value());
    EXPECT_FALSE(view.recording().camFile.has_value());
    EXPECT_EQ(view.recording().fps, 30);
    EXPECT_EQ(view.recording().videoSize, QSizeF(320, 240));
    // The clean copy brings the picture, the recording the sound.
    ASSERT_TRUE(view.player());
    EXPECT_EQ(view.player()->composition().tracksOf(TrackKind::audio).size(), 1U);
    EXPECT_EQ(view.inspectorTitleText(), QStringLiteral("All zooms"));
    const size_t zooms = view.document().edit().zoom.size();
    // The line has a singular and a plural form; which one applies depends on how many zooms the
    // clicks gave.
    EXPECT_EQ(view.inspectorDetailText(),
              zooms == 1 ? QStringLiteral("1 zoom · click one to change it")
                         : QStringLiteral("%1 zooms · click one to change it").arg(zooms));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.video()->framesShown() > 0; }, 10000));
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(errors.empty());
    // requestClose may ask first, while onClose, used elsewhere, closes directly. Here nothing was
    // edited, so it must close within the call and leave the list of questions empty.
    editor->requestClose();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(TrimEditor::open().empty());
}

TEST_F(TrimEditorOpen, StoredChoicesShapeTheStartingZooms)
{
    // Stored before opening, because the starting zooms are made during the load. The second half
    // changes the settings and opens another file for the same reason.
    TrimEditor::environment().settings->setBool("recAutoZoom", false);
    TrimEditor* editor = openAndLoad(set.recording("rec.mp4", 3));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->view().document().edit().zoom.empty());
    EXPECT_EQ(editor->view().inspectorTitleText(), QStringLiteral("Zoom level"));
    editor->view().onClose();
    TrimEditor::environment().settings->setBool("recAutoZoom", true);
    TrimEditor::environment().settings->setDouble("recZoomScale", 2.5);
    editor = openAndLoad(set.recording("again.mp4", 3));
    ASSERT_TRUE(editor);
    ASSERT_FALSE(editor->view().document().edit().zoom.empty());
    EXPECT_EQ(editor->view().document().edit().zoom.segments().front().scale, 2.5);
}

TEST_F(TrimEditorOpen, AShortVideoOpensWithTheTooShortNotice)
{
    TrimEditor* editor = openAndLoad(set.recording("short.mp4", 0.8, false));
    ASSERT_TRUE(editor);
    EXPECT_NEAR(editor->view().document().edit().range.duration, 0.8, 0.1);
    // Asserted, not expected, so that toasts[0] is never read from an empty list.
    ASSERT_EQ(toasts.size(), 1U);
    EXPECT_EQ(toasts[0].title, QStringLiteral("This video is too short to edit"));
    EXPECT_FALSE(toasts[0].detail);
}

TEST_F(TrimEditorOpen, WithoutSoundThePreviewPlaysSilent)
{
    soundWorks = false;
    TrimEditor* editor = openAndLoad(set.recording("rec.mp4", 2));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->view().recording().silent);
    ASSERT_EQ(toasts.size(), 1U);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Playing without sound"));
}

TEST_F(TrimEditorOpen, AnUnreadableCleanCopyLogsAndEditsTheRecording)
{
    const QString movie = set.recording("rec.mp4", 2);
    // Replaces the good copy that recording() wrote, while the pointer track stays intact: the
    // load finds a track whose clean copy cannot be read.
    writeSideText(set.side.cleanFolder / "rec.mov", "damaged");
    // The webcam movie is readable, so its absence below can only follow from the damaged clean
    // copy.
    set.addCamera("rec.mp4", true);
    TrimEditor* editor = openAndLoad(movie);
    ASSERT_TRUE(editor);
    EXPECT_EQ(errors, std::vector<std::string>{"trim: clean copy unreadable, using the recorded "
                                               "pointer"});
    EXPECT_FALSE(editor->view().recording().pointerClean.has_value());
    // The recorded picture already shows the pointer. Keeping the track would draw a second one on
    // top.
    EXPECT_FALSE(editor->view().recording().pointerTrack.has_value());
    // The recording's own picture already holds the bubble: no second webcam.
    EXPECT_FALSE(editor->view().recording().camFile.has_value());
    EXPECT_EQ(editor->view().player()->composition().tracks().front().path, movie);
    EXPECT_NEAR(editor->view().document().edit().range.duration, 2, 0.1);
}

TEST_F(TrimEditorOpen, TheWebcamMovieJoinsOrFallsBackLikeTheCleanCopy)
{
    const QString good = set.recording("cam.mp4", 2);
    set.addCamera("cam.mp4", true);
    TrimEditor* editor = openAndLoad(good);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->view().recording().camFile.has_value());
    EXPECT_TRUE(editor->view().tools()->leftOut.empty());
    // The second half needs this too: it expects exactly one error in the same list, which is not
    // cleared in between.
    EXPECT_TRUE(errors.empty());

    // Here the clean copy is good and only the webcam movie is damaged, yet both are dropped: the
    // editor falls back to the recording, and the camera tool is left out.
    const QString bad = set.recording("badcam.mp4", 2);
    set.addCamera("badcam.mp4", false);
    editor = openAndLoad(bad);
    ASSERT_TRUE(editor);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], "trim: webcam movie unreadable, using the recorded pointer and camera");
    EXPECT_FALSE(editor->view().recording().camFile.has_value());
    EXPECT_FALSE(editor->view().recording().pointerClean.has_value());
    EXPECT_EQ(editor->view().tools()->leftOut,
              std::set<EditorTools::Tool>{EditorTools::Tool::camera});
}

TEST_F(TrimEditorOpen, DamagedFilesGiveADialogAndNoWindow)
{
    const fs::path whole = set.root / "whole.mp4";
    test::writeFixtureMovie(whole, editorMovie(2));
    const auto size = fs::file_size(whole);
    fs::copy_file(whole, set.root / "truncated.mp4");
    // Keeps the first third of the bytes, 30,000 of 90,000 for example, so the file begins like a
    // movie and then breaks off.
    fs::resize_file(set.root / "truncated.mp4", size / 3);
    writeSideText(set.root / "empty.mp4", "");
    writeSideText(set.root / "notes.mov", "just some words, not a movie\n");
    test::FixtureMovie sound;
    sound.sounds.push_back({});
    test::writeFixtureMovie(set.root / "sound.m4a", sound);
    // The same bytes under a video's name: the file must be turned down for its missing picture,
    // not for its extension.
    fs::copy_file(set.root / "sound.m4a", set.root / "sound.mp4");
    // The reader's words (English, FFmpeg's) go to the log; the dialog speaks the user's
    // language.
    const char* unreadable = "The video couldn't be read.";
    struct Case
    {
        const char* name;
        const char* detail;
        const char* log; // a part of the logged reason
    };
    // missing.mp4 is never created. The detail must match in full, while the log text needs only
    // to occur somewhere in the logged line.
    const Case cases[] = {{"truncated.mp4", unreadable, "trim: cannot open a video: The "},
                          {"empty.mp4", unreadable, "trim: cannot open a video: "},
                          {"notes.mov", unreadable, "trim: cannot open a video: "},
                          {"sound.mp4", "This file has no picture to edit.", "no picture"},
                          {"missing.mp4", unreadable, "The file could not be found."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are emptied for each case, since the checks read the first question and
        // expect exactly one error.
        asked.clear();
        errors.clear();
        TrimEditor::show(QString::fromStdString((set.root / c.name).string()), {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }, 10000));
        EXPECT_EQ(asked[0].title, QStringLiteral("This video can't be opened"));
        EXPECT_EQ(asked[0].detail, QString::fromUtf8(c.detail));
        ASSERT_EQ(errors.size(), 1U);
        EXPECT_NE(errors[0].find(c.log), std::string::npos) << errors[0];
        EXPECT_TRUE(TrimEditor::open().empty());
    }
    L10n::setChoice(Language::de);
    asked.clear();
    TrimEditor::show(QString::fromStdString((set.root / "truncated.mp4").string()), {});
    const bool answered = QTest::qWaitFor([&] { return !asked.empty(); }, 10000);
    // The language holds for the whole process, so it is put back before the assertion: a failing
    // ASSERT leaves the test at once and later tests would run in German. That is why the wait's
    // result is kept in a variable.
    L10n::setChoice(std::nullopt);
    ASSERT_TRUE(answered);
    EXPECT_EQ(asked[0].title, QStringLiteral("Dieses Video lässt sich nicht öffnen"));
    EXPECT_EQ(asked[0].detail, QStringLiteral("Das Video konnte nicht gelesen werden."));
}

TEST_F(TrimEditorOpen, RendersTheWindowOffscreen)
{
    TrimEditor* editor = openAndLoad(set.recording("rec.mp4", 3));
    ASSERT_TRUE(editor);
    // Without a shown frame the grab could catch an empty video box. The further 300 ms leave time
    // for the rest to be painted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->view().video()->framesShown() > 0; }, 10000));
    QTest::qWait(300);
    const QImage shot = editor->window()->grab().toImage();
    // The grab is measured in device pixels, so this size holds for a screen scale of 1.
    EXPECT_EQ(shot.size(), QSize(1120, 912));
    const QString out = QDir::current().absoluteFilePath(QStringLiteral("trim-editor.png"));
    EXPECT_TRUE(shot.save(out));
}

} // namespace
} // namespace zevrin

namespace zevrin {
namespace {

using TrimView = TrimEditorFixture;

// Searches all descendants for the shown title, so it depends on the English texts. The first
// match wins; callers assert against the null given when there is none.
PillButton* pillTitled(QWidget* root, const QString& title)
{
    for (PillButton* button : root->findChildren<PillButton*>())
        if (button->title() == title)
            return button;
    return nullptr;
}

// A save that stays at exporting until it is cancelled, so a test can hold the editor in its
// saving state without encoding anything.
class FakeSave : public SaveSession
{
public:
    Status status() const override { return status_; }
    void cancel() override
    {
        if (stopsOnCancel)
            status_ = Status::cancelled;
    }
    // When false, cancel has no effect and the status stays at exporting, as with a save that does
    // not stop when told to.
    bool stopsOnCancel = true;

private:
    Status status_ = Status::exporting;
};

TEST_F(TrimView, ClosingAfterAnEditAsksAndKeepEditingStaysOpen)
{
    TrimEditor* editor = openAndLoad(set.recording("rec.mp4", 3));
    ASSERT_TRUE(editor);
    ASSERT_FALSE(editor->view().document().edit().zoom.empty());
    PillButton* removeAll = pillTitled(&editor->view(), QStringLiteral("Remove all"));
    ASSERT_TRUE(removeAll);
    removeAll->action();
    EXPECT_TRUE(editor->view().document().edit().zoom.empty());
    // Removing all zooms also changes the stored choice, so the next recording opened starts
    // without automatic zooms.
    EXPECT_EQ(TrimEditor::environment().settings->boolean("recAutoZoom"), false);
    EXPECT_EQ(editor->view().inspectorTitleText(), QStringLiteral("Zoom level"));
    // No means keep editing. With the fixture's default of yes the window would close and the
    // count below would be 0.
    answerYes = false;
    editor->requestClose();
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].title, QStringLiteral("Discard your edits?"));
    EXPECT_EQ(TrimEditor::open().size(), 1U);
}

TEST_F(TrimView, QuittingWhileSavingCancelsAndDeletesThePartialFiles)
{
    TrimEditor* editor = openAndLoad(set.recording("rec.mp4", 2));
    ASSERT_TRUE(editor);
    const QString partial = QString::fromStdString((set.root / ".saving-x.mp4").string());
    const QString gif = QString::fromStdString((set.root / ".saving-y.mov").string());
    writeSideText(partial.toStdString(), "partial");
    writeSideText(gif.toStdString(), "partial");
    auto save = std::make_shared<FakeSave>();
    editor->view().setSaveSession(save, partial, gif);
    EXPECT_TRUE(editor->view().saving());
    // Checked right after the call: quitting cannot wait for the event loop, so the save must be
    // cancelled and both files gone on return.
    editor->view().cancelSaveForQuit();
    EXPECT_FALSE(editor->view().saving());
    EXPECT_EQ(save->status(), SaveSession::Status::cancelled);
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_FALSE(QFile::exists(gif));
}

TEST_F(TrimView, ClosingWhileSavingAsksToStopSaving)
{
    TrimEditor* editor = openAndLoad(set.recording("rec.mp4", 2));
    ASSERT_TRUE(editor);
    auto save = std::make_shared<FakeSave>();
    editor->view().setSaveSession(save, std::nullopt);
    // The question is answered yes, which has to do two things: cancel the save and close the
    // window.
    editor->requestClose();
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].title, QStringLiteral("Stop saving?"));
    EXPECT_EQ(save->status(), SaveSession::Status::cancelled);
    EXPECT_TRUE(TrimEditor::open().empty());
}

TEST_F(TrimView, ALoadEndingAfterTheWindowClosedInstallsNothing)
{
    soundWorks = false;
    TrimEditor::show(set.recording("rec.mp4", 2), {});
    // The window is listed before its movie has been applied, so closing it now leaves the load
    // under way. The wait below gives that load time to end.
    ASSERT_TRUE(QTest::qWaitFor([] { return !TrimEditor::open().empty(); }, 10000));
    TrimEditor::open().front()->view().onClose();
    EXPECT_TRUE(TrimEditor::open().empty());
    QTest::qWait(1500);
    // The silent-sound notice would come from the applied load.
    EXPECT_TRUE(toasts.empty());
}

TEST_F(TrimView, FullScreenKeepsThePictureAndRestoresTheRest)
{
    TrimEditor* editor = openAndLoad(set.recording("rec.mp4", 2));
    ASSERT_TRUE(editor);
    // Qualified because plain TrimView names the fixture alias in this namespace, not the editor's
    // view class.
    zevrin::TrimView& view = editor->view();
    PillButton* save = pillTitled(&view, QStringLiteral("Save video"));
    ASSERT_TRUE(save && save->isVisible());
    const QRect before = editor->window()->geometry();
    view.placement().toggleFullScreen();
    // The window fills its screen and gets its old frame back afterwards.
    EXPECT_EQ(editor->window()->geometry(), editor->window()->screen()->geometry());
    EXPECT_TRUE(view.fullScreen());
    EXPECT_FALSE(save->isVisible());
    EXPECT_TRUE(view.video()->isVisible());
    EXPECT_EQ(view.video()->geometry().topLeft(), QPoint(24, 24));
    view.placement().toggleFullScreen();
    EXPECT_TRUE(save->isVisible());
    EXPECT_EQ(view.video()->geometry().topLeft(), QPoint(28, 98));
    EXPECT_EQ(editor->window()->geometry(), before);
}

} // namespace
} // namespace zevrin

namespace zevrin {
namespace {

using TrimViewPreview = TrimEditorFixture;

// Without anything that changes the picture the frames show as decoded; a separate pointer
// track is drawn into every frame, edit or not.
TEST_F(TrimViewPreview, ThePlayerComposesOnlyWhenTheEditChangesThePicture)
{
    // Each pass has a movie name of its own, so neither finds the side files of the other. Closing
    // the editor at the end keeps one window open at a time.
    for (const bool pointer : {false, true}) {
        SCOPED_TRACE(pointer);
        TrimEditor* editor =
            openAndLoad(set.recording(pointer ? "with-pointer.mp4" : "plain.mp4", 2, pointer));
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->view().recording().pointerTrack.has_value(), pointer);
        EXPECT_EQ(editor->view().preview().composites(), pointer);
        editor->view().onClose();
    }
}

} // namespace
} // namespace zevrin
