// Making captions in a real editor over a generated 3-second recording, with a speech engine
// the test controls: the job's toasts, its one undo step, the busy look and the caption menu
// while it runs, stopping it, and the model-download question; and typing a caption's words.

#include "Editor/ProgressRow.h"
#include "Editor/SoftFieldBox.h"
#include "Editor/TrimEditor.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/Speech/Transcriber.h"

#include "EditorTestSupport.h"
#include "EditorWindows.h"
#include "FixtureWriter.h"
#include "ScriptedTranscriber.h"

#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace zevrin {
namespace {

namespace fs = std::filesystem;

using test::ScriptedEngine;

// One call of the environment's toast hook, kept whole so a test can compare each part of it. The
// detail stays optional here, so a toast without a detail can be told from one whose detail is an
// empty text.
struct ToastShown
{
    QString title;
    std::optional<QString> detail;
    QString symbol;
    double seconds;
};

// GoogleTest builds a new fixture object for each test, so the toasts, questions, beeps and engine
// start fresh. The editor environment is shared by the whole process, which is why it is saved in
// SetUp and put back in TearDown.
class TrimViewCaptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root_ = fs::path(dir_.path().toStdString());
        settings_ = std::make_unique<UserDefaults>(
            QString::fromStdString((root_ / "settings.json").string()), clock_);
        check_ = std::make_unique<SoundCheck>(clock_, [] { return true; });
        EditorEnvironment& env = TrimEditor::environment();
        // The copy has to be taken before the first assignment below, because TearDown puts back
        // exactly what is saved here.
        previous_ = env;
        env.sideFiles.eventsFolder = root_ / "events";
        env.sideFiles.cleanFolder = root_ / "clean";
        test::useQuietEditorParts(env, check_.get(), settings_.get());
        // The toast and question hooks capture this fixture, so they must not stay in the
        // environment after the test; TearDown replaces them.
        env.toast = [this](const QString& title, const std::optional<QString>& detail,
                           const QString& symbol, double seconds) {
            toasts.push_back({title, detail, symbol, seconds});
        };
        // The answer is given inside the call, with the value `download` has at that moment. A
        // test therefore sets `download` before it calls makeCaptions.
        env.ask = [this](const BrandDialog::Question& question, std::function<void(bool)> answer) {
            questions.push_back(question);
            answer(download);
        };
        env.logError = [](const std::string&) {};
        // The environment gets the same engine object that the test holds, so fields a test sets
        // after open() still reach the job.
        env.transcriber = engine;
    }

    void TearDown() override
    {
        // Editors close first, while this fixture's hooks, settings and sound check still exist.
        // Putting the environment back first would let them close against somebody else's
        // settings.
        test::closeOpenEditors();
        TrimEditor::environment() = previous_;
    }

    // Writes a flat grey 3-second movie, opens it and returns the loaded view. A failed load
    // throws, because a function returning a reference has nothing to return and cannot use the
    // ASSERT macros; GoogleTest reports the exception as a failure of the test.
    zevrin::TrimView& open()
    {
        const fs::path movie = root_ / "take.mp4";
        test::FixtureMovie fixture;
        test::FixtureVideo video;
        video.seconds = 3;
        // Fills 240 rows of 320 luma samples. Rows are stepped by the stride, not by 320, since a
        // stored row may be longer than the visible one.
        video.paint = [](std::uint8_t* luma, int stride, int) {
            for (int y = 0; y < 240; ++y)
                std::fill_n(luma + y * stride, 320, std::uint8_t(90));
        };
        fixture.video = video;
        test::writeFixtureMovie(movie, fixture);
        TrimEditor* editor = test::openLoadedEditor(QString::fromStdString(movie.string()));
        if (!editor)
            throw std::runtime_error("the editor did not load");
        // Hooked up after loading, so the count covers just what the test itself does.
        editor->view().beepHook = [this] { ++beeps; };
        return editor->view();
    }

    // Waits up to 10 seconds with the event loop running, so queued results of the job can arrive.
    // A timeout is recorded as a fatal failure, but ASSERT returns from this helper alone and the
    // calling test goes on.
    static void waitUntilIdle(zevrin::TrimView& view)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.captionController().running(); }, 10000));
    }

    // Opens the caption menu anew on each call, so the list shows the state of that moment.
    // Separators are kept as "-" to make the list positions match those of the menu's actions.
    static QStringList titles(zevrin::TrimView& view)
    {
        view.menus().showCaptionMenu(nullptr, false);
        QStringList list;
        for (const QAction* a : view.menus().shown()->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        view.menus().shown()->close();
        return list;
    }

    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::vector<ToastShown> toasts;
    std::vector<BrandDialog::Question> questions;
    // What the question hook answers. The default declines the download.
    bool download = false;
    int beeps = 0;

private:
    // Members are destroyed in reverse order, so the folder declared first is removed last, after
    // the settings object whose file lies in it.
    QTemporaryDir dir_;
    fs::path root_;
    // Declared before the settings and the sound check that are built on it, so it is destroyed
    // after them.
    ManualClock clock_;
    std::unique_ptr<UserDefaults> settings_;
    std::unique_ptr<SoundCheck> check_;
    EditorEnvironment previous_;
};

TEST_F(TrimViewCaptions, MakingCaptionsAgainReplacesThemInOneUndoStep)
{
    zevrin::TrimView& view = open();
    EXPECT_EQ(view.captionController().languages().size(), 1u);
    // One caption by hand gives the job something to replace. The state and step count are taken
    // after it, so that undo has to bring this caption back and the count covers the job alone.
    view.addCaption(0.5);
    const EditState before = view.document().edit();
    ASSERT_EQ(before.captions.size(), 1u);
    const std::size_t steps = view.document().undoStack().size();
    // Three words with long pauses between them: three captions.
    engine->answer = {{"One", 0.1, 0.4}, {"two", 1.2, 1.5}, {"three.", 2.3, 2.6}};
    // Holds the job partway until `release` is set, which gives the test time to look at the
    // editor while it runs.
    engine->hold = true;

    TrimEditor::environment().settings->setString("captionLanguage", "en_US");
    EXPECT_EQ(titles(view)[0], "Make captions again in English (United States) (replaces these)");
    view.makeCaptions("en_US");
    // The row's value is a fraction and its text a percentage: 0.25 reads as 25 %. The exact
    // comparison works because 0.25 has an exact binary form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.progressRow()->value == 0.25; }, 10000));
    // While it listens: the row shows the job, the menu offers to stop, saving refuses.
    EXPECT_TRUE(view.progressRow()->isVisibleTo(&view));
    EXPECT_EQ(view.progressRow()->text(), "Listening to your recording… 25 %");
    EXPECT_EQ(titles(view)[0], "Stop making captions");
    view.save();
    EXPECT_EQ(beeps, 1);
    view.makeCaptions("en_US"); // a second job is ignored
    engine->release = true;
    waitUntilIdle(view);

    EXPECT_EQ(engine->heardId, "en_US");
    // One toast after two calls of makeCaptions shows that the second call started no job of its
    // own.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "3 captions made");
    EXPECT_EQ(toasts[0].detail, "Click one to fix its words.");
    EXPECT_EQ(toasts[0].symbol, "captions.bubble");
    EXPECT_EQ(toasts[0].seconds, 4);
    ASSERT_EQ(view.document().edit().captions.size(), 3u);
    EXPECT_EQ(view.document().edit().captions.segments()[2].text, "three.");
    EXPECT_FALSE(view.document().selection().caption);
    // isVisibleTo asks whether the row would show if the view did, so the check does not depend on
    // the window being on screen.
    EXPECT_FALSE(view.progressRow()->isVisibleTo(&view));
    // Removing the old caption and adding the three new ones counts as a single step.
    EXPECT_EQ(view.document().undoStack().size(), steps + 1);
    EXPECT_EQ(TrimEditor::environment().settings->string("captionLanguage"), "en_US");
    const EditState made = view.document().edit();
    // The argument picks the direction: false undoes and true redoes. Whole states are compared,
    // so nothing besides the captions may have changed either.
    view.undoMove(false);
    EXPECT_EQ(view.document().edit(), before);
    view.undoMove(true);
    EXPECT_EQ(view.document().edit(), made);
}

TEST_F(TrimViewCaptions, StoppingEndsTheJobSilently)
{
    zevrin::TrimView& view = open();
    engine->answer = {{"lost", 0.1, 0.4}};
    // `release` is never set in this test, so the job has to end through the menu's stop entry.
    engine->hold = true;
    const std::size_t steps = view.document().undoStack().size();
    view.makeCaptions("en_US");
    // Waiting for progress makes sure that the job has begun before it is stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.progressRow()->value > 0; }, 10000));
    view.menus().showCaptionMenu(nullptr, true);
    // While a job runs, the first entry of the caption menu is the one that stops it.
    view.menus().shown()->actions()[0]->trigger();
    waitUntilIdle(view);
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(view.document().edit().captions.empty());
    EXPECT_EQ(view.document().undoStack().size(), steps);
    EXPECT_FALSE(view.progressRow()->isVisibleTo(&view));
    EXPECT_TRUE(titles(view)[0].startsWith("Make captions in "));
}

TEST_F(TrimViewCaptions, AFailureSaysWhyAndChangesNothing)
{
    zevrin::TrimView& view = open();
    struct Case
    {
        // The error the engine is told to fail with; null for the case where the download fails
        // instead.
        std::exception_ptr failure;
        bool downloadFails;
        QString detail;
    };
    // Failures of the transcriber are turned into sentences, with the language's name filled in
    // where it matters, while a read error shows its own message. The last case has no exception
    // and fails while fetching the model.
    const std::vector<Case> cases{
        {std::make_exception_ptr(Transcriber::Error(Transcriber::Failure::noSound)), false,
         "This video has no sound to make captions from."},
        {std::make_exception_ptr(Transcriber::Error(Transcriber::Failure::noWords)), false,
         "No speech was found in this video."},
        {std::make_exception_ptr(
             Transcriber::Error(Transcriber::Failure::language, "German (Germany)")),
         false, "Captions in German (Germany) are not available on this computer."},
        {std::make_exception_ptr(MediaReadError("The file is damaged.")), false,
         "The file is damaged."},
        {nullptr, true, "The model could not be fetched."},
    };
    const std::size_t steps = view.document().undoStack().size();
    // Words are ready in every case, so a failure that was overlooked would show up as a caption.
    engine->answer = {{"never", 0.1, 0.4}};
    for (const Case& c : cases) {
        toasts.clear();
        engine->failure = c.failure;
        engine->needs = c.downloadFails;
        engine->downloadFails = c.downloadFails;
        // The question must be accepted, or the last case would end at "Not now" and never reach
        // the download.
        download = true;
        view.makeCaptions("en_US");
        waitUntilIdle(view);
        ASSERT_EQ(toasts.size(), 1u) << c.detail.toStdString();
        EXPECT_EQ(toasts[0].title, "Couldn't make captions");
        EXPECT_EQ(toasts[0].detail, c.detail);
        EXPECT_EQ(toasts[0].symbol, "exclamationmark.triangle");
        EXPECT_EQ(toasts[0].seconds, 6);
        EXPECT_TRUE(view.document().edit().captions.empty());
        EXPECT_EQ(view.document().undoStack().size(), steps);
    }
}

TEST_F(TrimViewCaptions, AModelDownloadIsAskedForFirst)
{
    zevrin::TrimView& view = open();
    engine->needs = true;
    engine->answer = {{"Hello", 0.1, 0.4}, {"again.", 0.5, 0.9}};
    // "Not now": nothing changes and nothing is said, but the language is remembered.
    download = false;
    view.makeCaptions("en_US");
    waitUntilIdle(view);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].heading, "Download the speech model?");
    EXPECT_TRUE(questions[0].text.startsWith("To make captions in English (United States), "));
    EXPECT_EQ(questions[0].yes, "Download");
    EXPECT_EQ(questions[0].no, "Not now");
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(view.document().edit().captions.empty());
    // An empty id proves that nothing was fetched before the answer was known.
    EXPECT_TRUE(engine->downloadedId.isEmpty());
    EXPECT_EQ(TrimEditor::environment().settings->string("captionLanguage"), "en_US");
    EXPECT_FALSE(view.progressRow()->isVisibleTo(&view));

    download = true;
    // The engine still needs its model, so the same question comes again and is accepted this
    // time.
    view.makeCaptions("en_US");
    waitUntilIdle(view);
    EXPECT_EQ(engine->downloadedId, "en_US");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "1 captions made");
    // The pause between the words is 0.1 s (0.4 to 0.5), so they share one caption. In the first
    // test the pauses are 0.8 s (0.4 to 1.2 and 1.5 to 2.3), and each word gets its own.
    EXPECT_EQ(view.document().edit().captions.size(), 1u);
}

TEST_F(TrimViewCaptions, TypedWordsReachTheSelectedCaptionInOneUndoStep)
{
    zevrin::TrimView& view = open();
    auto* field = view.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    auto* box = qobject_cast<SoftFieldBox*>(field->parentWidget());
    ASSERT_NE(box, nullptr);
    // The new caption is selected at once, which is why the typing below reaches it without a
    // further click.
    view.addCaption(0.5);
    ASSERT_EQ(view.document().edit().captions.size(), 1u);
    const Caption before = view.document().edit().captions[0];
    const std::size_t steps = view.document().undoStack().size();

    // Each keystroke reaches the caption; the times stay.
    QTest::keyClicks(field, "Hel");
    EXPECT_EQ(view.document().edit().captions[0].text, "Hel");
    EXPECT_TRUE(box->focused());
    QTest::keyClicks(field, "lo");
    // Return ends the edit and takes the focus off the field; the text typed so far stays.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(view.document().edit().captions[0].text, "Hello");
    EXPECT_EQ(view.document().edit().captions[0].start, before.start);
    EXPECT_EQ(view.document().edit().captions[0].end, before.end);
    EXPECT_FALSE(box->focused());

    // The whole edit of the field is one step.
    ASSERT_EQ(view.document().undoStack().size(), steps + 1);
    // One undo goes back to the text from before the first letter, not merely from "Hello" to
    // "Hell".
    view.undoMove(false);
    EXPECT_EQ(view.document().edit().captions[0].text, before.text);

    // Without a selected caption the field's text goes nowhere and leaves no step.
    view.document().selectCaption(std::nullopt);
    const EditState unselected = view.document().edit();
    QTest::keyClicks(field, "x");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(view.document().edit() == unselected);
    // The undo above took the count from steps + 1 back to steps, and typing without a selection
    // must leave it there.
    EXPECT_EQ(view.document().undoStack().size(), steps);
}

} // namespace
} // namespace zevrin
