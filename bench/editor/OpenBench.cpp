// Opening a 10-minute 1080p recording in the editor until its first frame is shown: reading the
// container, the window and its views, the sound check's cached answer, the starting edit with
// automatic zooms, the sound device, and the player's first picture. The recording is made once
// (support/CachedRecording.h) and kept in the build folder. Run
// scripts/test-env build/bench/zevrin_editor_bench (offscreen windows; the desktop's sound
// server gives the device); report the median: --benchmark_repetitions=5.

#include "Editor/TrimEditor.h"
#include "Editor/VideoBox.h"
#include "Platform/Audio/PulseAudioSink.h"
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
    ManualClock clock;
    SoundCheck check(clock, [] { return true; });
    EditorEnvironment& env = TrimEditor::environment();
    env.sideFiles = {std::filesystem::path(home.path().toStdString()) / "events",
                     std::filesystem::path(home.path().toStdString()) / "clean"};
    env.soundCheck = &check;
    // The sound device is opened as the editor opens it; under scripts/test-env that is the
    // desktop's sound server, elsewhere the default one (none: the counter says 0).
    int devices = 0;
    env.sinks = [&devices] {
        std::unique_ptr<AudioSink> sink = openPulseAudioSink();
        devices += sink ? 1 : 0;
        return sink;
    };
    env.settings = &settings;
    env.toast = [](const QString&, const std::optional<QString>&, const QString&, double) {};
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TrimEditor::show(movie, {});
        while (TrimEditor::open().empty() ||
               TrimEditor::open().front()->view().video()->framesShown() == 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        TrimEditor::open().front()->view().onClose();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["sound_devices_opened"] = devices;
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
