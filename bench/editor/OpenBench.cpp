// Opening a 10-minute 1080p recording in the editor until its first frame is shown: reading the
// container, the window and its views, the sound check on the sound server, the starting edit
// with automatic zooms, and the player's first picture. The recording is made once
// (support/CachedRecording.h) and kept in the build folder. Run
// scripts/test-env build/bench/zevrin_editor_bench (offscreen windows; the desktop's sound
// server gives the device); report the median: --benchmark_repetitions=5.

#include "Editor/TrimEditor.h"
#include "Editor/VideoBox.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"
#include "support/CachedRecording.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <vector>

using namespace zevrin;

namespace {

void openToFirstFrame(benchmark::State& state)
{
    const QString movie = bench::cachedRecording(QStringLiteral("editor-open-600s.mp4"), {});
    if (movie.isEmpty()) {
        state.SkipWithError("the recording could not be written");
        return;
    }
    QTemporaryDir home;
    UserDefaults settings(home.filePath(QStringLiteral("settings.json")), Clock::system());
    EditorEnvironment& env = TrimEditor::environment();
    env.sideFiles = {std::filesystem::path(home.path().toStdString()) / "events",
                     std::filesystem::path(home.path().toStdString()) / "clean"};
    env.settings = &settings;
    env.toast = [](const QString&, const std::optional<QString>&, const QString&, double) {};
    // The editor asks whether the sound output answers before its preview plays: the real probe
    // plays a silent buffer on the sound server (under scripts/test-env, the desktop's). Each
    // opening gets a check of its own, as one opened a while after the last does; the time runs
    // until the first frame is shown and the check has answered.
    // A probe that hangs in the sound server is left behind by the check: what it counts must
    // outlive this function.
    static std::atomic<int> probed{0};
    static std::atomic<int> answered{0};
    const int probedAtStart = probed;
    const int answeredAtStart = answered;
    SoundCheck* const appCheck = env.soundCheck;
    for (auto _ : state) {
        SoundCheck check(Clock::system(), [] {
            const bool ok = SoundCheck::pulseAudioProbe();
            answered += ok ? 1 : 0;
            ++probed;
            return ok;
        });
        env.soundCheck = &check;
        const int probedBefore = probed;
        QElapsedTimer timer;
        timer.start();
        TrimEditor::show(movie, {});
        while (TrimEditor::open().empty() ||
               TrimEditor::open().front()->view().video()->framesShown() == 0 ||
               (probed == probedBefore && timer.elapsed() < 5000))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        TrimEditor::open().front()->view().onClose();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        env.soundCheck = appCheck;
    }
    state.counters["sound_checks"] = probed - probedAtStart;
    state.counters["sound_output_answered"] = answered - answeredAtStart;
}

} // namespace

BENCHMARK(openToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
