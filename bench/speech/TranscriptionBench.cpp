// Speech recognition speed and accuracy: a minute of espeak-ng speech in an MP4 goes through the
// application's speech engine whole (reading, cutting at pauses, decoding, tightening). Reported:
// `x_realtime` (seconds of audio per second of wall time), `x_cpu` (per second of the process's
// CPU time; the engine decodes on one core, so this is the one-core speed whatever else the
// machine runs) and `word_accuracy` (the share of the spoken words heard, in order). The goal is
// at least 2x real time. The clip is generated once per run into a temporary folder.

#include "Platform/Media/MonoAudio.h"
#include "Platform/Speech/SphinxTranscriber.h"

#include "support/HeardWords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace zevrin {
namespace {

// About a minute at 135 words per minute.
const QString passage = QStringLiteral(
    "Good morning everyone. Today I want to show you how to make a short video for your team. "
    "First open the recorder and choose the part of the screen you want to share. "
    "Then press the red button and start talking. You can draw on the screen while you speak, "
    "and the pen will fade away after a few seconds. When you are done, press stop. "
    "The editor opens with your recording. Here you can cut the parts you do not need, "
    "zoom in on the clicks, and hide anything private with a blur. "
    "Captions are made from your voice on this computer, and you can fix any word by hand. "
    "When the video looks right, press save. The new file is written next to the old one, "
    "so nothing is lost. Thank you for watching, and have a nice day. "
    "If you have any questions, please send me a message and I will answer as soon as I can.");

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (!ok)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
    return ok;
}

QString clip()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString wav = dir.filePath("speech.wav");
        const QString mp4 = dir.filePath("speech.mp4");
        if (!runTool("espeak-ng", {"-s", "135", "-w", wav, passage}) ||
            !runTool("ffmpeg", {"-v", "error", "-nostdin", "-y", "-i", wav, "-c:a", "aac", mp4}))
            return QString();
        return mp4;
    }();
    return path;
}

std::vector<std::string> expectedWords()
{
    std::vector<std::string> out;
    static const QRegularExpression word(QStringLiteral("[A-Za-z']+"));
    for (auto it = word.globalMatch(passage); it.hasNext();)
        out.push_back(it.next().captured().toLower().toStdString());
    return out;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_TranscribeAMinuteOfSpeech(benchmark::State& state)
{
    const QString path = clip();
    SphinxTranscriber engine;
    if (path.isEmpty() || !engine.installed()) {
        state.SkipWithError("no speech clip or no speech model");
        return;
    }
    const std::vector<std::string> expected = expectedWords();
    const double seconds = MonoAudio::read(path, SphinxTranscriber::sampleRate)->seconds();
    std::atomic<bool> cancel{false};
    double audio = 0;
    double wall = 0;
    double cpu = 0;
    double accuracy = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds();
        const std::vector<CaptionWord> words = engine.words(path, "en_US", {}, cancel);
        wall += double(timer.nsecsElapsed()) / 1e9;
        cpu += cpuSeconds() - cpuBefore;
        accuracy = double(test::wordsHeardInOrder(expected, words)) / double(expected.size());
        audio += seconds;
        benchmark::DoNotOptimize(words.data());
    }
    state.counters["x_realtime"] = audio / wall;
    state.counters["x_cpu"] = audio / cpu;
    state.counters["word_accuracy"] = accuracy;
    state.counters["words"] = double(expected.size());
    state.counters["clip_seconds"] = seconds;
}
BENCHMARK(BM_TranscribeAMinuteOfSpeech)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
} // namespace zevrin

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
