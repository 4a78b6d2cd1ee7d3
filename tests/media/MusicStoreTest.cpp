// The music cache and the preview over real files: a built-in song rendered once into the cache
// folder as AAC and reused after, ids that name nothing, and the preview's own loop, seeks and
// gain against a sink that records what it is given.

#include "Editor/MusicStore.h"
#include "Core/Edit/MusicSynth.h"
#include "Editor/MusicPreview.h"
#include "Platform/Media/AudioSink.h"

#include "FixtureWriter.h"
#include "MediaProbe.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <mutex>

namespace zevrin {
namespace {

namespace fs = std::filesystem;

std::optional<QString> askStore(const MusicLook::Source& source, const QString& folder)
{
    QObject context;
    bool answered = false;
    std::optional<QString> got;
    MusicStore::url(
        source, &context,
        [&](std::optional<QString> found) {
            got = found;
            answered = true;
        },
        folder);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 60000));
    return got;
}

ino_t inodeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(MusicStore, RendersABuiltInSongOnceAsAacOfLoopLength)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("zevrin/music"));
    const std::optional<QString> named = MusicStore::builtinURL(QStringLiteral("bright"), folder);
    ASSERT_TRUE(named);
    EXPECT_EQ(*named, folder + QStringLiteral("/bright-v1.m4a"));

    const std::optional<QString> first = askStore(MusicLook::Source::builtin("bright"), folder);
    ASSERT_EQ(first, named);
    const test::ProbedMovie probed = test::probeMovie(first->toStdString());
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codec, "aac");
    EXPECT_EQ(probed.streams[0].sampleRate, 32000);
    EXPECT_EQ(probed.streams[0].channels, 2);
    EXPECT_NEAR(probed.durationSeconds, 38.4, 0.05);
    // Nothing hidden is left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("bright-v1.m4a")});

    // The second ask finds the file and renders nothing: the same file stays in place.
    const ino_t inode = inodeOf(*first);
    EXPECT_EQ(askStore(MusicLook::Source::builtin("bright"), folder), named);
    EXPECT_EQ(inodeOf(*first), inode);
}

TEST(MusicStore, OnlyBuiltInIdsAndExistingFilesArePlayable)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("music"));
    // An id from the settings is never a path.
    for (const char* id : {"rain", "../../secret", "/etc/passwd", "", "calm-v1.m4a"})
        EXPECT_EQ(MusicStore::builtinURL(QString::fromUtf8(id), folder), std::nullopt) << id;
    EXPECT_FALSE(MusicStore::make(QStringLiteral("rain"), dir.filePath(QStringLiteral("r.m4a"))));
    EXPECT_EQ(askStore(MusicLook::Source::builtin("../music/x"), folder), std::nullopt);
    EXPECT_EQ(askStore(MusicLook::Source::file(dir.filePath("gone.mp3").toStdString()), folder),
              std::nullopt);
    EXPECT_EQ(askStore(MusicLook::Source::file(dir.path().toStdString()), folder), std::nullopt);
    const QString mine = dir.filePath(QStringLiteral("mine.m4a"));
    QFile(mine).open(QIODevice::WriteOnly);
    EXPECT_EQ(askStore(MusicLook::Source::file(mine.toStdString()), folder), mine);
    EXPECT_FALSE(QDir(folder).exists());
}

namespace musictest {

// A sink that takes a steady amount, remembers the loudest sample written, and says it played
// as much as the test tells it.
struct SinkLog
{
    std::mutex mutex;
    float loudest = 0;
    std::size_t bytes = 0;
    int opened = 0;
    std::atomic<double> played{0};
};

class RecordingSink final : public AudioSink
{
public:
    explicit RecordingSink(std::shared_ptr<SinkLog> log) : log_(std::move(log)) {}
    std::size_t writableBytes() override { return 960 * 8; }
    bool write(const void* data, std::size_t bytes) override
    {
        const auto* samples = static_cast<const float*>(data);
        std::lock_guard<std::mutex> lock(log_->mutex);
        for (std::size_t i = 0; i < bytes / sizeof(float); ++i)
            log_->loudest = std::max(log_->loudest, std::abs(samples[i]));
        log_->bytes += bytes;
        return true;
    }
    void setCorked(bool) override {}
    void finish() override {}
    std::optional<double> playedSeconds() override { return log_->played.load(); }
    bool healthy() override { return true; }

private:
    std::shared_ptr<SinkLog> log_;
};

class MusicPreviewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        song = dir.filePath(QStringLiteral("song.m4a"));
        test::FixtureMovie movie;
        movie.sounds.push_back({440, 0.5, 48000, 38.4, 0});
        test::writeFixtureMovie(song.toStdString(), movie);
        preview = std::make_unique<zevrin::MusicPreview>([log = log] {
            std::lock_guard<std::mutex> lock(log->mutex);
            ++log->opened;
            log->loudest = 0;
            return std::make_unique<RecordingSink>(log);
        });
    }

    void loadAndWait(std::optional<QString> url)
    {
        bool loaded = false;
        preview->onLoaded = [&] { loaded = true; };
        preview->load(url);
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000));
        preview->onLoaded = nullptr;
    }

    // Waits until the feed has written sound and answers the loudest sample of this stretch.
    float loudestSoon()
    {
        std::size_t before = 0;
        {
            std::lock_guard<std::mutex> lock(log->mutex);
            before = log->bytes;
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                std::lock_guard<std::mutex> lock(log->mutex);
                return log->bytes > before + 48000;
            },
            10000));
        std::lock_guard<std::mutex> lock(log->mutex);
        return log->loudest;
    }

    QTemporaryDir dir;
    QString song;
    std::shared_ptr<SinkLog> log = std::make_shared<SinkLog>();
    std::unique_ptr<zevrin::MusicPreview> preview;
};

} // namespace musictest
} // namespace zevrin

using MusicPreview = zevrin::musictest::MusicPreviewFixture;

TEST_F(MusicPreview, LoopsAndSeeksOnlyWhenFarFromTheVideo)
{
    loadAndWait(song);
    ASSERT_TRUE(preview->hasPlayer());
    const double d = preview->duration();
    EXPECT_NEAR(d, 38.4, 0.002);

    // 61 s of output on a 38.4 s loop is 22.6 s into it.
    preview->play(61, 0.5);
    EXPECT_TRUE(preview->playing());
    EXPECT_NEAR(preview->currentTime(), std::fmod(61, d), 1e-9);
    EXPECT_EQ(preview->seeks(), 1);
    // A moment later the sound has played on by 0.1 s: 22.7 s is where it is, no seek.
    log->played = 0.1;
    QTest::qWait(50);
    preview->play(std::fmod(61, d) + 0.1, 0.5);
    EXPECT_EQ(preview->seeks(), 1);
    // Within 0.25 s is close enough; farther is a seek.
    preview->play(std::fmod(61, d) + 0.3, 0.5);
    EXPECT_EQ(preview->seeks(), 1);
    preview->play(30, 0.5);
    EXPECT_EQ(preview->seeks(), 2);
    EXPECT_NEAR(preview->currentTime(), 30, 0.2);

    // Around the seam is no distance: 38.3 s and 0.05 s into the loop are 0.15 s apart.
    log->played = 0;
    preview->play(d - 0.1, 0.5);
    const int seeks = preview->seeks();
    QTest::qWait(50);
    preview->play(d + 0.05, 0.5);
    EXPECT_EQ(preview->seeks(), seeks);

    // Pausing stops the stream and keeps the place.
    preview->pause();
    EXPECT_FALSE(preview->playing());
    EXPECT_NEAR(preview->currentTime(), d - 0.1, 1e-6);
    preview->stop();
    EXPECT_FALSE(preview->hasPlayer());
    EXPECT_EQ(preview->url(), std::nullopt);
}

TEST_F(MusicPreview, PlaysAtTheLevelItIsGiven)
{
    loadAndWait(song);
    preview->play(1, 1);
    EXPECT_NEAR(double(loudestSoon()), 0.5, 0.05);
    preview->pause();
    preview->play(10, 0.2);
    EXPECT_NEAR(double(loudestSoon()), 0.1, 0.02);
    preview->pause();
    preview->play(20, 0);
    EXPECT_EQ(loudestSoon(), 0.0f);
}

TEST_F(MusicPreview, ABrokenOrMissingFileLeavesNoPlayer)
{
    const QString broken = dir.filePath(QStringLiteral("broken.m4a"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not music at all");
    file.close();
    for (const QString& url : {broken, dir.filePath(QStringLiteral("gone.m4a"))}) {
        loadAndWait(url);
        EXPECT_FALSE(preview->hasPlayer());
        preview->play(3, 1);
        EXPECT_FALSE(preview->playing());
    }
    // A good file after a bad one plays; the same file again loads nothing new.
    loadAndWait(song);
    EXPECT_TRUE(preview->hasPlayer());
    bool again = false;
    preview->onLoaded = [&] { again = true; };
    preview->load(song);
    QTest::qWait(20);
    EXPECT_FALSE(again);
    EXPECT_TRUE(preview->hasPlayer());
}
