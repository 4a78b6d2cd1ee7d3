// The Recordings window over a folder of 1,000 recordings (one 2 s 1280x720 H.264 movie made
// with the ffmpeg program, copied under 1,000 names with dates over 60 days).
//
// firstPaint: from nothing to the first painted window: listing, grouping, laying out the grid
// and painting the visible cards (their thumbnails are only queued). Goal: below 300 ms. The
// time is the mean of the warm runs; coldFirstRunMs is the process's first window alone.
// allThumbnails: every card's thumbnail loaded (two at a time, as the window does); the counters
// give the time and the growth of the resident memory.
// scrollThrough: the window shown at 960x660 and scrolled from the first card to the last, half a
// screen every 60 ms (about half a minute for the thousand), then left still. Counters: the
// pictures the window holds at the end (pictureMB) and at most while scrolling (peakPictureMB),
// the growth of the resident memory, and the seconds from the stop until every card on screen
// shows its picture (visibleFillSeconds; the wait gives up at 150 s). Goals: below 150 MB of
// pictures, visible cards filled within 1 s of stopping.
//
// Run build/bench/zevrin_library_bench (offscreen; needs the ffmpeg program).

#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Library/LibraryGrid.h"
#include "Library/LibraryThumbs.h"
#include "Library/LibraryView.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

#include <unistd.h>

namespace zevrin {

namespace {

constexpr int libraryRecordings = 1000;

QTemporaryDir& libraryBenchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

QString recordingsFolder()
{
    static const QString folder = [] {
        const QString dir = libraryBenchFolder().filePath("Videos/Zevrin");
        QDir().mkpath(dir);
        const QString movie = libraryBenchFolder().filePath("source.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                "testsrc2=size=1280x720:rate=30:duration=2", "-c:v", "libx264",
                                "-crf", "38", "-g", "30", "-pix_fmt", "yuv420p", movie});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
            return QString();
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < libraryRecordings; ++i) {
            const QString name = dir + QString("/Zevrin %1.mp4").arg(i, 4, 10, QChar('0'));
            if (!QFile::copy(movie, name))
                return QString();
            QFile file(name);
            if (!file.open(QIODevice::ReadWrite) ||
                !file.setFileTime(now.addSecs(-qint64(i) * 5200),
                                  QFileDevice::FileModificationTime))
                return QString();
        }
        return dir;
    }();
    return folder;
}

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

void firstPaint(benchmark::State& state)
{
    const QString folder = recordingsFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    QImage target(960, 660, QImage::Format_ARGB32_Premultiplied);
    // A store of its own, so the run leaves the user's settings alone.
    QTemporaryDir home;
    UserDefaults store(home.filePath(QStringLiteral("settings.json")), Clock::system());
    Toast toast(Clock::system());
    NotificationCenter notifications;
    const AppServices services{store,
                               toast,
                               notifications,
                               Clock::system(),
                               ScreenGrabber::shared(),
                               WindowLevels::shared()};
    // The first window of the process is the one a person opening the library waits for: it
    // pays for the fonts, the icons and the folder's first listing, which later runs find warm.
    bool first = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        LibraryEnvironment env = LibraryEnvironment::standard(services);
        // Gone while the clock is paused: its picture loads end with it.
        auto view = std::make_unique<LibraryView>(folder, env);
        view->resize(960, 660);
        QPainter painter(&target);
        view->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
        if (first)
            state.counters["coldFirstRunMs"] = double(timer.nsecsElapsed()) / 1e6;
        first = false;
        state.PauseTiming();
        view.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(firstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void allThumbnails(benchmark::State& state)
{
    const QString folder = recordingsFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    for (auto _ : state) {
        const double before = residentMegabytes();
        LibraryThumbs thumbs;
        const std::vector<Library::Item> items = Library::list(folder);
        QElapsedTimer timer;
        timer.start();
        for (const Library::Item& item : items)
            thumbs.info(item);
        while (thumbs.doneCount() < items.size())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.counters["seconds"] = double(timer.elapsed()) / 1000;
        state.counters["residentGrowthMB"] = residentMegabytes() - before;
        qint64 pictureBytes = 0;
        for (const Library::Item& item : items)
            if (const auto info = thumbs.info(item))
                pictureBytes += info->image.sizeInBytes();
        state.counters["pictureMB"] = double(pictureBytes) / 1e6;
    }
}
BENCHMARK(allThumbnails)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The bytes of the pictures the cache holds.
qint64 heldPictureBytes(LibraryThumbs& thumbs, const std::vector<Library::Item>&)
{
    return thumbs.pictureBytes();
}

bool visibleCardsFilled(LibraryView& view)
{
    const QRect shown = view.grid()->visibleRegion().boundingRect();
    for (const LibraryGrid::Card& card : view.grid()->cards()) {
        if (!card.rect.intersects(shown))
            continue;
        const auto info = view.thumbs()->info(card.item);
        if (!info || info->image.isNull())
            return false;
    }
    return true;
}

void scrollThrough(benchmark::State& state)
{
    const QString folder = recordingsFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    QTemporaryDir home;
    UserDefaults store(home.filePath(QStringLiteral("settings.json")), Clock::system());
    Toast toast(Clock::system());
    NotificationCenter notifications;
    const AppServices services{store,
                               toast,
                               notifications,
                               Clock::system(),
                               ScreenGrabber::shared(),
                               WindowLevels::shared()};
    for (auto _ : state) {
        const double before = residentMegabytes();
        LibraryEnvironment env = LibraryEnvironment::standard(services);
        // Gone while the clock is paused: its picture loads end with it.
        auto view = std::make_unique<LibraryView>(folder, env);
        view->resize(960, 660);
        view->show();
        QApplication::processEvents();
        QScrollBar* bar = view->scroll()->verticalScrollBar();
        const int step = std::max(1, view->scroll()->viewport()->height() / 2);
        qint64 peak = 0;
        for (int at = 0;; at = std::min(at + step, bar->maximum())) {
            bar->setValue(at);
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 60)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            peak = std::max(peak, heldPictureBytes(*view->thumbs(), view->all()));
            if (at == bar->maximum())
                break;
        }
        QElapsedTimer still;
        still.start();
        while (!visibleCardsFilled(*view) && still.elapsed() < 150000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        state.counters["visibleFillSeconds"] = double(still.elapsed()) / 1000;
        const qint64 held = heldPictureBytes(*view->thumbs(), view->all());
        state.counters["pictureMB"] = double(held) / 1e6;
        state.counters["peakPictureMB"] = double(std::max(peak, held)) / 1e6;
        state.counters["residentGrowthMB"] = residentMegabytes() - before;
        state.counters["cardsLoaded"] = double(view->thumbs()->doneCount());
        state.PauseTiming();
        view.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(scrollThrough)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

} // namespace zevrin

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
