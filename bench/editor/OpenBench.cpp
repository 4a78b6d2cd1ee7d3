// Opening a 10-minute 1080p recording in the editor until its first frame is shown: reading the
// container, the window and its views, the sound check's cached answer, the starting edit with
// automatic zooms, and the player's first picture. The recording is made once with our
// MediaWriter (H.264 at a low bit rate, a screen that barely changes, as screen recordings do)
// and kept in the build folder. Run build/bench/zevrin_editor_bench (offscreen; no display
// needed); report the median: --benchmark_repetitions=5.

#include "Editor/TrimEditor.h"
#include "Editor/VideoBox.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"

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

constexpr double movieSeconds = 600;
constexpr double frameRate = 30;

// The cached recording in the working folder (the build folder), made on first use.
QString longRecording()
{
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("editor-open-600s.mp4"));
    if (QFileInfo::exists(path))
        return path;
    const QString temp = path + QStringLiteral(".part.mp4");
    MediaWriter writer(temp.toStdString(), MediaFileType::mpeg4);
    VideoSettings video;
    video.width = 1920;
    video.height = 1080;
    video.averageBitRate = 600'000;
    video.maxKeyFrameInterval = 60;
    MediaWriterInput* input = writer.addVideoInput(video);
    MediaWriterInput* sound = writer.addAudioInput(AudioSettings{});
    if (!input || !sound || !writer.startWriting())
        return {};
    writer.startSession(0);
    QImage frame(1920, 1080, QImage::Format_RGB32);
    std::vector<float> silence(960 * 2, 0.0f);
    std::int64_t soundFrames = 0;
    const int frames = int(movieSeconds * frameRate);
    for (int i = 0; i < frames; ++i) {
        const double t = i / frameRate;
        while (double(soundFrames) / 48000 <= t) {
            if (!sound->waitUntilReadyForMoreMediaData() ||
                !sound->append(MediaSample::audio(AudioPcm::fromFloat(silence, 48000, 2),
                                                  double(soundFrames) / 48000)))
                return {};
            soundFrames += 960;
        }
        frame.fill(QColor(236, 238, 242));
        QPainter painter(&frame);
        painter.fillRect(200, 150, 1500, 800, Qt::white);
        painter.fillRect(240 + (i % 300) * 4, 400, 60, 40, QColor(40, 90, 200));
        painter.drawText(260, 200, QString::number(i));
        painter.end();
        if (!input->waitUntilReadyForMoreMediaData() ||
            !input->append(MediaSample::video(frame, t)))
            return {};
    }
    writer.endSession(movieSeconds);
    if (!writer.finishWriting())
        return {};
    QFile::rename(temp, path);
    return path;
}

void openToFirstFrame(benchmark::State& state)
{
    const QString movie = longRecording();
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
    env.sinks = [] { return std::unique_ptr<AudioSink>(); };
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
