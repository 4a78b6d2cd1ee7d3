// Screen grabs and text recognition, on the display of $DISPLAY (run under scripts/test-env).
// At the end the run prints each grab against the raw grab and our reading against the
// `tesseract` command line, both sides of each ratio from this one run, with the machine's load.
//
// - GrabsSideBySide: every kind of grab, one of each per round in turn, against the floor, an
//   MIT-SHM read of the root into an attached segment with the reply waited for: the raw screen,
//   1920 × 1080; the screen without one of our windows the size of the toolbar; the screen
//   without a full-screen overlay panel of ours, the case of text grab and of every screenshot
//   with the ink hidden (everything is composed again). Each as a picture the caller owns and
//   as pixels looked at in place.
// - TextRead: a text grab's reading of a 1000 × 300 picture of screen text as a user meets it
//   (engines loaded at launch, through the reading queue and back on the main thread), with the
//   share of its words read right; TextReadNow the recognition alone, TextReadOneWorker with a
//   single engine; TesseractCommand runs the `tesseract` command line on the same picture for
//   comparison (its time includes loading its language data). TextRead and TesseractCommand also
//   read two harder pictures: 12-pixel interface text, dark on light and light on dark.

#include "Core/Text/OcrLayout.h"
#include "Foundation/Localization/Language.h"
#include "Overlay/TextReader.h"
#include "Platform/Ocr/TextRecognizer.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/ShmSegment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zevrin;

namespace {

// Windows of another connection: a few client windows and two of "ours".
class Desk
{
public:
    Desk()
    {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_) != 0)
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        auto make = [&](int x, int y, int w, int h, std::uint32_t colour) {
            const xcb_window_t id = xcb_generate_id(c_);
            const std::uint32_t values[] = {colour, 1};
            xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, screen->root,
                              static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                              static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
            xcb_map_window(c_, id);
            return id;
        };
        for (int i = 0; i < 6; ++i)
            make(60 + i * 150, 40 + i * 90, 900, 600,
                 0x203040u + static_cast<std::uint32_t>(i) * 0x151515u);
        toolbar = make(660, 980, 600, 64, 0xff00ffu);
        overlay = make(0, 0, 1920, 1080, 0x00ff00u);
        xcb_flush(c_);
        ScreenGrabber probe;
        for (int i = 0; i < 100; ++i) {
            const QImage shown = probe.grabScreen(QRect(700, 1000, 1, 1)).image;
            if (!shown.isNull() && (shown.pixel(0, 0) & 0xffffff) == 0x00ff00u)
                break;
            xcb_flush(c_);
            ::usleep(20000);
        }
    }
    ~Desk() { xcb_disconnect(c_); }
    xcb_connection_t* connection() const { return c_; }
    std::uint32_t toolbar = 0;
    std::uint32_t overlay = 0;

private:
    xcb_connection_t* c_ = nullptr;
};

Desk& desk()
{
    static Desk d;
    return d;
}

const QRect fullHd(0, 0, 1920, 1080);

// The floor: the server writing the root into an attached shared segment, the reply waited for,
// and no picture made of it.
class RawGrab
{
public:
    // On the connection of `desk`, which outlives it.
    explicit RawGrab(const Desk& desk) : c_(desk.connection())
    {
        if (xcb_connection_has_error(c_) != 0)
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        segment_ = ShmSegment(c_, bytes(), [this](xcb_void_cookie_t attach) {
            xcb_generic_error_t* error = xcb_request_check(c_, attach);
            std::free(error);
            return error == nullptr;
        });
    }
    ~RawGrab() { segment_.reset(); }
    bool grab()
    {
        if (!segment_)
            return false;
        auto* reply =
            xcb_shm_get_image_reply(c_,
                                    xcb_shm_get_image(c_, root_, 0, 0, 1920, 1080, ~0u,
                                                      XCB_IMAGE_FORMAT_Z_PIXMAP, segment_.seg(), 0),
                                    nullptr);
        std::free(reply);
        benchmark::DoNotOptimize(segment_.data()[0]);
        return reply != nullptr;
    }

private:
    static std::size_t bytes() { return std::size_t{1920} * 1080 * 4; }
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    ShmSegment segment_;
};

// A new grabber's first grabs open its connection, its segment and the windows' pictures; on a
// loaded machine they may miss a deadline. Returns whether the grabber works.
bool warmedUp(ScreenGrabber& grabber, const std::vector<std::uint32_t>& leftOut)
{
    for (int i = 0; i < 5; ++i) {
        if (grabber.grabScreenWithout(fullHd, leftOut).ok() && i >= 2)
            return true;
    }
    return grabber.grabScreenWithout(fullHd, leftOut).ok();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One kind of grab, with its own grabber (so that each keeps its own segment and scratch).
struct GrabKind
{
    std::string name;
    std::function<bool()> grab;
    std::vector<double> wall; // ms
    std::vector<double> cpu;  // ms of this thread
};

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::vector<GrabKind>& grabKinds()
{
    static std::vector<GrabKind> kinds;
    return kinds;
}

// Every kind of grab side by side: each round takes one of each, in an order that turns from
// round to round, so that a change of the machine's load falls on all of them alike. The raw
// grab is the floor the others are set against at the end. "own" is a picture the caller owns;
// "look" hands the pixels in the shared segment to a function without a copy.
void GrabsSideBySide(benchmark::State& state)
{
    Desk& d = desk();
    static RawGrab raw(d);
    static std::map<std::string, std::unique_ptr<ScreenGrabber>> grabbers;
    const std::vector<std::pair<std::string, std::vector<std::uint32_t>>> cases = {
        {"root", {}},
        {"without toolbar", {d.toolbar}},
        {"without overlay", {d.overlay, d.toolbar}},
    };
    std::vector<GrabKind>& kinds = grabKinds();
    kinds.clear();
    kinds.push_back({"raw root grab", [] { return raw.grab(); }, {}, {}});
    for (const auto& [name, leftOut] : cases) {
        for (const bool look : {false, true}) {
            auto& grabber = grabbers[name + (look ? " look" : " own")];
            grabber = std::make_unique<ScreenGrabber>();
            if (!warmedUp(*grabber, leftOut)) {
                state.SkipWithError("no screen");
                return;
            }
            ScreenGrabber* g = grabber.get();
            std::function<bool()> grab;
            if (look)
                grab = [g, leftOut = leftOut] {
                    return g->lookAtScreen(fullHd, leftOut, CursorInPicture::hidden,
                                           ScreenGrabber::defaultDeadline(),
                                           [](const ScreenPixels& p) {
                                               benchmark::DoNotOptimize(p.bits[0]);
                                           }) == GrabFailure::none;
                };
            else
                grab = [g, leftOut = leftOut] {
                    GrabResult r = g->grabScreenWithout(fullHd, leftOut);
                    benchmark::DoNotOptimize(r.image.constBits());
                    return r.ok();
                };
            kinds.push_back({name + (look ? ", look" : ", own"), std::move(grab), {}, {}});
        }
    }
    std::size_t round = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            GrabKind& kind = kinds[(i + round) % kinds.size()];
            const double cpu = threadCpuMs();
            const auto start = std::chrono::steady_clock::now();
            if (!kind.grab()) {
                state.SkipWithError("no screen");
                return;
            }
            kind.wall.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            kind.cpu.push_back(threadCpuMs() - cpu);
        }
        ++round;
    }
}
BENCHMARK(GrabsSideBySide)->Unit(benchmark::kMillisecond)->Iterations(400);

const QStringList sampleLines = {
    "The quick brown fox jumps over the lazy dog near the river bank.",
    "Meeting notes: review the budget, plan the launch and call Maria.",
    "Open the settings window, then choose Display and press Apply.",
    "Error 404: the page you asked for could not be found on this server.",
    "Screenshots are saved in the Pictures folder and copied at once.",
    "Total: 42 items, 3 pending, 17 shipped yesterday before noon.",
    "Please send the signed contract back by Friday, 14 March 2026.",
    "Keyboard shortcuts make every command faster to reach and use.",
    "The weather today is sunny with a light breeze from the west.",
    "Version 5.3 fixes crashes when the network drops during sync.",
};

// Interface text: menu items, labels and buttons as a settings page shows them.
const QStringList interfaceLines = {
    "File  Edit  View  Window  Help",
    "Show hidden files when browsing folders",
    "Check for updates automatically every week",
    "Save changes before closing? Don't Save  Cancel",
    "Downloads: 3 of 12 complete (1.4 GB left)",
    "Click 'Apply' to keep the new settings.",
    "Search results for \"quarterly report\" in Documents",
    "Last modified: yesterday at 16:42 by Anna",
};

struct Sample
{
    const QStringList* lines;
    int pixelSize;
    int lineStep;
    QColor ink;
    QColor paper;
    QSize size;
};

const Sample screenText{&sampleLines, 15, 28, QColor(30, 30, 30), Qt::white, QSize(1000, 300)};
const Sample smallLight{&interfaceLines, 12, 20, QColor(40, 40, 40), QColor(246, 246, 246),
                        QSize(420, 180)};
const Sample smallDark{&interfaceLines, 12, 20, QColor(220, 220, 220), QColor(36, 37, 40),
                       QSize(420, 180)};

QImage picture(const Sample& sample)
{
    QImage image(sample.size, QImage::Format_RGB32);
    image.fill(sample.paper);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(sample.pixelSize);
    painter.setFont(font);
    painter.setPen(sample.ink);
    int y = sample.lineStep - 6;
    for (const QString& line : *sample.lines) {
        painter.drawText(14, y, line);
        y += sample.lineStep;
    }
    return image;
}

QImage samplePicture()
{
    return picture(screenText);
}

QStringList words(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The share of the true words that the reading has, in order (longest common subsequence).
double wordAccuracy(const QString& read, const QStringList& lines = sampleLines)
{
    const QStringList truth = words(lines.join(QLatin1Char(' ')));
    const QStringList got = words(read);
    std::vector<std::vector<int>> lcs(static_cast<std::size_t>(truth.size()) + 1,
                                      std::vector<int>(static_cast<std::size_t>(got.size()) + 1));
    for (qsizetype i = 1; i <= truth.size(); ++i)
        for (qsizetype j = 1; j <= got.size(); ++j) {
            const auto a = static_cast<std::size_t>(i);
            const auto b = static_cast<std::size_t>(j);
            lcs[a][b] = truth[i - 1] == got[j - 1] ? lcs[a - 1][b - 1] + 1
                                                   : std::max(lcs[a - 1][b], lcs[a][b - 1]);
        }
    return static_cast<double>(lcs.back().back()) / static_cast<double>(truth.size());
}

// One text grab's reading as the user meets it in a running app: the picture goes to the
// reading queue and the text comes back through the main thread's event loop, which sleeps
// until it does.
QString grabText(const QImage& image)
{
    QString text;
    bool done = false;
    QEventLoop loop;
    TextReader::read(image, &loop, [&](QString t, std::optional<QString>) {
        text = std::move(t);
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    return text;
}

// Processor time of this process (every thread) and of the children it waited for, in seconds.
double processorSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        for (const timeval& t : {usage.ru_utime, usage.ru_stime})
            total += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    }
    return total;
}

// Times each reading of `sample` by `readOnce` and records the median and the best of them, the
// median processor time (every reading thread, or the command), and the last reading's word
// accuracy.
void timeReadings(benchmark::State& state, const Sample& sample,
                  const std::function<QString()>& readOnce)
{
    QString text;
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        const double cpuStart = processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        text = readOnce();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        cpu.push_back(processorSeconds() - cpuStart);
    }
    state.counters["median_ms"] = median(times) * 1000;
    state.counters["best_ms"] = *std::min_element(times.begin(), times.end()) * 1000;
    state.counters["cpu_ms"] = median(cpu) * 1000;
    state.counters["word_accuracy"] = wordAccuracy(text, *sample.lines);
}

// The recogniser has read before (loaded on the first grab, as after a text grab was offered).
void TextRead(benchmark::State& state, const Sample* sample)
{
    const QImage image = picture(*sample);
    grabText(image);
    timeReadings(state, *sample, [&] { return grabText(image); });
}
BENCHMARK_CAPTURE(TextRead, screen, &screenText)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);
BENCHMARK_CAPTURE(TextRead, small_light, &smallLight)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);
BENCHMARK_CAPTURE(TextRead, small_dark, &smallDark)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

// The same on the calling thread alone, for the recognition itself (no queue, no event loop).
void TextReadNow(benchmark::State& state)
{
    const QImage image = samplePicture();
    QString text = TextReader::readNow(image, Language::en); // loads the engines
    for (auto _ : state)
        text = TextReader::readNow(image, Language::en);
    state.counters["word_accuracy"] = wordAccuracy(text);
}
BENCHMARK(TextReadNow)->Unit(benchmark::kMillisecond)->UseRealTime();

// One engine, as before reading was split across workers.
void TextReadOneWorker(benchmark::State& state)
{
    const QImage image = samplePicture();
    TextRecognizer engine("eng", {}, 1);
    std::vector<OcrLayout::Piece> pieces = engine.recognize(image);
    for (auto _ : state)
        pieces = engine.recognize(image);
    state.counters["word_accuracy"] =
        wordAccuracy(QString::fromStdString(OcrLayout::rebuild(pieces)));
}
BENCHMARK(TextReadOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void TextReadGerman(benchmark::State& state)
{
    const QImage image = samplePicture();
    QString text = TextReader::readNow(image, Language::de);
    for (auto _ : state)
        text = TextReader::readNow(image, Language::de);
    state.counters["word_accuracy"] = wordAccuracy(text);
}
BENCHMARK(TextReadGerman)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading the recogniser with all its engines, as the first text grab does.
void EngineLoad(benchmark::State& state)
{
    int workers = 0;
    for (auto _ : state) {
        TextRecognizer engine("eng");
        workers = engine.workers();
    }
    state.counters["workers"] = workers;
}
BENCHMARK(EngineLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void TesseractCommand(benchmark::State& state, const Sample* sample)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.png"));
    picture(*sample).save(path);
    timeReadings(state, *sample, [&] {
        QProcess p;
        // One OpenMP thread, as the app's own reading uses.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    });
}
BENCHMARK_CAPTURE(TesseractCommand, screen, &screenText)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(TesseractCommand, small_light, &smallLight)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(TesseractCommand, small_dark, &smallDark)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The console's report, remembering each run's time and counters for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            Result& r = results_[run.benchmark_name()];
            r.milliseconds = run.GetAdjustedRealTime();
            for (const auto& [name, counter] : run.counters)
                r.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nload average (1, 5, 15 min) at the end: %s", loadAverage().c_str());
        const std::vector<GrabKind>& kinds = grabKinds();
        if (!kinds.empty() && !kinds.front().wall.empty()) {
            const GrabKind& raw = kinds.front();
            const double rawMedian = median(raw.wall);
            const double rawBest = *std::min_element(raw.wall.begin(), raw.wall.end());
            std::printf("%-24s %9s %9s %9s %13s %11s\n", "grab, 1920 x 1080", "median", "best",
                        "cpu", "median ratio", "best ratio");
            for (const GrabKind& kind : kinds) {
                const double best = *std::min_element(kind.wall.begin(), kind.wall.end());
                std::printf("%-24s %6.3f ms %6.3f ms %6.3f ms %12.2fx %10.2fx\n", kind.name.c_str(),
                            median(kind.wall), best, median(kind.cpu),
                            median(kind.wall) / rawMedian, best / rawBest);
            }
        }
        for (const char* sample : {"screen", "small_light", "small_dark"}) {
            const std::string ours =
                std::string("TextRead/") + sample + "/iterations:15/manual_time";
            const std::string theirs =
                std::string("TesseractCommand/") + sample + "/iterations:5/manual_time";
            if (!has(ours) || !has(theirs))
                continue;
            auto& us = results_[ours].counters;
            auto& them = results_[theirs].counters;
            std::printf("%-12s median %6.1f ms, best %6.1f ms, cpu %6.1f ms (tesseract median "
                        "%6.1f ms, cpu %6.1f ms), word accuracy %.3f (tesseract %.3f)\n",
                        sample, us["median_ms"], us["best_ms"], us["cpu_ms"], them["median_ms"],
                        them["cpu_ms"], us["word_accuracy"], them["word_accuracy"]);
        }
    }

    static std::string loadAverage()
    {
        std::FILE* file = std::fopen("/proc/loadavg", "r");
        char line[128] = {};
        if (file != nullptr) {
            if (std::fgets(line, sizeof line, file) == nullptr)
                line[0] = '\0';
            std::fclose(file);
        }
        return line;
    }

private:
    struct Result
    {
        double milliseconds = 0;
        std::map<std::string, double> counters;
    };

    bool has(const std::string& name) const { return results_.count(name) != 0; }

    std::map<std::string, Result> results_;
};

} // namespace

int main(int argc, char** argv)
{
    // Pictures are drawn with Qt's fonts; the grabs use their own connection to $DISPLAY.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("load average (1, 5, 15 min) at the start: %s",
                RatioReporter::loadAverage().c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    TextReader::shutDown();
    return 0;
}
