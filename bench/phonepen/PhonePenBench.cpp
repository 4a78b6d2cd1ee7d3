// The phone pen: how long a WebSocket message takes from the loopback socket to the overlay's
// stroke call, on to a point of the stroke on a real overlay's canvas, and on until that canvas
// has painted it (p99 wanted below 5 ms), how long a 1080p screen picture takes to become the
// phone's JPEG (wanted below 20 ms), a 10-second flood of junk heads and slow bodies while
// one phone keeps drawing, and a 10-second flood of messages from devices that send laser moves
// as fast as they can while one phone draws (its p99 wanted below 50 ms, the process's growth
// below 50 MB). Run build/bench/zevrin_phonepen_bench (offscreen).

#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "PhonePen/PhonePen.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"

#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "app/PhonePenClient.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace zevrin;
using zevrin::test::maskedPenFrame;
using zevrin::test::PenClock;
using zevrin::test::PhonePenClient;
using zevrin::test::PhonePenFlooder;

namespace {

struct BenchPen
{
    std::vector<PenClock::time_point> arrivals;
    std::size_t lasers = 0;
    std::unique_ptr<PhonePen> pen;

    // `draw` is what the overlay does with each event before it counts as arrived.
    explicit BenchPen(std::function<void(const RemoteInput&)> draw = {})
    {
        PhonePen::Overlay overlay;
        overlay.remoteInput = [this, draw = std::move(draw)](const RemoteInput& input, QScreen*) {
            if (draw)
                draw(input);
            // Laser moves are the floods'; the phone draws strokes.
            if (input.tool == RemoteInput::Tool::laser)
                ++lasers;
            else
                arrivals.push_back(PenClock::now());
        };
        PhonePen::Options options;
        options.localAddress = [] { return std::optional<std::string>("127.0.0.1"); };
        options.ports = {0};
        pen = std::make_unique<PhonePen>(
            std::move(overlay), [] { return QGuiApplication::primaryScreen(); }, std::move(options),
            Clock::system());
        pen->start();
    }
    std::uint16_t port() const { return std::uint16_t(QUrl(pen->url()).port()); }
    QByteArray token() const { return pen->url().section(u'/', -1).toUtf8(); }

    std::unique_ptr<PhonePenClient> socket()
    {
        auto client = std::make_unique<PhonePenClient>(port());
        client->write("GET /ws/" + token() +
                      " HTTP/1.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        client->readUntil([](const QByteArray& r) { return r.contains("\r\n\r\n"); });
        return client;
    }
    // Sends one move (or `message`) and runs the event loop until the overlay has it; the
    // milliseconds taken.
    double drawOne(PhonePenClient& client,
                   const char* message = R"({"t":"m","x":0.5,"y":0.5,"p":0.6})")
    {
        const std::size_t before = arrivals.size();
        const auto sent = PenClock::now();
        client.write(maskedPenFrame(0x81, message));
        const auto until = sent + std::chrono::seconds(2);
        while (arrivals.size() == before && PenClock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (arrivals.size() == before)
            return 2000;
        return std::chrono::duration<double, std::milli>(arrivals.back() - sent).count();
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

void BM_PhonePenMessageToStrokePoint(benchmark::State& state)
{
    BenchPen bench;
    auto client = bench.socket();
    std::vector<double> latencies;
    for (auto _ : state)
        latencies.push_back(bench.drawOne(*client));
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
}
BENCHMARK(BM_PhonePenMessageToStrokePoint)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The overlay of one 1080p display with its canvas, as the app has it.
struct BenchOverlay
{
    QTemporaryDir folder;
    UserDefaults store{folder.filePath("settings.json"), Clock::system()};
    ManualClock clock;
    Toast toast{clock};
    NotificationCenter notifications;
    std::unique_ptr<OverlayManager> manager = std::make_unique<OverlayManager>(
        OverlayManager::Creation::withPanels,
        AppServices{store, toast, notifications, clock, ScreenGrabber::shared(),
                    WindowLevels::shared()},
        OverlayEnvironment{
            [this] { return clock.now(); }, [] { return QPointF(); },
            [] {
                return std::vector<OverlayDisplay>{{1, QRect(0, 0, 1920, 1080), nullptr}};
            }});

    std::size_t points() const
    {
        const InkStrokePtr& stroke = manager->entries().at(1).canvas->tools().pen.remoteStroke();
        return stroke ? stroke->points().size() : 0;
    }
};

// A screen-like 1080p picture: flat areas, text-like detail and a gradient.
QImage screenPicture()
{
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(QColor(236, 236, 240));
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 1920, 0);
    gradient.setColorAt(0, QColor(30, 60, 120));
    gradient.setColorAt(1, QColor(200, 90, 40));
    painter.fillRect(0, 0, 1920, 300, gradient);
    painter.setPen(Qt::black);
    for (int row = 0; row < 40; ++row)
        painter.drawText(
            40, 340 + row * 18,
            QStringLiteral("phone pen picture line %1 with some text to encode").arg(row));
    return picture;
}

// Sees the canvas paint, so a move counts as arrived once it is on the screen's picture.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

enum class Until { onStroke, painted };

// The same move, timed until the point is on the stroke of the canvas, or on until the canvas
// has painted it: what the person at the screen waits for.
void BM_PhonePenMessageToCanvasPoint(benchmark::State& state, Until until)
{
    BenchOverlay overlay;
    BenchPen bench(
        [&overlay](const RemoteInput& input) { overlay.manager->remoteInput(input, 1); });
    auto client = bench.socket();
    bench.drawOne(*client, R"({"t":"d","x":0.2,"y":0.2,"p":0.6})");
    QWidget& canvas = *overlay.manager->entries().at(1).canvas;
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    if (until == Until::painted && !canvas.isVisible()) {
        state.SkipWithError("the canvas is not shown, so it never paints");
        return;
    }
    PaintWatch watch(canvas);
    std::vector<double> latencies;
    int step = 0;
    for (auto _ : state) {
        const std::size_t before = overlay.points();
        // Each move a little further on, so that no point is dropped as a repeat.
        const std::string move = R"({"t":"m","x":)" + std::to_string(0.2 + (step++ % 600) * 0.001) +
                                 R"(,"y":0.5,"p":0.6})";
        const auto sent = PenClock::now();
        double ms = bench.drawOne(*client, move.c_str());
        bool arrived = overlay.points() > before;
        if (until == Until::painted) {
            const int paintsBefore = watch.paints;
            const auto limit = sent + std::chrono::seconds(2);
            while (watch.paints == paintsBefore && PenClock::now() < limit)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            arrived = arrived && watch.paints > paintsBefore;
            ms = std::chrono::duration<double, std::milli>(PenClock::now() - sent).count();
        }
        latencies.push_back(arrived ? ms : 2000);
    }
    bench.drawOne(*client, R"({"t":"u","x":0.8,"y":0.5,"p":0})");
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["missed"] = double(std::count(latencies.begin(), latencies.end(), 2000.0));
}
BENCHMARK_CAPTURE(BM_PhonePenMessageToCanvasPoint, on_stroke, Until::onStroke)
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PhonePenMessageToCanvasPoint, painted, Until::painted)
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

void BM_PhonePenJpeg1080p(benchmark::State& state)
{
    const QImage picture = screenPicture();
    const int maxWidth = int(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> jpeg = PhonePen::jpeg(picture, maxWidth);
        bytes = jpeg ? std::size_t(jpeg->size()) : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["KiB"] = double(bytes) / 1024;
}
// The page's usual request (1280 wide) and the largest (the full 1920 width).
BENCHMARK(BM_PhonePenJpeg1080p)->Arg(1280)->Arg(2048)->Unit(benchmark::kMillisecond);

// 64 clients that send junk heads or start bodies and stall, opened again as the server drops
// them, for 10 seconds, with the server's real limits, while one phone draws.
void BM_PhonePenFloodWhileDrawing(benchmark::State& state)
{
    for (auto _ : state) {
        BenchPen bench;
        auto phone = bench.socket();
        const double before = residentMiB();
        double peak = before;
        std::vector<std::unique_ptr<PhonePenClient>> junk(64);
        std::vector<double> latencies;
        int reopened = 0;
        const auto end = PenClock::now() + std::chrono::seconds(10);
        for (int round = 0; PenClock::now() < end; ++round) {
            for (std::size_t i = 0; i < junk.size(); ++i) {
                // Each junk client comes from its own loopback address, so the per-address
                // limit does not hide the total one.
                const std::string from = "127.0.1." + std::to_string(i % 8 + 1);
                if (!junk[i] || !junk[i]->write(QByteArray(64, 'j'))) {
                    junk[i] = std::make_unique<PhonePenClient>(bench.port(), from.c_str());
                    ++reopened;
                    if (i % 2 == 0)
                        junk[i]->write(QByteArray(8000, char('A' + i % 26)));
                    else
                        junk[i]->write("POST /i/" + bench.token() +
                                       " HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n[");
                }
            }
            latencies.push_back(bench.drawOne(*phone));
            peak = std::max(peak, residentMiB());
        }
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["drawn"] = double(latencies.size());
        state.counters["lost"] = double(std::count(latencies.begin(), latencies.end(), 2000.0));
        state.counters["reconnects"] = reopened;
        state.counters["rss_growth_MiB"] = peak - before;
    }
}
BENCHMARK(BM_PhonePenFloodWhileDrawing)->Iterations(1)->Unit(benchmark::kSecond);

// Devices on four loopback addresses send laser moves over their WebSockets as fast as the
// server reads them, for 10 seconds, while one phone draws on a real overlay's canvas.
void BM_PhonePenFloodOfMessages(benchmark::State& state)
{
    const int devices = int(state.range(0));
    for (auto _ : state) {
        BenchOverlay overlay;
        BenchPen bench(
            [&overlay](const RemoteInput& input) { overlay.manager->remoteInput(input, 1); });
        auto phone = bench.socket();
        bench.drawOne(*phone, R"({"t":"d","x":0.2,"y":0.2,"p":0.6})");
        const double before = residentMiB();
        double peak = before;
        QByteArray frames;
        for (int k = 0; k < 1000; ++k)
            frames += maskedPenFrame(0x81, R"({"t":"m","x":0.)" + QByteArray::number(100 + k) +
                                               R"(,"y":0.8,"tool":"laser"})");
        std::vector<std::unique_ptr<PhonePenFlooder>> flood;
        const char* addresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
        for (int i = 0; i < devices; ++i)
            flood.push_back(std::make_unique<PhonePenFlooder>(
                bench.port(), addresses[i % 4], bench.token(), frames, std::size_t(1) << 40));
        std::vector<double> latencies;
        int step = 0;
        const auto end = PenClock::now() + std::chrono::seconds(10);
        while (PenClock::now() < end) {
            const std::size_t points = overlay.points();
            const std::string move = R"({"t":"m","x":)" +
                                     std::to_string(0.2 + (step++ % 600) * 0.001) +
                                     R"(,"y":0.5,"p":0.6})";
            const double ms = bench.drawOne(*phone, move.c_str());
            latencies.push_back(overlay.points() > points ? ms : 2000);
            peak = std::max(peak, residentMiB());
        }
        std::size_t sent = 0;
        int upgraded = 0;
        for (const auto& device : flood) {
            sent += device->sent();
            upgraded += device->upgraded() ? 1 : 0;
        }
        flood.clear();
        bench.drawOne(*phone, R"({"t":"u","x":0.8,"y":0.5,"p":0})");
        state.counters["p50_ms"] = percentile(latencies, 0.5);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["drawn"] = double(latencies.size());
        state.counters["lost"] = double(std::count(latencies.begin(), latencies.end(), 2000.0));
        state.counters["flooding"] = upgraded;
        state.counters["flood_sent_msgs"] = double(sent) / (double(frames.size()) / 1000);
        state.counters["flood_drawn_msgs"] = double(bench.lasers);
        state.counters["rss_growth_MiB"] = peak - before;
        const PhonePen::Backlog backlog = bench.pen->peakBacklog();
        state.counters["peak_handoffs"] = backlog.handOffs;
        state.counters["peak_queued_msgs"] = backlog.messages;
    }
}
BENCHMARK(BM_PhonePenFloodOfMessages)->Arg(6)->Arg(15)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
