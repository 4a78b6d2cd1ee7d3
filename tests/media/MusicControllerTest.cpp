// Background music without an editor window: the music choice read from an edit the test holds,
// and a load's answer that must not land once a newer load or a stop came first.

#include "Editor/MusicController.h"
#include "Editor/MusicPreview.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Runtime/Clock.h"

#include "EditorTestSupport.h"
#include "FixtureWriter.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class MusicController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path(dir_.path().toStdString());
        for (const char* name : {"a.m4a", "b.m4a"}) {
            zevrin::test::FixtureMovie song;
            song.sounds.push_back({440, 0.5, 48000, 1, 0});
            zevrin::test::writeFixtureMovie(root / name, song);
        }
        edit.range = zevrin::TrimRange(4);
        edit.clips = zevrin::ClipList(4);
        zevrin::MusicController::Environment env;
        env.soundCheck = &check_;
        env.sinks = [] { return std::unique_ptr<zevrin::AudioSink>(); };
        env.toast = [this](const QString& title, const std::optional<QString>&, const QString&,
                           double) { toasts.push_back(title); };
        zevrin::MusicController::Hooks hooks;
        hooks.edit = [this]() -> const zevrin::EditState& { return edit; };
        hooks.found = [this] { found.push_back(music->url()); };
        music = std::make_unique<zevrin::MusicController>(std::move(env), std::move(hooks));
    }

    // Chooses the file `name` in the edit, as the editor's observer does.
    void choose(const char* name)
    {
        const zevrin::MusicLook old = edit.music;
        edit.music.on = true;
        edit.music.source = zevrin::MusicLook::Source::file((root / name).string());
        music->choiceChanged(old);
    }

    QString path(const char* name) const { return QString::fromStdString((root / name).string()); }

    fs::path root;
    zevrin::EditState edit;
    std::unique_ptr<zevrin::MusicController> music;
    std::vector<std::optional<QString>> found;
    std::vector<QString> toasts;

private:
    QTemporaryDir dir_;
    zevrin::ManualClock clock_;
    zevrin::SoundCheck check_{clock_, [] { return true; }};
};

TEST_F(MusicController, ALoadsAnswerIsDroppedOnceANewerLoadOrAStopCameFirst)
{
    // Three answers are on their way at once; only the last load's lands, though the first one
    // was for the same file.
    choose("a.m4a");
    choose("b.m4a");
    choose("a.m4a");
    bool loaded = false;
    music->onLoaded = [&] { loaded = true; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000));
    zevrin::test::drainMainThread();
    EXPECT_EQ(found, (std::vector<std::optional<QString>>{path("a.m4a")}));
    EXPECT_EQ(music->url(), path("a.m4a"));
    ASSERT_TRUE(music->preview());
    EXPECT_EQ(music->preview()->url(), path("a.m4a"));
    ASSERT_TRUE(music->mix());
    EXPECT_EQ(music->mix()->file, path("a.m4a"));

    // After a stop nothing more lands, and the music is not active.
    found.clear();
    choose("b.m4a");
    music->stop();
    zevrin::test::drainMainThread();
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(music->url(), std::nullopt);
    EXPECT_FALSE(music->mix());
    EXPECT_TRUE(toasts.empty());
}

} // namespace
