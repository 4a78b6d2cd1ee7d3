// Screen grabs and text recognition, on the display of $DISPLAY (run under scripts/test-env).
//
// - RootGrab: the raw screen, 1920 × 1080.
// - GrabWithout/toolbar: the screen without one of our windows the size of the toolbar.
// - GrabWithout/overlay: the screen without a full-screen overlay panel of ours, the case of
//   text grab and of every screenshot with the ink hidden: everything is composed again.
// - TextRead: a text grab's reading of a 1000 × 300 picture of screen text as a user meets it
//   (engines loaded at launch, through the reading queue and back on the main thread), with the
//   share of its words read right; TextReadNow the recognition alone, TextReadOneWorker with a
//   single engine; TesseractCommand runs the `tesseract` command line on the same picture for
//   comparison (its time includes loading its language data).

#include "Core/Text/OcrLayout.h"
#include "Foundation/Localization/Language.h"
#include "Overlay/TextReader.h"
#include "Platform/Ocr/TextRecognizer.h"
#include "Platform/X11/ScreenGrabber.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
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

void RootGrab(benchmark::State& state)
{
    desk();
    ScreenGrabber grabber;
    for (auto _ : state) {
        GrabResult r = grabber.grabScreen(fullHd);
        if (!r.ok()) {
            state.SkipWithError("no screen");
            break;
        }
        benchmark::DoNotOptimize(r.image.constBits());
    }
}
BENCHMARK(RootGrab)->Unit(benchmark::kMillisecond);

void GrabWithout(benchmark::State& state, bool wholeOverlay)
{
    Desk& d = desk();
    ScreenGrabber grabber;
    const std::vector<std::uint32_t> leftOut =
        wholeOverlay ? std::vector<std::uint32_t>{d.overlay, d.toolbar}
                     : std::vector<std::uint32_t>{d.toolbar};
    for (auto _ : state) {
        GrabResult r = grabber.grabScreenWithout(fullHd, leftOut);
        if (!r.ok()) {
            state.SkipWithError("no screen");
            break;
        }
        benchmark::DoNotOptimize(r.image.constBits());
    }
}
BENCHMARK_CAPTURE(GrabWithout, toolbar, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrabWithout, overlay, true)->Unit(benchmark::kMillisecond);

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

QImage samplePicture()
{
    QImage image(1000, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    int y = 22;
    for (const QString& line : sampleLines) {
        painter.drawText(14, y, line);
        y += 28;
    }
    return image;
}

QStringList words(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The share of the true words that the reading has, in order (longest common subsequence).
double wordAccuracy(const QString& read)
{
    const QStringList truth = words(sampleLines.join(QLatin1Char(' ')));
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

// One text grab's reading as the user meets it in a running app: the recogniser was loaded at
// launch (and has read before), the picture goes to the reading queue and the text comes back
// through the main thread's event loop.
QString grabText(const QImage& picture)
{
    QString text;
    bool done = false;
    TextReader::read(picture, nullptr, [&](QString t, std::optional<QString>) {
        text = std::move(t);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return text;
}

void TextRead(benchmark::State& state)
{
    const QImage picture = samplePicture();
    TextReader::warmUp();
    QString text = grabText(picture); // the launch's warm-up and a first grab
    for (auto _ : state)
        text = grabText(picture);
    state.counters["word_accuracy"] = wordAccuracy(text);
}
BENCHMARK(TextRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on the calling thread alone, for the recognition itself (no queue, no event loop).
void TextReadNow(benchmark::State& state)
{
    const QImage picture = samplePicture();
    QString text = TextReader::readNow(picture, Language::en); // loads the engines
    for (auto _ : state)
        text = TextReader::readNow(picture, Language::en);
    state.counters["word_accuracy"] = wordAccuracy(text);
}
BENCHMARK(TextReadNow)->Unit(benchmark::kMillisecond)->UseRealTime();

// One engine, as before reading was split across workers.
void TextReadOneWorker(benchmark::State& state)
{
    const QImage picture = samplePicture();
    TextRecognizer engine("eng", {}, 1);
    std::vector<OcrLayout::Piece> pieces = engine.recognize(picture);
    for (auto _ : state)
        pieces = engine.recognize(picture);
    state.counters["word_accuracy"] =
        wordAccuracy(QString::fromStdString(OcrLayout::rebuild(pieces)));
}
BENCHMARK(TextReadOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void TextReadGerman(benchmark::State& state)
{
    const QImage picture = samplePicture();
    QString text = TextReader::readNow(picture, Language::de);
    for (auto _ : state)
        text = TextReader::readNow(picture, Language::de);
    state.counters["word_accuracy"] = wordAccuracy(text);
}
BENCHMARK(TextReadGerman)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading the recogniser with all its engines, as the launch's warm-up does.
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

void TesseractCommand(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.png"));
    samplePicture().save(path);
    QString text;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess p;
        // One OpenMP thread, as the app's own reading uses.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
        p.waitForFinished(60000);
        text = QString::fromUtf8(p.readAllStandardOutput());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["word_accuracy"] = wordAccuracy(text);
}
BENCHMARK(TesseractCommand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Pictures are drawn with Qt's fonts; the grabs use their own connection to $DISPLAY.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
