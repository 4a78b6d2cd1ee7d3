// Background music in a real editor: the speech scan of the recording, the music found for a
// choice (a later choice winning over an earlier load, a missing file told once), one undo step
// per volume drag, and the music heard in a saved video, lowered where the recording speaks.

#include "Editor/MusicPanel.h"
#include "Editor/MusicPreview.h"
#include "Editor/MusicStore.h"
#include "Editor/TrimEditor.h"
#include "Export/MovieExport.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"

#include "EditorTestSupport.h"
#include "FixtureWriter.h"
#include "MediaProbe.h"
#include "TestMovie.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>

namespace zevrin {
namespace {

namespace fs = std::filesystem;

constexpr double voiceTone = 1000;
constexpr double musicTone = 440;
// The recording: 6 s, silent but for a "voice" from 3 s to 4 s.
constexpr double recordingSeconds = 6;
constexpr double voiceFrom = 3;
constexpr double voiceTo = 4;

// A 320x240 recording at 15 frames per second whose sound is silence with the voice tone in it.
void writeSpeakingRecording(const fs::path& path)
{
    MediaWriter writer(path, MediaFileType::mpeg4);
    VideoSettings vs;
    vs.width = 320;
    vs.height = 240;
    vs.averageBitRate = 500'000;
    MediaWriterInput* video = writer.addVideoInput(vs);
    MediaWriterInput* audio = writer.addAudioInput(AudioSettings{});
    ASSERT_TRUE(video && audio) << writer.errorText();
    ASSERT_TRUE(writer.startWriting()) << writer.errorText();
    writer.startSession(0);
    constexpr int rate = 48000;
    constexpr int chunk = 4800;
    const int frames = int(recordingSeconds * 15);
    for (int f = 0; f < frames; ++f) {
        ASSERT_TRUE(video->waitUntilReadyForMoreMediaData());
        ASSERT_TRUE(video->append(MediaSample::video(test::testFrame(f), f / 15.0)));
    }
    for (int at = 0; at < int(recordingSeconds * rate); at += chunk) {
        std::vector<float> pcm(chunk * 2);
        for (int i = 0; i < chunk; ++i) {
            const double t = double(at + i) / rate;
            const bool speaking = t >= voiceFrom && t < voiceTo;
            const auto v =
                speaking ? float(0.3 * std::sin(2 * std::numbers::pi * voiceTone * t)) : 0.0f;
            pcm[2 * std::size_t(i)] = v;
            pcm[2 * std::size_t(i) + 1] = v;
        }
        ASSERT_TRUE(audio->waitUntilReadyForMoreMediaData());
        ASSERT_TRUE(audio->append(
            MediaSample::audio(AudioPcm::fromFloat(pcm, rate, 2), double(at) / rate)));
    }
    writer.endSession(recordingSeconds);
    ASSERT_TRUE(writer.finishWriting()) << writer.errorText();
}

// The amplitude of `frequency` in the samples [from, to) seconds.
double amplitudeOf(const std::vector<float>& samples, int rate, double frequency, double from,
                   double to)
{
    std::complex<double> sum;
    const auto a = std::size_t(from * rate);
    const auto b = std::min(samples.size(), std::size_t(to * rate));
    for (std::size_t i = a; i < b; ++i)
        sum += double(samples[i]) *
               std::polar(1.0, -2 * std::numbers::pi * frequency * double(i) / rate);
    return b > a ? 2 * std::abs(sum) / double(b - a) : 0;
}

class MusicEditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path(dir_.path().toStdString());
        surroundings_ = std::make_unique<test::EditorSurroundings>(root);
        EditorEnvironment& env = surroundings_->env();
        env.toast = [this](const QString& title, const std::optional<QString>&, const QString&,
                           double) { toasts.push_back(title); };
        env.logError = [](const std::string&) {};
        env.exporter = standardExporter();
        env.writeEvents = [](const RecEvents&, const fs::path&) {};
        writeSpeakingRecording(root / "talk.mp4");
        test::FixtureMovie song;
        song.sounds.push_back({musicTone, 0.5, 48000, 2.5, 0});
        test::writeFixtureMovie(root / "song.m4a", song);
    }

    void TearDown() override
    {
        test::closeOpenEditors();
        surroundings_.reset();
    }

    TrimView* open()
    {
        return test::openLoadedEditor(QString::fromStdString((root / "talk.mp4").string()),
                                      [this](const QString& file) { saved.push_back(file); });
    }

    // Sets the music to `file` and waits until the editor has looked for it.
    static void chooseFile(TrimView& view, const QString& file)
    {
        bool loaded = false;
        view.musicController().onLoaded = [&] { loaded = true; };
        view.document().chooseMusic(file.toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000));
        view.musicController().onLoaded = nullptr;
    }

    QString song() const { return QString::fromStdString((root / "song.m4a").string()); }

    fs::path root;
    std::vector<QString> saved;
    std::vector<QString> toasts;

private:
    QTemporaryDir dir_;
    std::unique_ptr<test::EditorSurroundings> surroundings_;
};

using TrimViewMusic = MusicEditorFixture;

} // namespace

TEST_F(TrimViewMusic, MusicIsHeardInTheSavedVideoAndLoweredUnderSpeech)
{
    TrimView* view = open();
    ASSERT_TRUE(view);
    // The scan finds the voice, widened by 0.15 s on both sides.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->musicController().speech().empty(); }, 20000));
    ASSERT_EQ(view->musicController().speech().size(), 1u);
    EXPECT_NEAR(view->musicController().speech()[0].first, voiceFrom - 0.15, 0.06);
    EXPECT_NEAR(view->musicController().speech()[0].second, voiceTo + 0.15, 0.06);

    chooseFile(*view, song());
    EXPECT_EQ(view->musicController().url(), song());
    EXPECT_TRUE(view->canSave()); // music alone makes the edit worth saving
    view->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saved.empty() || !toasts.empty(); }, 120000));
    ASSERT_EQ(saved.size(), 1u) << (toasts.empty() ? "" : toasts[0].toStdString());
    EXPECT_TRUE(saved[0].endsWith(QStringLiteral("talk_edited.mp4"))) << saved[0].toStdString();

    const test::ProbedMovie probed = test::probeMovie(saved[0].toStdString());
    int stream = -1;
    for (std::size_t i = 0; i < probed.streams.size(); ++i)
        if (probed.streams[i].type == "audio")
            stream = int(i);
    ASSERT_GE(stream, 0);
    int rate = 0;
    const std::vector<float> sound = test::decodeAudioMono(saved[0].toStdString(), stream, &rate);
    // Between the fade-in and the lowering the music plays at the volume (0.25 of a 0.5 tone),
    // looped past its own 2.5 s; under the voice it is down to 0.3 of that; the voice is there.
    const double full = amplitudeOf(sound, rate, musicTone, 1.6, 2.5);
    const double under = amplitudeOf(sound, rate, musicTone, 3.0, 3.9);
    EXPECT_NEAR(full, 0.125, 0.03);
    EXPECT_NEAR(under / full, 0.3, 0.06);
    EXPECT_GT(amplitudeOf(sound, rate, musicTone, 2.6, 2.75), under); // on its way down
    EXPECT_NEAR(amplitudeOf(sound, rate, voiceTone, 3.1, 3.9), 0.3, 0.06);
    EXPECT_LT(amplitudeOf(sound, rate, voiceTone, 1.6, 2.5), 0.01);
}

TEST_F(TrimViewMusic, ALaterChoiceWinsAndAMissingFileIsToldOnce)
{
    TrimView* view = open();
    ASSERT_TRUE(view);
    // A built-in song still being rendered, then a file at once: the song's late answer is
    // dropped.
    MusicLook focus = view->document().edit().music;
    focus.on = true;
    focus.source = MusicLook::Source::builtin("focus");
    view->popovers().changeMusic(focus, false);
    chooseFile(*view, song());
    const std::optional<QString> cached =
        MusicStore::builtinURL(QStringLiteral("focus"), MusicStore::folder());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(*cached); }, 60000));
    QTest::qWait(100);
    EXPECT_EQ(view->musicController().url(), song());
    ASSERT_TRUE(view->musicController().preview());
    EXPECT_EQ(view->musicController().preview()->url(), song());

    // A file that is gone: the notice, and music is not active, so nothing is mixed.
    chooseFile(*view, QString::fromStdString((root / "gone.mp3").string()));
    EXPECT_EQ(toasts, std::vector<QString>{QStringLiteral("That music can't be played")});
    EXPECT_EQ(view->musicController().url(), std::nullopt);
    // Turning it off says nothing more.
    MusicLook off = view->document().edit().music;
    off.on = false;
    view->popovers().changeMusic(off, false);
    QTest::qWait(50);
    EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(TrimViewMusic, AVolumeDragIsOneUndoStepAndUndoRefreshesThePanel)
{
    TrimView* view = open();
    ASSERT_TRUE(view);
    view->popovers().showMusic();
    QWidget* popover = view->popovers().shown(TrimView::Popover::music);
    ASSERT_TRUE(popover);
    auto* panel = popover->findChild<MusicPanel*>();
    ASSERT_TRUE(panel);
    const std::size_t steps = view->document().undoStack().size();
    MusicLook look = view->document().edit().music;
    for (double volume : {0.3, 0.45, 0.6}) {
        look.volume = volume;
        panel->onChange(look, true);
    }
    panel->onChange(look, false);
    EXPECT_EQ(view->document().undoStack().size(), steps + 1);
    EXPECT_DOUBLE_EQ(panel->look().volume, 0.6);
    view->undoMove(false);
    EXPECT_DOUBLE_EQ(view->document().edit().music.volume, 0.25);
    EXPECT_DOUBLE_EQ(panel->look().volume, 0.25);
}

} // namespace zevrin
