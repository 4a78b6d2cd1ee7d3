// The recorder controller over the real recording engine, on generated pictures and tones: what
// is left on the disk when the movie can no longer be written, or when a run ended without its
// stop. A full disk is stood in for by the file-size limit: past it every write fails, as it does
// on a full disk, without a small file system to mount.

#include "MediaProbe.h"
#include "RecordingEngineFakes.h"
#include "app/RecorderControllerFakes.h"

#include "Recorder/RecordingEngineLive.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace zevrin {
namespace {

namespace fs = std::filesystem;
using test::FakeRecordingSources;
using State = RecorderController::State;

std::vector<std::string> namesInFolder(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

fs::path encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Every file this process writes stops growing `bytes` past where it is now; restored on
// leaving. Writes past the limit fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(std::uintmax_t bytes)
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &before_), 0);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = before_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit before_
    {
    };
    void (*previous_)(int) = nullptr;
};

void makeOld(const fs::path& path, std::chrono::system_clock::time_point when)
{
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch());
    const timespec t{static_cast<time_t>(secs.count()), 0};
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class RecorderControllerEngine : public test::RecorderFixture
{
protected:
    FakeRecordingSources sources;

    static RecordingTarget area()
    {
        return RecordingTarget::area(QGuiApplication::primaryScreen(), Rect(0, 0, 320, 240));
    }

    // Frames (offered until the movie took each one) and both sounds, `seconds` long from the
    // sources' clock on, the clock moving with them.
    void feed(double seconds)
    {
        const int frames = int(std::lround(seconds * 30));
        for (int k = 0; k < frames; ++k) {
            sources.clock.advance(1.0 / 30);
            const double at = sources.now();
            sources.pushSound(at, 1.0 / 30);
            const auto before = written();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    sources.pushFrame(at);
                    return written() > before;
                },
                20000));
        }
    }

    std::int64_t written()
    {
        auto* engine = dynamic_cast<RecordingEngineLive*>(live);
        return engine ? engine->stats().written.videoWritten : 0;
    }

    // The controller lets an engine go on a later turn of the event loop, and a test may end
    // before that turn: it comes here, while the sources the engine reads still stand.
    void TearDown() override
    {
        controller.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        test::RecorderFixture::TearDown();
    }

    RecordingEngine* live = nullptr;
};

TEST_F(RecorderControllerEngine, AWriterFailureStopsAtOnceAndKeepsWhatWasWritten)
{
    realEngine = [this] {
        auto engine = std::make_unique<RecordingEngineLive>(sources.bundle(), sources.clock);
        live = engine.get();
        return engine;
    };
    make();
    pointer->runs = false;
    controller->toggle();
    setup->events.start(area(), RecorderChoice{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return views->countdownRuns == 1; }, 20000));
    sources.pushFrame(sources.now());
    views->countdownEnds();
    ASSERT_EQ(controller->state(), State::recording);
    // `go` reads the clock on the engine's queue: the first frame is in before time moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written() == 1; }, 20000));
    const fs::path folder = encoded(recordingsFolder());
    const auto names = namesInFolder(folder);
    ASSERT_EQ(names.size(), 1u);
    const fs::path temp = folder / names[0];

    // Seconds of recording until a fragment is on the disk: the file grows past its header.
    std::error_code ec;
    const std::uintmax_t header = fs::file_size(temp, ec);
    for (int s = 0; s < 8 && fs::file_size(temp, ec) <= header + 1000; ++s) {
        feed(1);
        if (QTest::qWaitFor([&] { return fs::file_size(temp, ec) > header + 1000; }, 1000))
            break;
    }
    ASSERT_GT(fs::file_size(temp, ec), header + 1000) << "no fragment was written";

    {
        FileSizeLimit full(fs::file_size(temp) + 1000);
        // Time goes on as for the real capture, which grabs a frame only when the movie would
        // take it: once the writer failed no frame comes, and the failure must still be told.
        const bool stopped = QTest::qWaitFor(
            [&] {
                sources.clock.advance(1.0 / 30);
                sources.pushSound(sources.now(), 1.0 / 30);
                if (sources.wanted())
                    sources.pushFrame(sources.now());
                return controller->state() != State::recording;
            },
            30000);
        ASSERT_TRUE(stopped) << "the failed writer was never noticed";
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state() == State::idle; }, 60000));
    }

    const auto left = namesInFolder(folder);
    ASSERT_EQ(left.size(), 1u) << left.size();
    EXPECT_EQ(left[0].rfind("Zevrin recovered ", 0), 0u) << left[0];
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].heading, QStringLiteral("Recording kept"));
    EXPECT_TRUE(dialogs[0].text.contains(QString::fromStdString(left[0])))
        << dialogs[0].text.toStdString();
    EXPECT_TRUE(dialogs[0].text.contains(QDir::toNativeSeparators(recordingsFolder())));
    const auto movie = test::probeMovie(folder / left[0]);
    EXPECT_GE(movie.decodedVideoFrames, 25);
    EXPECT_GT(movie.durationSeconds, 0.8);
    // The two sounds stay apart: no mix was tried on a disk that had no room.
    const auto sounds = std::count_if(movie.streams.begin(), movie.streams.end(),
                                      [](const auto& s) { return s.type == "audio"; });
    EXPECT_EQ(sounds, 2);
}

TEST_F(RecorderControllerEngine, ARecordingCutShortByACrashIsKeptAtTheNextLaunch)
{
    // What a killed run leaves: the temporary movie as it was on the disk mid-recording.
    const fs::path folder = encoded(recordingsFolder());
    fs::create_directories(folder);
    const fs::path crashed = folder / ".recording-0F6A2C1E-9B7D-4E3A-8C5B-1D2E3F4A5B6C.mp4";
    {
        RecordingEngineLive engine(sources.bundle(), sources.clock);
        live = &engine;
        bool done = false;
        engine.prepare(area(), {}, folder / ".recording-running.mp4",
                       [&](std::optional<RecordingEngine::Error> error) {
                           EXPECT_FALSE(error.has_value());
                           done = true;
                       });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
        sources.pushFrame(sources.now());
        engine.go();
        // `go` reads the clock on the engine's queue: the first frame is in before time moves.
        ASSERT_TRUE(QTest::qWaitFor([&] { return written() == 1; }, 20000));
        std::error_code ec;
        for (int s = 0; s < 8 && fs::file_size(folder / ".recording-running.mp4", ec) < 20000; ++s)
            feed(1);
        feed(1.5);
        fs::copy_file(folder / ".recording-running.mp4", crashed);
        done = false;
        engine.discard([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
        live = nullptr;
    }
    // Beside it, temporaries that are only swept: a recording that does not play, a side copy.
    const fs::path broken = folder / ".recording-00000000-0000-0000-0000-000000000000.mp4";
    const fs::path clean = folder / ".clean-0F6A2C1E-9B7D-4E3A-8C5B-1D2E3F4A5B6C.mov";
    std::ofstream(broken) << "not a movie";
    std::ofstream(clean) << "x";
    const auto now = std::chrono::system_clock::now();
    for (const fs::path& file : {crashed, broken, clean})
        makeOld(file, now - std::chrono::seconds(700));

    const QStringList recovered = RecorderController::sweepTemp(recordingsFolder(), now);

    const auto left = namesInFolder(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("Zevrin recovered ", 0), 0u) << left[0];
    EXPECT_EQ(recovered, QStringList{recordingsFolder() + "/" + QString::fromStdString(left[0])});
    const auto movie = test::probeMovie(folder / left[0]);
    EXPECT_GE(movie.decodedVideoFrames, 25);
    EXPECT_GT(movie.durationSeconds, 0.8);

    // The user hears of it once, with its name and folder.
    make();
    controller->tellRecovered(recovered);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Recording recovered"));
    EXPECT_EQ(toasts[0].detail, QStringLiteral("A recording that was cut short is kept as “") +
                                    QString::fromStdString(left[0]) + QStringLiteral("” in ") +
                                    QDir::toNativeSeparators(recordingsFolder()) +
                                    QStringLiteral("."));
    controller->tellRecovered({recovered[0], recovered[0] + "2"});
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].detail, QStringLiteral("2 recordings that were cut short are kept in ") +
                                    QDir::toNativeSeparators(recordingsFolder()) +
                                    QStringLiteral("."));
    // A later launch finds nothing more to tell.
    EXPECT_TRUE(RecorderController::sweepTemp(recordingsFolder(), now).isEmpty());
}

} // namespace
} // namespace zevrin
