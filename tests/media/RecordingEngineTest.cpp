// The recording engine over generated pictures and tones: the whole path from the sources to the
// finished file, without a display or a sound server. Samples are stamped by the test, so what
// lands in the movie does not depend on how fast the machine is.

#include "MediaProbe.h"
#include "MoviePictures.h"
#include "RecordingEngineFakes.h"

#include "support/SecondFileSystem.h"

#include "Foundation/Localization/L10n.h"
#include "Recorder/RecordingEngineLive.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>

#include <sys/resource.h>

namespace zevrin {
namespace {

namespace fs = std::filesystem;
using test::FakeRecordingSources;

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The layout of an MPEG-4 file as a player meets it: its top-level boxes in file order, and the
// length the header (`mvhd` in `moov`) gives, in seconds (0 without one).
struct BoxLayout
{
    std::vector<std::string> boxes;
    double headerSeconds = 0;
};

BoxLayout boxLayout(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto number = [&](std::size_t at, int width) {
        std::uint64_t n = 0;
        for (int i = 0; i < width && at + std::size_t(i) < bytes.size(); ++i)
            n = (n << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
        return n;
    };
    BoxLayout layout;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint64_t size = number(at, 4);
        std::size_t header = 8;
        if (size == 1) {
            size = number(at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = bytes.size() - at;
        }
        const std::string type = bytes.substr(at + 4, 4);
        layout.boxes.push_back(type);
        if (type == "moov") {
            // The header box comes first inside `moov` in every file we write.
            const std::size_t mvhd = at + header;
            if (bytes.substr(mvhd + 4, 4) == "mvhd") {
                const bool wide = bytes[mvhd + 8] == 1;
                const std::size_t scaleAt = mvhd + 12 + (wide ? 16 : 8);
                const double scale = double(number(scaleAt, 4));
                const double duration = double(number(scaleAt + 4, wide ? 8 : 4));
                layout.headerSeconds = scale > 0 ? duration / scale : 0;
            }
        }
        if (size < header)
            break;
        at += std::size_t(size);
    }
    return layout;
}

std::ptrdiff_t positionOf(const std::vector<std::string>& boxes, const std::string& type)
{
    const auto it = std::find(boxes.begin(), boxes.end(), type);
    return it == boxes.end() ? -1 : it - boxes.begin();
}

// One recording on fake sources, driven step by step from the main thread.
struct EngineRun
{
    FakeRecordingSources sources;
    std::unique_ptr<RecordingEngineLive> engine;
    QTemporaryDir dir;
    fs::path folder{dir.path().toStdString()};
    fs::path temp = folder / ".recording-1.mp4";

    EngineRun() : engine(std::make_unique<RecordingEngineLive>(sources.bundle(), sources.clock)) {}

    std::optional<RecordingEngine::Error> prepare(RecordingEngine::Options options)
    {
        bool done = false;
        std::optional<RecordingEngine::Error> result;
        engine->prepare(
            RecordingTarget::area(QGuiApplication::primaryScreen(), Rect(0, 0, 320, 240)), options,
            temp, [&](std::optional<RecordingEngine::Error> error) {
                result = std::move(error);
                done = true;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
        return result;
    }

    std::variant<fs::path, RecordingEngine::Error> stop(RecordingEngine::Mix mix,
                                                        std::optional<fs::path> clean = {})
    {
        bool done = false;
        std::variant<fs::path, RecordingEngine::Error> result = fs::path();
        engine->stop(folder / "Zevrin_1.mp4", clean, std::nullopt, mix,
                     [&](std::variant<fs::path, RecordingEngine::Error> r) {
                         result = std::move(r);
                         done = true;
                     });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
        return result;
    }

    void discard()
    {
        bool done = false;
        engine->discard([&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    }

    // Prepared with `options`, the first frame, `go`, and one second of frames and sound.
    void recordOneSecond(const RecordingEngine::Options& options)
    {
        ASSERT_FALSE(prepare(options).has_value());
        const double t0 = sources.now();
        sources.pushFrame(t0);
        engine->go();
        feedSecond(t0 + 0.05);
    }

    // One second of frames and of each open sound, stamped from `from` on. Each frame is
    // offered again until the main movie took it, so a busy encoder never thins the test's
    // movie out.
    void feedSecond(double from)
    {
        for (int k = 0; k < 30; ++k) {
            const auto before = engine->stats().written.videoWritten;
            sources.pushFrame(from + k / 30.0);
            while (engine->stats().written.videoWritten == before) {
                QTest::qWait(2);
                sources.pushFrame(from + k / 30.0);
            }
        }
        for (int k = 0; k < 50; ++k)
            sources.pushSound(from + k * 0.02, 0.02);
    }

    // A second of frames offered once each: a writer that failed takes none.
    void feedSecondIfTaken(double from)
    {
        for (int k = 0; k < 30; ++k) {
            sources.pushFrame(from + k / 30.0);
            QTest::qWait(2);
        }
    }
};

TEST(RecordingEngine, FailureTextsAreTheUsersOwn)
{
    using F = RecordingEngine::Failure;
    const struct
    {
        F failure;
        QString text;
    } cases[] = {
        {F::writer(QStringLiteral("video")), QStringLiteral("video")},
        {F::noDisplay(), L10n::text(QStringLiteral("The screen to record was not found."))},
        {F::noWindow(), L10n::text(QStringLiteral("The window to record has closed."))},
        {F::recovered("/x/Zevrin recovered 2024-03-09 at 14.05.07.mp4"),
         L10n::text(QStringLiteral("The recording could not be saved under its usual name. It is "
                                   "kept as “%@” in the same folder."))
             .replace(QStringLiteral("%@"),
                      QStringLiteral("Zevrin recovered 2024-03-09 at 14.05.07.mp4"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.description(), c.text);
        EXPECT_EQ(RecordingEngine::describe(c.failure), c.text);
    }
    EXPECT_EQ(F::noDisplay().description(), QStringLiteral("The screen to record was not found."));
    EXPECT_EQ(RecordingEngine::describe(QStringLiteral("No space left on device")),
              QStringLiteral("No space left on device"));
}

TEST(RecordingEngine, RecoveryTakesTheFirstFreeNameUpToTwenty)
{
    // Local 14:05:07 on 9 March 2024, whatever the zone the test runs in.
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = 9;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    const auto at = std::chrono::system_clock::from_time_t(std::mktime(&local));
    const std::string base = "Zevrin recovered 2024-03-09 at 14.05.07";

    const struct
    {
        int taken; // names already there: the plain one, then " 2" …
        std::optional<std::string> expected;
    } cases[] = {
        {0, base + ".mp4"},     {1, base + " 2.mp4"}, {5, base + " 6.mp4"},
        {19, base + " 20.mp4"}, {20, std::nullopt},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const fs::path folder(dir.path().toStdString());
        const fs::path kept = folder / ".recording-x.mp4";
        std::ofstream(kept) << "movie";
        for (int n = 1; n < c.taken + 1; ++n)
            std::ofstream(folder /
                          (n == 1 ? base + ".mp4" : base + " " + std::to_string(n) + ".mp4"))
                << "other";
        const auto result = recoverRecording(kept, at);
        SCOPED_TRACE(c.taken);
        if (c.expected) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, folder / *c.expected);
            EXPECT_FALSE(fs::exists(kept));
            std::ifstream in(*result);
            std::string content;
            in >> content;
            EXPECT_EQ(content, "movie");
        } else {
            EXPECT_FALSE(result.has_value());
            EXPECT_TRUE(fs::exists(kept)) << "nothing is moved when every name is taken";
        }
    }
}

TEST(RecordingEngine, BothSoundsAreMixedUnlessKeptApart)
{
    const struct
    {
        bool system;
        bool mic;
        RecordingEngine::Mix mix;
        std::size_t audioTracks;
    } cases[] = {
        {true, true, RecordingEngine::Mix::together, 1},
        {true, true, RecordingEngine::Mix::apart, 2},
        {true, false, RecordingEngine::Mix::together, 1},
        {false, true, RecordingEngine::Mix::together, 1},
        {false, false, RecordingEngine::Mix::together, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.system << c.mic << int(c.mix));
        EngineRun run;
        RecordingEngine::Options options;
        options.systemAudio = c.system;
        options.microphone = c.mic;
        run.recordOneSecond(options);
        const auto result = run.stop(c.mix);
        ASSERT_TRUE(std::holds_alternative<fs::path>(result))
            << RecordingEngine::describe(std::get<RecordingEngine::Error>(result)).toStdString();
        const fs::path saved = std::get<fs::path>(result);
        const auto movie = test::probeMovie(saved);
        std::size_t audio = 0;
        for (const auto& s : movie.streams)
            audio += s.type == "audio" ? 1u : 0u;
        EXPECT_EQ(audio, c.audioTracks);
        EXPECT_EQ(movie.streams[0].codec, "h264");
        EXPECT_EQ(movie.streams[0].width, 320);
        EXPECT_NEAR(movie.durationSeconds, 1.0, 0.15);
        // Whether mixed or not, the index comes first and the header knows the length, for
        // players that read it there and for loading over a network.
        const BoxLayout layout = boxLayout(saved);
        EXPECT_GE(positionOf(layout.boxes, "moov"), 0) << testing::PrintToString(layout.boxes);
        EXPECT_LT(positionOf(layout.boxes, "moov"), positionOf(layout.boxes, "mdat"))
            << testing::PrintToString(layout.boxes);
        EXPECT_EQ(positionOf(layout.boxes, "moof"), -1) << testing::PrintToString(layout.boxes);
        EXPECT_NEAR(layout.headerSeconds, movie.durationSeconds, 0.05);
        if (c.system && c.mic && c.mix == RecordingEngine::Mix::together) {
            int rate = 0;
            const auto sound = test::decodeAudioMono(saved, 1, &rate);
            EXPECT_GT(test::tonePower(sound, rate, FakeRecordingSources::systemTone), 0.2);
            EXPECT_GT(test::tonePower(sound, rate, FakeRecordingSources::microphoneTone), 0.2);
        }
        // Only the finished movie is left: no temporary main file, no mix temporary.
        EXPECT_EQ(filesIn(run.folder), std::vector<std::string>{"Zevrin_1.mp4"});
    }
}

TEST(RecordingEngine, PausedTimeIsCutAndSoundBeforeTheFirstFrameDropped)
{
    EngineRun run;
    RecordingEngine::Options options;
    options.systemAudio = true;
    ASSERT_FALSE(run.prepare(options).has_value());
    const double t0 = run.sources.now();
    // Sound from before the first frame never reaches the file.
    run.sources.pushSound(t0 - 0.5, 0.02);
    run.sources.pushFrame(t0);
    run.engine->go();
    run.feedSecond(t0 + 0.05); // frames and sound up to t0 + 1.05
    run.sources.clock.advance(1.1);
    run.engine->pause();
    // Captured inside the pause: never written.
    for (int k = 0; k < 10; ++k)
        run.sources.pushFrame(t0 + 1.2 + k / 30.0);
    run.sources.pushSound(t0 + 1.2, 0.5);
    run.sources.clock.advance(1.0);
    run.engine->resume();
    run.feedSecond(t0 + 2.15); // up to t0 + 3.15, which is 2.15 in the file
    const auto stats = run.engine->stats();
    EXPECT_EQ(stats.written.videoWritten, 61);
    const auto result = run.stop(RecordingEngine::Mix::together);
    ASSERT_TRUE(std::holds_alternative<fs::path>(result));
    const auto movie = test::probeMovie(std::get<fs::path>(result));
    EXPECT_NEAR(movie.durationSeconds, 2.15, 0.1);
    ASSERT_EQ(movie.streams.size(), 2u);
    EXPECT_NEAR(movie.streams[1].durationSeconds, 2.1, 0.1);
}

int magentaPixels(const QImage& picture)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            n += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200 ? 1 : 0;
        }
    return n;
}

TEST(RecordingEngine, PointerIsDrawnIntoTheMainMovieOnly)
{
    // Frames handed over, and frames lent as the real capture lends them: those are converted
    // for both movies at once, the one before `go` (the movie's first) while it is kept.
    for (const bool lent : {false, true}) {
        SCOPED_TRACE(lent ? "lent frames" : "own frames");
        EngineRun run;
        run.sources.lendFrames = lent;
        RecordingEngine::Options options;
        options.pointer = std::make_shared<PointerFeed>();
        QImage arrow(16, 16, QImage::Format_ARGB32_Premultiplied);
        arrow.fill(QColor(255, 0, 255));
        // Hot spot (2, 2): the picture starts 2 points up and left of the position.
        options.pointer->setValue(PointerFeed::Now{102, 102, arrow, 16, 16, 2, 2});
        run.recordOneSecond(options);
        const fs::path clean = run.folder / "rec-clean" / "Zevrin_1.mov";
        const auto stats = run.engine->stats();
        const auto result = run.stop(RecordingEngine::Mix::together, clean);
        ASSERT_TRUE(std::holds_alternative<fs::path>(result));
        const auto main = test::moviePictures(std::get<fs::path>(result));
        const auto copy = test::moviePictures(clean);
        // The clean copy takes the main movie's frames, less those its own encoder had no room
        // for.
        EXPECT_EQ(copy.size(), std::size_t(stats.written.cleanWritten));
        EXPECT_EQ(main.size(), std::size_t(stats.written.videoWritten));
        EXPECT_GE(stats.written.cleanWritten + stats.written.cleanDropped,
                  stats.written.videoWritten);
        ASSERT_FALSE(main.empty());
        ASSERT_FALSE(copy.empty());
        for (std::size_t i = 0; i < main.size(); i += 5)
            EXPECT_GT(magentaPixels(main[i].copy(100, 100, 16, 16)), 200) << i;
        for (std::size_t i = 0; i < main.size(); i += 5) {
            EXPECT_EQ(magentaPixels(main[i]) - magentaPixels(main[i].copy(98, 98, 20, 20)), 0) << i;
        }
        for (const QImage& picture : copy)
            EXPECT_EQ(magentaPixels(picture), 0);
    }
}

bool anyDarkPicture(const std::vector<QImage>& pictures)
{
    for (const QImage& picture : pictures)
        for (const QPoint at :
             {QPoint(4, 4), picture.rect().center(), picture.rect().bottomRight() - QPoint(4, 4)}) {
            const QRgb p = picture.pixel(at);
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) < 100)
                return true;
        }
    return false;
}

TEST(RecordingEngine, LentFramesAreTakenInBeforeTheirMemoryIsReused)
{
    // The real capture lends its pixels for the length of the call; here they are painted black
    // right after it, so a frame kept by reference instead of converted or copied shows black.
    // Each way a picture is kept is gone through: before `go`, inside a pause, written frames,
    // a failed grab's repeat of a copied and of a converted picture, the stop's padding.
    struct Case
    {
        const char* name;
        bool pointer;
        // Frames of another size than the movie's are converted by the encoders, later.
        QSize frameSize;
    };
    for (const Case& c :
         {Case{"main movie alone", false, {}}, Case{"main movie and clean copy", true, {}},
          Case{"frames the encoders scale", true, QSize(322, 242)}}) {
        SCOPED_TRACE(c.name);
        const bool pointer = c.pointer;
        EngineRun run;
        run.sources.lendFrames = true;
        run.sources.frameSize = c.frameSize;
        RecordingEngine::Options options;
        options.systemAudio = true;
        if (pointer)
            options.pointer = std::make_shared<PointerFeed>();
        ASSERT_FALSE(run.prepare(options).has_value());
        const auto written = [&](const std::function<void()>& push) {
            const auto before = run.engine->stats().written.videoWritten;
            do {
                push();
                QTest::qWait(2);
            } while (run.engine->stats().written.videoWritten == before);
        };
        const double t0 = run.sources.now();
        run.sources.pushFrame(t0);
        run.engine->go();
        run.feedSecond(t0 + 0.05);
        run.sources.clock.advance(1.1);
        run.engine->pause();
        run.sources.pushFrame(t0 + 1.2); // kept as a copy, not written
        run.sources.clock.advance(0.5);
        run.engine->resume();
        written([&] { run.sources.pushRepeat(t0 + 1.7); });
        for (int k = 0; k < 5; ++k)
            written([&] { run.sources.pushFrame(t0 + 1.75 + k / 30.0); });
        written([&] { run.sources.pushRepeat(t0 + 2.0); });
        for (int k = 0; k < 30; ++k)
            run.sources.pushSound(t0 + 1.7 + k * 0.02, 0.02); // to 1.8 s in the file
        const fs::path clean = run.folder / "rec-clean" / "Zevrin_1.mov";
        const auto result = run.stop(RecordingEngine::Mix::together, clean);
        ASSERT_TRUE(std::holds_alternative<fs::path>(result))
            << RecordingEngine::describe(std::get<RecordingEngine::Error>(result)).toStdString();
        const fs::path saved = std::get<fs::path>(result);
        EXPECT_NEAR(test::probeMovie(saved).durationSeconds, 1.8, 0.05);
        const auto main = test::moviePictures(saved);
        EXPECT_GE(main.size(), 38u);
        EXPECT_FALSE(anyDarkPicture(main));
        if (pointer) {
            const auto copy = test::moviePictures(clean);
            EXPECT_FALSE(copy.empty());
            EXPECT_FALSE(anyDarkPicture(copy));
        }
    }
}

TEST(RecordingEngine, TheLastFrameLastsAWholeFrameInBothMovies)
{
    // The last interval is a little short, as a grab's jitter makes it: the movies still end a
    // whole frame after the last frame, on the schedule, not at the last frame's own time.
    EngineRun run;
    RecordingEngine::Options options;
    options.pointer = std::make_shared<PointerFeed>();
    ASSERT_FALSE(run.prepare(options).has_value());
    const double t0 = run.sources.now();
    run.sources.pushFrame(t0);
    run.engine->go();
    std::vector<double> times;
    for (int k = 0; k < 20; ++k)
        times.push_back(t0 + 0.05 + k / 30.0);
    times.push_back(times.back() + 0.0305);
    for (const double at : times) {
        const auto before = run.engine->stats().written.videoWritten;
        while (run.engine->stats().written.videoWritten == before) {
            run.sources.pushFrame(at);
            QTest::qWait(2);
        }
    }
    const fs::path clean = run.folder / "rec-clean" / "Zevrin_1.mov";
    const auto result = run.stop(RecordingEngine::Mix::together, clean);
    ASSERT_TRUE(std::holds_alternative<fs::path>(result));
    const double end = times.back() - t0 + 1.0 / 30;
    const auto copy = test::probeMovie(clean);
    ASSERT_FALSE(copy.streams.empty());
    EXPECT_NEAR(copy.streams[0].durationSeconds, end, 0.002);
    EXPECT_NEAR(copy.durationSeconds, end, 0.002);
    // The main movie is written in fragments, whose index counts its length on decode times
    // (B-frames put the last frame before others in decode order), so only its least is sure.
    const auto main = test::probeMovie(std::get<fs::path>(result));
    ASSERT_FALSE(main.videoFrameSeconds.empty());
    EXPECT_NEAR(main.videoFrameSeconds.back(), times.back() - t0, 0.001);
    EXPECT_GE(main.durationSeconds, end - 0.002);
}

TEST(RecordingEngine, WebcamFramesMakeTheWebcamMovie)
{
    EngineRun run;
    RecordingEngine::Options options;
    options.pointer = std::make_shared<PointerFeed>();
    options.camera = std::make_shared<CameraFeed>();
    run.recordOneSecond(options);
    ASSERT_EQ(run.engine->camera(), options.camera);
    const double t0 = run.sources.now();
    for (int k = 0; k < 20; ++k) {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(QColor(20, 20 + 10 * k, 90));
        // Offered again until the webcam movie took it, as a busy encoder drops frames.
        const auto frame = MediaSample::video(picture, t0 + 0.1 + k * 0.04);
        options.camera->deliver(frame);
        while (run.engine->stats().written.camWritten == k) {
            QTest::qWait(2);
            options.camera->deliver(frame);
        }
    }
    const fs::path cam = run.folder / "rec-clean" / "Zevrin_1.cam.mov";
    fs::create_directories(cam.parent_path());
    bool done = false;
    std::variant<fs::path, RecordingEngine::Error> result = fs::path();
    run.engine->stop(run.folder / "Zevrin_1.mp4", std::nullopt, cam, RecordingEngine::Mix::together,
                     [&](std::variant<fs::path, RecordingEngine::Error> r) {
                         result = std::move(r);
                         done = true;
                     });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
    ASSERT_TRUE(std::holds_alternative<fs::path>(result));
    const auto movie = test::probeMovie(cam);
    ASSERT_EQ(movie.streams.size(), 1u);
    EXPECT_EQ(movie.streams[0].width, 160);
    EXPECT_EQ(movie.decodedVideoFrames, 20);
    EXPECT_EQ(filesIn(run.folder), (std::vector<std::string>{"Zevrin_1.mp4", "rec-clean"}));
}

// The recordings folder on a disk of its own (a data disk, a share) while the copy without the
// pointer and the webcam movie go to the data folder on another: no rename reaches across, and
// both side files must still arrive whole, with nothing left behind.
TEST(RecordingEngine, SideFilesReachTheDataFolderFromAnotherFileSystem)
{
    EngineRun run;
    const test::SecondFileSystem second(run.folder);
    if (second.path().empty())
        GTEST_SKIP() << "no second file system here: " << second.why();
    const fs::path dataFolder = run.folder / "rec-clean";
    fs::create_directories(dataFolder);
    run.folder = second.path();
    run.temp = run.folder / ".recording-1.mp4";
    ASSERT_FALSE(test::SecondFileSystem::sameFileSystem(run.folder, dataFolder));

    RecordingEngine::Options options;
    options.pointer = std::make_shared<PointerFeed>();
    options.camera = std::make_shared<CameraFeed>();
    run.recordOneSecond(options);
    const double t0 = run.sources.now();
    for (int k = 0; k < 10; ++k) {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(QColor(20, 20 + 10 * k, 90));
        const auto frame = MediaSample::video(picture, t0 + 0.1 + k * 0.04);
        options.camera->deliver(frame);
        while (run.engine->stats().written.camWritten == k) {
            QTest::qWait(2);
            options.camera->deliver(frame);
        }
    }
    const fs::path clean = dataFolder / "Zevrin_1.mov";
    const fs::path cam = dataFolder / "Zevrin_1.cam.mov";
    bool done = false;
    std::variant<fs::path, RecordingEngine::Error> result = fs::path();
    run.engine->stop(run.folder / "Zevrin_1.mp4", clean, cam, RecordingEngine::Mix::together,
                     [&](std::variant<fs::path, RecordingEngine::Error> r) {
                         result = std::move(r);
                         done = true;
                     });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
    ASSERT_TRUE(std::holds_alternative<fs::path>(result));

    const auto copy = test::probeMovie(clean);
    ASSERT_EQ(copy.streams.size(), 1u);
    EXPECT_EQ(copy.streams[0].width, 320);
    EXPECT_NEAR(copy.durationSeconds, 1.0, 0.15);
    const auto webcam = test::probeMovie(cam);
    ASSERT_EQ(webcam.streams.size(), 1u);
    EXPECT_EQ(webcam.decodedVideoFrames, 10);
    EXPECT_EQ(filesIn(dataFolder), (std::vector<std::string>{"Zevrin_1.cam.mov", "Zevrin_1.mov"}));
    EXPECT_EQ(filesIn(run.folder), std::vector<std::string>{"Zevrin_1.mp4"});
}

TEST(RecordingEngine, NothingRecordedLeavesNoFile)
{
    EngineRun run;
    ASSERT_FALSE(run.prepare({}).has_value());
    run.engine->go();
    const auto result = run.stop(RecordingEngine::Mix::together);
    ASSERT_TRUE(std::holds_alternative<RecordingEngine::Error>(result));
    EXPECT_EQ(RecordingEngine::describe(std::get<RecordingEngine::Error>(result)),
              L10n::text(QStringLiteral("Nothing was recorded.")));
    EXPECT_TRUE(filesIn(run.folder).empty());
}

TEST(RecordingEngine, StillScreenWithoutPointerIsNotEmpty)
{
    // A screen that never changes still yields a frame per tick at the source; one frame and
    // the stop's padding to the end of the sound make a movie, not "Nothing was recorded.".
    EngineRun run;
    RecordingEngine::Options options;
    options.microphone = true;
    ASSERT_FALSE(run.prepare(options).has_value());
    const double t0 = run.sources.now();
    run.sources.pushFrame(t0);
    run.engine->go();
    for (int k = 0; k < 50; ++k)
        run.sources.pushSound(t0 + 0.05 + k * 0.02, 0.02);
    const auto result = run.stop(RecordingEngine::Mix::together);
    ASSERT_TRUE(std::holds_alternative<fs::path>(result));
    EXPECT_NEAR(test::probeMovie(std::get<fs::path>(result)).durationSeconds, 1.0, 0.15);
}

TEST(RecordingEngine, AWriteFailureHalfWayKeepsWhatWasRecorded)
{
    // A full disk is stood in for by the file-size limit: past it every write fails, as it
    // does on a full disk. The movie written so far is kept under the recovery name and plays;
    // the copy without the pointer, named after a final name the movie never gets, goes.
    EngineRun run;
    RecordingEngine::Options options;
    options.pointer = std::make_shared<PointerFeed>();
    ASSERT_FALSE(run.prepare(options).has_value());
    const double t0 = run.sources.now();
    run.sources.pushFrame(t0);
    run.engine->go();
    // Seconds of frames until the first fragment is on the disk: the file grows past what its
    // header alone takes.
    std::error_code ec;
    std::uintmax_t header = 0;
    int fed = 0;
    for (; fed < 8; ++fed) {
        run.feedSecond(t0 + fed + 0.05);
        const auto grown = [&] {
            const std::uintmax_t size = fs::file_size(run.temp, ec);
            return !ec && size > header;
        };
        if (!QTest::qWaitFor(grown, 1000))
            continue;
        if (header != 0)
            break;
        header = fs::file_size(run.temp, ec);
    }
    ASSERT_LT(fed, 8) << "no fragment was written";

    struct rlimit before
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = before;
    full.rlim_cur = static_cast<rlim_t>(fs::file_size(run.temp) + 1000);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    for (int s = fed + 1; s < fed + 4; ++s)
        run.feedSecondIfTaken(t0 + s + 0.05);
    const auto result = run.stop(RecordingEngine::Mix::together);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    ASSERT_TRUE(std::holds_alternative<RecordingEngine::Error>(result));
    const auto& error = std::get<RecordingEngine::Error>(result);
    ASSERT_TRUE(std::holds_alternative<RecordingEngine::Failure>(error));
    const auto& failure = std::get<RecordingEngine::Failure>(error);
    ASSERT_EQ(failure.kind(), RecordingEngine::Failure::Case::recovered);
    const auto files = filesIn(run.folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Zevrin recovered ", 0), 0u) << files[0];
    const auto movie = test::probeMovie(run.folder / files[0]);
    EXPECT_GE(movie.decodedVideoFrames, 25);
    EXPECT_GT(movie.durationSeconds, 0.8);
}

TEST(RecordingEngine, DiscardLeavesNoTemporaryFile)
{
    for (bool withPointer : {false, true}) {
        EngineRun run;
        RecordingEngine::Options options;
        options.systemAudio = true;
        if (withPointer)
            options.pointer = std::make_shared<PointerFeed>();
        run.recordOneSecond(options);
        EXPECT_FALSE(filesIn(run.folder).empty());
        run.discard();
        EXPECT_TRUE(filesIn(run.folder).empty());
    }
}

TEST(RecordingEngine, DiscardDuringPrepareCancelsIt)
{
    EngineRun run;
    run.sources.holdCapture(true);
    bool prepared = false;
    std::optional<RecordingEngine::Error> error;
    run.engine->prepare(RecordingTarget::area(QGuiApplication::primaryScreen(), Rect(0, 0, 64, 64)),
                        {}, run.temp, [&](std::optional<RecordingEngine::Error> e) {
                            error = std::move(e);
                            prepared = true;
                        });
    ASSERT_TRUE(run.sources.waitUntilCaptureAsked());
    bool discarded = false;
    run.engine->discard([&] { discarded = true; });
    run.sources.holdCapture(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prepared && discarded; }, 20000));
    // The preparation gave up rather than report a recording nobody wants.
    EXPECT_TRUE(error.has_value());
    EXPECT_TRUE(filesIn(run.folder).empty());
}

TEST(RecordingEngine, PreparingWithoutAScreenOrWindowFails)
{
    EngineRun run;
    auto target = RecordingTarget::wholeScreen(nullptr);
    bool done = false;
    std::optional<RecordingEngine::Error> error;
    run.engine->prepare(target, {}, run.temp, [&](std::optional<RecordingEngine::Error> e) {
        error = std::move(e);
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(std::get<RecordingEngine::Failure>(*error).kind(),
              RecordingEngine::Failure::Case::noDisplay);

    EngineRun gone;
    gone.sources.setWindowExists(false);
    done = false;
    gone.engine->prepare(
        RecordingTarget::oneWindow(42, QGuiApplication::primaryScreen(), Rect(0, 0, 100, 100)), {},
        gone.temp, [&](std::optional<RecordingEngine::Error> e) {
            error = std::move(e);
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(std::get<RecordingEngine::Failure>(*error).kind(),
              RecordingEngine::Failure::Case::noWindow);
    gone.discard();
    EXPECT_TRUE(filesIn(gone.folder).empty());
}

TEST(RecordingEngine, ACaptureThatCannotStartSaysWhy)
{
    struct Row
    {
        std::string reason;
        QString shown;
    };
    for (const Row& row : {Row{"no X server answers", QStringLiteral("no X server answers")},
                           Row{{}, QStringLiteral("The screen to record was not found.")}}) {
        FakeRecordingSources fake;
        RecordingSources sources = fake.bundle();
        sources.makeCapture = [reason = row.reason](const RecordingScreenSource::Spec&,
                                                    RecordingScreenSource::OnFrame,
                                                    std::string* error) {
            *error = reason;
            return std::unique_ptr<RecordingScreenSource>();
        };
        EngineRun run;
        run.engine = std::make_unique<RecordingEngineLive>(std::move(sources), fake.clock);
        const auto error = run.prepare({});
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(RecordingEngine::describe(*error), row.shown);
        run.discard();
        EXPECT_TRUE(filesIn(run.folder).empty());
    }
}

} // namespace
} // namespace zevrin
