// Saving from a real editor over a generated recording, with export jobs that stand in for the
// renderer.

#include "Core/Recording/PointerTrack.h"
#include "Editor/ProgressRow.h"
#include "Editor/RecordingSideFiles.h"
#include "Editor/TrimEditor.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Settings/UserDefaults.h"

#include "EditorTestSupport.h"
#include "FixtureWriter.h"
#include "StandInExport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace zevrin {
namespace {

namespace fs = std::filesystem;

using test::Ending;
using test::fileText;
using test::plainMovie;
using test::putFile;
using test::StandInJob;

class SaveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path(dir_.path().toStdString());
        surroundings_ = std::make_unique<test::EditorSurroundings>(root);
        EditorEnvironment& env = surroundings_->env();
        env.toast = [this](const QString& title, const std::optional<QString>& detail,
                           const QString&, double) {
            toasts.push_back(title + " | " + detail.value_or(QString()));
        };
        env.ask = [](const BrandDialog::Question&, std::function<void(bool)> answer) {
            answer(true);
        };
        env.logError = [this](const std::string& line) { errors.push_back(line); };
        env.exporter = [this](const ExportRequest& request) -> std::shared_ptr<ExportJob> {
            std::unique_lock<std::mutex> lock(mutex_);
            ++exporterCalls_;
            if (!ending)
                return nullptr;
            auto job = std::make_shared<StandInJob>(request, *ending, takeAway, movieSeconds);
            jobs.push_back(job);
            return job;
        };
        env.writeEvents = [this](const RecEvents& events, const fs::path& video) {
            written.emplace_back(events, video);
        };
    }

    void TearDown() override
    {
        test::closeOpenEditors();
        surroundings_.reset();
    }

    // A 2 s recording (or as long as asked), with an event log of clicks when asked.
    QString recording(const std::string& name, double seconds = 2, bool clicks = false)
    {
        test::writeFixtureMovie(root / name, plainMovie(seconds, seconds > 10 ? 2 : 30));
        if (clicks) {
            const RecEvents log(name, {320, 240}, {{"L", 0.5, 100, 80}, {"L", 1.2, 200, 90}});
            putFile(root / "events" / RecEvents::logName(name), *log.encoded());
        }
        return QString::fromStdString((root / name).string());
    }

    zevrin::TrimView* open(const QString& path)
    {
        zevrin::TrimView* view =
            test::openLoadedEditor(path, [this](const QString& file) { saved.push_back(file); });
        if (view)
            view->beepHook = [this] { ++beeps; };
        return view;
    }

    // The edit with only the end of the kept range moved in.
    static EditState trimmed(const zevrin::TrimView& view)
    {
        EditState edit = view.document().edit();
        edit.range.setEnd(edit.range.duration - 0.5);
        return edit;
    }

    bool savedOrNoticed()
    {
        return QTest::qWaitFor([&] { return !saved.empty() || !toasts.empty(); }, 20000);
    }

    // Files in the recording's folder whose name starts with ".saving-".
    int hiddenLeft() const
    {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(root))
            n += entry.path().filename().string().rfind(".saving-", 0) == 0;
        return n;
    }

    int exporterCalls() const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return exporterCalls_;
    }

    fs::path root;
    std::optional<Ending> ending = Ending::writes;
    fs::path takeAway;
    double movieSeconds = 1;
    std::vector<std::shared_ptr<StandInJob>> jobs;
    std::vector<QString> saved;
    std::vector<QString> toasts;
    std::vector<std::string> errors;
    std::vector<std::pair<RecEvents, fs::path>> written;
    int beeps = 0;

private:
    QTemporaryDir dir_;
    std::unique_ptr<test::EditorSurroundings> surroundings_;
    mutable std::mutex mutex_;
    int exporterCalls_ = 0;
};

using TrimViewSave = SaveFixture;

TEST_F(TrimViewSave, NamesTheCopyFreelyBesideTheRecording)
{
    struct Case
    {
        const char* source;
        std::vector<std::string> present; // relative to the folder
        bool crop;
        const char* expected;
    };
    const Case cases[] = {
        {"A.mp4", {}, false, "A_trimmed.mp4"},
        // The suffix on the name is replaced, then the plain name is taken by the source.
        {"B_trimmed.mp4", {}, false, "B_trimmed 2.mp4"},
        // A movie of the same base name or a leftover side file takes the name too.
        {"C.mp4", {"C_trimmed.mov", "events/C_trimmed 2.json"}, false, "C_trimmed 3.mp4"},
        // Base names compare as the file system does, extensions in any case: "F_trimmed.MP4"
        // is a recording called "F_trimmed", as the library sees it.
        {"D.MP4", {"d_trimmed.MP4"}, false, "D_trimmed.MP4"},
        {"F.mp4", {"F_trimmed.MP4", "F_trimmed 2.Gif"}, false, "F_trimmed 3.mp4"},
        {"E.mp4", {}, true, "E_edited.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        for (const std::string& name : c.present)
            putFile(root / name, "taken");
        zevrin::TrimView* view = open(recording(c.source));
        ASSERT_TRUE(view);
        EditState edit = trimmed(*view);
        if (c.crop)
            edit.crop = CropRect{0.1, 0.1, 0.5, 0.5, CropRect::Shape::free};
        view->apply(edit);
        saved.clear();
        view->save();
        EXPECT_TRUE(view->progressRow()->isVisibleTo(view));
        ASSERT_TRUE(savedOrNoticed());
        ASSERT_EQ(saved.size(), 1U) << (toasts.empty() ? "" : toasts[0].toStdString());
        const fs::path out = root / c.expected;
        EXPECT_EQ(saved[0].toStdString(), out.string());
        EXPECT_EQ(fileText(out), "movie");
        for (const std::string& name : c.present)
            EXPECT_EQ(fileText(root / name), "taken");
        EXPECT_EQ(hiddenLeft(), 0);
        // The job rendered into a hidden file of the same folder and extension.
        const fs::path temp = jobs.back()->request().to.toStdString();
        EXPECT_EQ(temp.parent_path(), root);
        EXPECT_EQ(temp.extension(), out.extension());
        EXPECT_EQ(temp.filename().string().size(),
                  std::string(".saving-").size() + 36 + out.extension().string().size());
        if (c.crop) {
            EXPECT_EQ(jobs.back()->request().recipe.outSize, QSize(160, 120));
            EXPECT_TRUE(jobs.back()->request().recipe.crop);
        }
        EXPECT_TRUE(TrimEditor::open().empty());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(TrimViewSave, APointerKeptApartIsSavedFromTheCopyWithoutItWithTheRecordingsSound)
{
    const QString path = recording("own.mp4");
    PointerTrack track;
    track.area = {320, 240};
    track.shapes.push_back({});
    for (int i = 0; i < 20; ++i)
        track.add(i / 10.0, 10.0 + i, 20.0 + i, 0);
    putFile(root / "events" / PointerTrack::logName("own.mp4"), *track.encoded());
    const fs::path clean = root / "clean" / RecordingSideFiles::cleanName(root / "own.mp4");
    fs::create_directories(clean.parent_path());
    test::writeFixtureMovie(clean, plainMovie(2));
    zevrin::TrimView* view = open(path);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->recording().pointerClean.has_value());
    view->apply(trimmed(*view));
    view->save();
    ASSERT_TRUE(savedOrNoticed());
    ASSERT_EQ(saved.size(), 1U) << (toasts.empty() ? "" : toasts[0].toStdString());
    // The pointer is drawn at the look's size, so even a trim is an edit.
    EXPECT_EQ(saved[0].toStdString(), (root / "own_edited.mp4").string());
    const ExportRequest& request = jobs.back()->request();
    EXPECT_EQ(request.source.toStdString(), clean.string());
    EXPECT_EQ(request.soundSource, path);
    EXPECT_TRUE(request.recipe.pointer);
}

TEST_F(TrimViewSave, TheNewVideoGetsItsCutEventLogAndCaptionFile)
{
    TrimEditor::environment().settings->setBool("captionsInVideo", false);
    zevrin::TrimView* view = open(recording("talk.mp4", 2, true));
    ASSERT_TRUE(view);
    EditState edit = trimmed(*view);
    edit.zoom = PieceTrack<ZoomSegment>(edit.range.duration, {{0.2, 1.4, 2}});
    edit.captions = PieceTrack<Caption>(edit.range.duration, {{0.2, 1.0, "Hello there"}});
    view->apply(edit);
    view->save();
    ASSERT_TRUE(savedOrNoticed());
    ASSERT_EQ(saved.size(), 1U);
    const fs::path out = root / "talk_edited.mp4";
    EXPECT_EQ(saved[0].toStdString(), out.string());
    // Not burnt in: the captions do not count for the suffix, the zoom does.
    EXPECT_FALSE(jobs[0]->request().recipe.captions);
    ASSERT_EQ(written.size(), 1U);
    EXPECT_EQ(written[0].second, out);
    EXPECT_EQ(written[0].first.video, "talk_edited.mp4");
    EXPECT_EQ(written[0].first.edited, true);
    const std::string srt = fileText(root / "talk_edited.srt");
    EXPECT_NE(srt.find("00:00:00,200 --> 00:00:01,000"), std::string::npos) << srt;
    EXPECT_NE(srt.find("Hello there"), std::string::npos) << srt;
}

TEST_F(TrimViewSave, FailuresTellTheUserAndLeaveNoPartialFile)
{
    struct Case
    {
        std::optional<Ending> ending;
        const char* toast;
        const char* log;
    };
    const Case cases[] = {
        {std::nullopt, "Couldn't save the video | Try again.", "trim failed: no exporter"},
        {Ending::fails, "Couldn't save the video | No space left on device",
         "trim failed: No space left on device"},
        // Someone took the name while the job ran: the move never replaces it.
        {Ending::nameTaken, "Couldn't save the video | File exists", "trim failed: File exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        ending = c.ending;
        toasts.clear();
        errors.clear();
        const std::string name = "f" + std::to_string(&c - cases) + ".mp4";
        takeAway = root / ("f" + std::to_string(&c - cases) + "_trimmed.mp4");
        zevrin::TrimView* view = open(recording(name));
        ASSERT_TRUE(view);
        const std::string source = fileText(root / name);
        view->apply(trimmed(*view));
        view->save();
        ASSERT_TRUE(savedOrNoticed());
        EXPECT_TRUE(saved.empty());
        ASSERT_EQ(toasts.size(), 1U);
        EXPECT_EQ(toasts[0].toStdString(), c.toast);
        EXPECT_EQ(errors, std::vector<std::string>{c.log});
        EXPECT_EQ(hiddenLeft(), 0);
        EXPECT_EQ(fileText(root / name), source);
        if (c.ending == Ending::nameTaken) {
            EXPECT_EQ(fileText(takeAway), "someone else's");
        }
        // Unlocked: the row is hidden and another save may start.
        EXPECT_FALSE(view->progressRow()->isVisibleTo(view));
        EXPECT_FALSE(view->saving());
        view->onClose();
    }
}

TEST_F(TrimViewSave, CancelAndQuitStopTheJobAndDeleteTheTemporaryMovie)
{
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "cancel");
        ending = quit ? Ending::ignoresCancel : Ending::waitsForCancel;
        jobs.clear();
        zevrin::TrimView* view = open(recording(quit ? "q.mp4" : "c.mp4"));
        ASSERT_TRUE(view);
        view->apply(trimmed(*view));
        view->save();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !jobs.empty() && jobs[0]->started(); }, 20000));
        EXPECT_EQ(hiddenLeft(), 1);
        // The timer shows the job's progress.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->progressRow()->value > 0.29; }, 5000));
        if (quit)
            view->cancelSaveForQuit();
        else
            view->saveController().cancel();
        EXPECT_EQ(hiddenLeft(), 0);
        EXPECT_FALSE(view->saving());
        EXPECT_FALSE(view->progressRow()->isVisibleTo(view));
        // The cancelled job's end, when it sends one, comes through the main thread.
        test::settleSaves(view->saveController());
        EXPECT_TRUE(toasts.empty());
        EXPECT_TRUE(saved.empty());
        view->onClose();
    }
}

TEST_F(TrimViewSave, ACancelledPreparationDropsItsLateJobUnstarted)
{
    zevrin::TrimView* view = open(recording("late.mp4"));
    ASSERT_TRUE(view);
    view->apply(trimmed(*view));
    // The first preparation's job arrives only after the save was cancelled and started again.
    view->save();
    view->saveController().cancel();
    EXPECT_FALSE(view->saving());
    view->save();
    ASSERT_TRUE(savedOrNoticed());
    ASSERT_EQ(saved.size(), 1U);
    ASSERT_EQ(exporterCalls(), 2);
    // Both jobs were made; only the second ran. The saved editor closes itself, so the test
    // waits for what outlasts it: the editor has let go of both jobs once the first one came back
    // through the main thread (or was dropped with the editor) and the second one ended.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return jobs.size() == 2 && jobs[0].use_count() == 1 && jobs[1].use_count() == 1; },
        20000));
    ASSERT_EQ(jobs.size(), 2U);
    EXPECT_EQ(int(jobs[0]->started()) + int(jobs[1]->started()), 1);
    EXPECT_EQ(fileText(root / "late_trimmed.mp4"), "movie");
    EXPECT_EQ(hiddenLeft(), 0);
}

TEST_F(TrimViewSave, AGifGoesThroughTheGifWriterAndGetsNoSideFiles)
{
    ending = Ending::writesMovie;
    zevrin::TrimView* view = open(recording("clip.mp4", 2, true));
    ASSERT_TRUE(view);
    ExportOptions options;
    options.gif = true;
    view->setExportOptions(options);
    EditState edit = view->document().edit();
    edit.captions = PieceTrack<Caption>(edit.range.duration, {{0.2, 1.0, "Hi"}});
    view->apply(edit);
    view->save();
    ASSERT_TRUE(savedOrNoticed());
    ASSERT_EQ(saved.size(), 1U) << (toasts.empty() ? "" : toasts[0].toStdString());
    const fs::path out = root / "clip_edited.gif";
    EXPECT_EQ(saved[0].toStdString(), out.string());
    EXPECT_EQ(fileText(out).substr(0, 6), "GIF89a");
    // The movie was rendered in the system's temporary folder and is gone.
    const fs::path movie = jobs[0]->request().to.toStdString();
    EXPECT_NE(movie.parent_path(), root);
    EXPECT_EQ(movie.filename().string().rfind("zevrin-gif-", 0), 0U);
    EXPECT_FALSE(fs::exists(movie));
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(fs::exists(root / "clip_edited.srt"));
    EXPECT_EQ(hiddenLeft(), 0);
}

TEST_F(TrimViewSave, CancellingWhileTheGifIsMadeLeavesNeitherMovieNorGif)
{
    ending = Ending::writesMovie;
    movieSeconds = 20;
    zevrin::TrimView* view = open(recording("loop.mp4"));
    ASSERT_TRUE(view);
    ExportOptions options;
    options.gif = true;
    view->setExportOptions(options);
    view->save();
    // The second half of the row belongs to the GIF writer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->progressRow()->value > 0.5; }, 20000));
    const fs::path movie = jobs[0]->request().to.toStdString();
    view->saveController().cancel();
    EXPECT_FALSE(view->saving());
    EXPECT_FALSE(view->progressRow()->isVisibleTo(view));
    // The writer stops at its next frame and deletes the movie on its way out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(movie); }, 10000));
    test::settleSaves(view->saveController());
    for (const auto& entry : fs::directory_iterator(movie.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(movie.stem().string()), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "loop_edited.gif"));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(TrimViewSave, NothingToSaveBeepsSaysWhyAndStartsNothing)
{
    zevrin::TrimView* view = open(recording("same.mp4"));
    ASSERT_TRUE(view);
    view->save();
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(toasts.size(), 1U);
    EXPECT_EQ(toasts[0].toStdString(), "Nothing to save yet | Edit the video first, or save it "
                                       "as a GIF or at a smaller size.");
    EXPECT_FALSE(view->saving());
    EXPECT_FALSE(view->progressRow()->isVisibleTo(view));
    // Jobs are only made on a save's own thread; none runs or ran.
    test::settleSaves(view->saveController());
    EXPECT_EQ(exporterCalls(), 0);
}

// A GIF may run 60.05 s. A recording over that, edited or not, gets the toast and starts
// nothing; the untouched one beeps as well, as every refused save does.
TEST_F(TrimViewSave, AGifOverAMinuteIsRefusedWithAToast)
{
    ending = Ending::writesMovie;
    zevrin::TrimView* view = open(recording("long.mp4", 62));
    ASSERT_TRUE(view);
    ExportOptions options;
    options.gif = true;
    view->setExportOptions(options);
    view->save();
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(toasts.size(), 1U);
    EXPECT_EQ(toasts[0].toStdString(),
              "GIF is for clips up to a minute | Cut it shorter, or save it as a video.");
    EXPECT_EQ(exporterCalls(), 0);

    struct Case
    {
        double end;
        bool refused;
    };
    for (const Case c : {Case{60.06, true}, Case{61.5, true}, Case{60.05, false}}) {
        SCOPED_TRACE(c.end);
        toasts.clear();
        EditState edit = view->document().edit();
        edit.range.setEnd(c.end);
        view->apply(edit);
        ASSERT_TRUE(view->canSave());
        const int calls = exporterCalls();
        view->save();
        if (c.refused) {
            ASSERT_EQ(toasts.size(), 1U);
            EXPECT_EQ(toasts[0].toStdString(),
                      "GIF is for clips up to a minute | Cut it shorter, or save it as a video.");
            EXPECT_FALSE(view->saving());
            EXPECT_EQ(exporterCalls(), calls);
        } else {
            EXPECT_TRUE(toasts.empty());
            EXPECT_TRUE(QTest::qWaitFor([&] { return exporterCalls() == calls + 1; }, 20000));
            ASSERT_TRUE(savedOrNoticed());
            EXPECT_EQ(saved.size(), 1U) << (toasts.empty() ? "" : toasts[0].toStdString());
        }
    }
    EXPECT_EQ(beeps, 1);
}

} // namespace
} // namespace zevrin
