/*
 * Runs the mixdown on real movie files, then probes the streams of the result and measures the
 * strength of known tones in its decoded sound. All tests share one scratch folder; several keep
 * to a subfolder so that their checks for leftover files see just their own. Two tests disturb a
 * process on purpose: one lowers the file size limit and has to put it back, the other forks a
 * child that kills itself during the mix.
 */
#include "FixtureWriter.h"
#include "MediaProbe.h"
#include "TestMovie.h"

#include "Core/Recording/RecordingsFolder.h"
#include "Recorder/AudioMixdown.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zevrin {
namespace {

// The folder is made on the first call and removed with its contents when the process exits
// normally, so file names must not clash between tests.
std::filesystem::path scratch()
{
    static QTemporaryDir dir;
    return std::filesystem::path(dir.path().toStdString());
}

// The source movies are made once per run: writing them is the slow part.
const std::filesystem::path& twoTrackMovie()
{
    static const std::filesystem::path path = [] {
        const auto p = scratch() / "two.mp4";
        test::TestMovieOptions options;
        // A quarter turn gives the video track a display matrix, so the tests can tell whether the
        // mix carries it over.
        options.transform = AffineTransform::rotation(std::numbers::pi / 2);
        test::writeTestMovie(p, options);
        return p;
    }();
    return path;
}

// Looks at the folder itself and not into its subfolders, so a leftover in another test's
// subfolder does not show up here.
std::vector<std::string> hiddenFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(AudioMixdown, MixesEveryTrackIntoOneAndCopiesTheVideo)
{
    const auto to = scratch() / "mixed.mp4";
    AudioMixdown::run(twoTrackMovie(), to);

    const auto source = test::probeMovie(twoTrackMovie());
    const auto mixed = test::probeMovie(to);
    // Stops the test here when a stream is missing, since the lines below index streams 0 and 1.
    ASSERT_EQ(mixed.streams.size(), 2u);
    const auto& v = mixed.streams[0];
    EXPECT_EQ(v.codec, "h264");
    EXPECT_TRUE(v.packets == source.streams[0].packets) << "video packets differ";
    EXPECT_TRUE(v.hasDisplayMatrix);
    EXPECT_NEAR(v.rotationDegrees, source.streams[0].rotationDegrees, 0.01);
    // The muxer rounds the reordered track's end a little differently; well under a frame.
    EXPECT_NEAR(v.durationSeconds, source.streams[0].durationSeconds, 0.01);

    const auto& a = mixed.streams[1];
    EXPECT_EQ(a.codec, "aac");
    EXPECT_EQ(a.sampleRate, 48000);
    EXPECT_EQ(a.channels, 2);
    int rate = 0;
    const auto sound = test::decodeAudioMono(to, 1, &rate);
    EXPECT_NEAR(double(sound.size()) / rate, test::movieSeconds, 0.05);
    // Two tones of equal level share the energy; a third frequency has none.
    EXPECT_GT(test::tonePower(sound, rate, test::toneA), 0.35);
    EXPECT_GT(test::tonePower(sound, rate, test::toneB), 0.35);
    EXPECT_LT(test::tonePower(sound, rate, 700), 0.01);
    EXPECT_TRUE(hiddenFiles(scratch()).empty());
}

// A microphone that stopped after half a second: the mix goes on from the other track as it is
// read instead of keeping the rest of the recording in memory until the end.
TEST(MovieMixdown, ATrackThatEndedEarlyDoesNotHoldTheMixBack)
{
    const auto folder = scratch() / "early";
    std::filesystem::create_directories(folder);
    test::TestMovieOptions options;
    options.seconds = 9;
    options.secondTrackSeconds = 0.5;
    test::writeTestMovie(folder / "early.mp4", options);

    MovieMixdown::Statistics statistics;
    MovieMixdown::run(folder / "early.mp4", folder / "mixed.mp4", {}, &statistics);
    EXPECT_GT(statistics.mostHeldSeconds, 0);
    // The second track ends at 0.5 s of 9 s, so waiting for it until the end would hold about 8.5
    // s of sound.
    EXPECT_LT(statistics.mostHeldSeconds, 4.0);
    int rate = 0;
    const auto sound = test::decodeAudioMono(folder / "mixed.mp4", 1, &rate);
    EXPECT_NEAR(double(sound.size()) / rate, options.seconds, 0.05);
    // The whole of the longer track is in the mix, its end too.
    const std::vector<float> end(sound.end() - rate, sound.end());
    // The last rate samples are the last second, where just the longer track still sounds. Its
    // tone therefore has nearly all the energy, not the half share of a two-track mix.
    EXPECT_GT(test::tonePower(end, rate, test::toneA), 0.8);
    EXPECT_TRUE(hiddenFiles(folder).empty());
}

TEST(AudioMixdown, SingleTrackIsReencodedAndOtherShapesFailCleanly)
{
    const auto folder = scratch() / "shapes";
    std::filesystem::create_directories(folder);

    test::TestMovieOptions one;
    one.audioTracks = 1;
    test::writeTestMovie(folder / "one.mp4", one);
    AudioMixdown::run(folder / "one.mp4", folder / "one-mixed.mp4");
    const auto mixed = test::probeMovie(folder / "one-mixed.mp4");
    ASSERT_EQ(mixed.streams.size(), 2u);
    EXPECT_EQ(mixed.streams[1].codec, "aac");
    int rate = 0;
    const auto sound = test::decodeAudioMono(folder / "one-mixed.mp4", 1, &rate);
    EXPECT_GT(test::tonePower(sound, rate, test::toneA), 0.8);

    test::TestMovieOptions soundOnly;
    soundOnly.withVideo = false;
    test::writeTestMovie(folder / "sound.mp4", soundOnly);
    // The target exists before the run, and its text is read back at the end to show that the
    // refused mix did not touch it.
    std::ofstream(folder / "taken.mp4") << "the user's file";

    const struct
    {
        std::filesystem::path from, to;
        std::string text;
    } failures[] = {
        {folder / "sound.mp4", folder / "a.mp4", "no video"},
        {folder / "absent.mp4", folder / "b.mp4", "No such file or directory"},
        {twoTrackMovie(), folder / "taken.mp4", "File exists"},
    };
    for (const auto& f : failures) {
        try {
            AudioMixdown::run(f.from, f.to);
            ADD_FAILURE() << "no failure for " << f.from;
        } catch (const AudioMixdown::Failure& e) {
            // The whole text is compared, so a failure for some other reason does not pass. An
            // exception of another type is not caught here and fails the test.
            EXPECT_EQ(e.description().toStdString(), f.text);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "a.mp4"));
    EXPECT_FALSE(std::filesystem::exists(folder / "b.mp4"));
    std::ifstream taken(folder / "taken.mp4");
    std::string kept;
    std::getline(taken, kept);
    EXPECT_EQ(kept, "the user's file");
    EXPECT_TRUE(hiddenFiles(folder).empty());
}

TEST(AudioMixdown, WriteFailureMidwayThrowsAndLeavesNothing)
{
    const auto folder = scratch() / "full";
    std::filesystem::create_directories(folder);
    const auto source = twoTrackMovie(); // made before the limit
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored
    // the write fails with EFBIG instead, whose message is "File too large".
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Just the soft limit drops, to 65536 bytes. The hard limit stays, so the process may raise
    // the soft one again without privileges.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string text;
    try {
        AudioMixdown::run(source, folder / "out.mp4");
    } catch (const AudioMixdown::Failure& e) {
        text = e.description().toStdString();
    }
    // Both settings hold for the whole process, so they are put back before any expectation is
    // checked and before later tests write their movies.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_NE(text.find("File too large"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(AudioMixdown, KilledMixLeavesOnlyATempFileThatTheSweepRemoves)
{
    const auto folder = scratch() / "killed";
    std::filesystem::create_directories(folder);
    // Made in the parent: if the child were the first to ask for the movie, the static path would
    // be set in the child's memory alone.
    const auto source = twoTrackMovie();
    const auto to = folder / "final.mp4";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            // SIGKILL cannot be caught, so no destructor or handler gets to clean up after the mix
            // has reported more than one second.
            AudioMixdown::run(source, to, [](double seconds) {
                if (seconds > 1.0)
                    std::raise(SIGKILL);
            });
        } catch (...) {
        }
        // Reached when the mix ends without being killed. _exit skips the static destructors
        // copied from the parent; a plain exit would remove the scratch folder that the parent
        // still uses.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a killed child from one that finished or failed and left through _exit(0).
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_FALSE(std::filesystem::exists(to));
    const auto hidden = hiddenFiles(folder);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_TRUE(hidden[0].starts_with(".saving-"));

    // The temp file is only moments old, so the sweep is handed a time eleven minutes ahead
    // instead of the test waiting.
    const auto later = std::chrono::system_clock::now() + std::chrono::minutes(11);
    const auto notes = RecordingsFolder::sweepTemp(folder, later);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].outcome, RecordingsFolder::SweepOutcome::removed);
    EXPECT_TRUE(hiddenFiles(folder).empty());
}

} // namespace
} // namespace zevrin

namespace zevrin {
namespace {

TEST(AudioMixdown, TwoLoudTracksAreHeldAtFullScale)
{
    // Two tones in step, each near full scale: their sum would reach 1.9.
    test::FixtureMovie loud;
    loud.video = test::FixtureVideo{};
    loud.video->paint = [](std::uint8_t* luma, int stride, int) {
        std::memset(luma, 128, std::size_t(stride) * 240);
    };
    loud.sounds = {test::FixtureSound{440, 0.95}, test::FixtureSound{440, 0.95}};
    const auto from = scratch() / "loud.mp4";
    test::writeFixtureMovie(from, loud);
    const auto to = scratch() / "loud-mixed.mp4";
    AudioMixdown::run(from, to);

    int rate = 0;
    const auto mixed = test::decodeAudioMono(to, 1, &rate);
    ASSERT_FALSE(mixed.empty());
    float peak = 0;
    for (float v : mixed)
        peak = std::max(peak, std::abs(v));
    // The encoder rings a little around a clipped wave; an unclamped sum peaks near 1.9.
    EXPECT_LT(peak, 1.3f);
    // The lower bound keeps a silent or much quieter mix from passing the check above.
    EXPECT_GT(peak, 0.9f);
}

} // namespace
} // namespace zevrin
