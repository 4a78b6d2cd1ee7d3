// GIFs made from generated movies and read back with giflib: the delays of the sampling grid,
// the loop block, the frame count, what the pictures keep of their source, and the ways a
// conversion fails or is cancelled without leaving a file behind.

#include "Export/GifMaker.h"
#include "Platform/Media/TrackDecoder.h"

#include "FixtureWriter.h"
#include "GifReadBack.h"
#include "ReadFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <numeric>

namespace zevrin {
namespace {

// Text-like stripes on the left that never change, a flat panel, and a block that moves right
// one step per frame.
void paintScreenLike(std::uint8_t* luma, int stride, int index, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = luma + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint8_t v = 200;
            if (x < width / 3)
                v = ((y / 4) % 3 == 0 && (x / 3) % 4 != 0) ? 40 : 230;
            else if (y > height / 2)
                v = 96;
            const int left = width / 3 + 4 * index;
            if (x >= left && x < left + 40 && y >= 20 && y < 80)
                v = 20;
            row[x] = v;
        }
    }
}

QString makeMovie(const QTemporaryDir& dir, const QString& name, int fps, double seconds,
                  int width = 320, int height = 240)
{
    test::FixtureVideo video;
    video.width = width;
    video.height = height;
    video.fps = fps;
    video.seconds = seconds;
    video.gop = fps;
    video.paint = [width, height](std::uint8_t* luma, int stride, int index) {
        paintScreenLike(luma, stride, index, width, height);
    };
    const QString path = dir.filePath(name);
    test::writeFixtureMovie(path.toStdString(), test::FixtureMovie{video, {}, false});
    return path;
}

// Nothing in the folder but `expected` (hidden temporary files included).
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

struct GridCase
{
    int fps;
    std::vector<int> firstDelays;
};

TEST(GifMaker, DelaysFollowTheSourceTimesOnTheSamplingGrid)
{
    const QTemporaryDir dir;
    const std::vector<GridCase> cases = {
        {60, {8, 9, 8, 8, 9, 8}},    // every fifth frame, on the grid
        {30, {10, 7, 10, 6, 10, 7}}, // frames fall on the grid unevenly
        {5, {20, 20, 20, 20, 20}},   // slower than the grid: every frame
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.fps);
        const QString movie = makeMovie(dir, QString("grid%1.mp4").arg(c.fps), c.fps, 1);
        const QString gif = dir.filePath(QString("grid%1.gif").arg(c.fps));
        GifMaker::make(movie, gif, 160, 120, GifMaker::standardFPS, {});
        const test::GifReadBack back = test::readGif(gif);
        ASSERT_TRUE(back.ok) << back.error.toStdString();
        EXPECT_EQ(back.width, 160);
        EXPECT_EQ(back.height, 120);
        EXPECT_TRUE(back.loopsForever);
        ASSERT_GE(back.delays.size(), c.firstDelays.size());
        EXPECT_EQ(std::vector<int>(back.delays.begin(),
                                   back.delays.begin() +
                                       static_cast<std::ptrdiff_t>(c.firstDelays.size())),
                  c.firstDelays);
        // The last frame lasts until the movie's end and at least one step, so the delays add
        // up to the movie's length or up to a step more.
        const int total = std::accumulate(back.delays.begin(), back.delays.end(), 0);
        EXPECT_GE(total, 100);
        EXPECT_LE(total, 109);
        EXPECT_EQ(back.frames.size(), c.fps == 5 ? 5U : 12U);
        for (bool local : back.localMaps)
            EXPECT_TRUE(local);
    }
}

TEST(GifMaker, AMovieShorterThanOneStepGivesOneFrameOfOneStep)
{
    const QTemporaryDir dir;
    const QString movie = makeMovie(dir, "short.mp4", 20, 0.05);
    const QString gif = dir.filePath("short.gif");
    GifMaker::make(movie, gif, 64, 48, GifMaker::standardFPS, {});
    const test::GifReadBack back = test::readGif(gif);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(back.delays, std::vector<int>{8});
    EXPECT_TRUE(back.loopsForever);
}

TEST(GifMaker, DelaysOfCloseSamplesAreAtLeastTwoHundredths)
{
    // At 60 samples a second a rounded end time lies 1 or 2 hundredths past the total.
    EXPECT_EQ(GifMaker::delayHundredths(0.0167, 0), 2);
    EXPECT_EQ(GifMaker::delayHundredths(0.0333, 2), 2);
    EXPECT_EQ(GifMaker::delayHundredths(0.05, 4), 2);
    EXPECT_EQ(GifMaker::delayHundredths(0.085, 4), 5);
    EXPECT_EQ(GifMaker::delayHundredths(0.125, 0), 13);  // halves away from zero
    EXPECT_EQ(GifMaker::delayHundredths(1e9, 0), 65535); // the format's longest delay
}

TEST(GifMaker, FramesStayCloseToTheirSourceAndStillAreasDoNotFlicker)
{
    const QTemporaryDir dir;
    const QString movie = makeMovie(dir, "screen.mp4", 10, 2);
    const QString gif = dir.filePath("screen.gif");
    std::vector<double> progress;
    GifMaker::make(movie, gif, 320, 240, GifMaker::standardFPS,
                   [&](double p) { progress.push_back(p); });
    const test::GifReadBack back = test::readGif(gif);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    ASSERT_EQ(back.frames.size(), 20U);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 1.0);

    TrackDecoder decoder(movie, 0);
    for (std::size_t i = 0; i < back.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const AVFrame* frame = decoder.next();
        ASSERT_NE(frame, nullptr);
        const QImage source = decoder.image(frame, QSize(), 0);
        // Measured: 52 dB and more on these frames (99 for the first, which is exact); a floor
        // a little below catches a wrong palette, a shifted rectangle or a lost frame.
        EXPECT_GT(test::psnr(back.frames[i], source), 48.0);
        // The stripes on the left never change. Within the first second (one run of the
        // encoder's predicted frames) their decoded pixels hardly move either, and the GIF
        // must not move them at all: no palette flicker. Throughout, every pixel there stays
        // within a few levels of its source. (The encoder's blocks next to the moving block
        // change a little: keep clear of them.)
        const QRect still(0, 0, 80, 240);
        if (i < 10) {
            EXPECT_EQ(back.frames[i].copy(still), back.frames[0].copy(still));
        }
        int worst = 0;
        for (int y = still.top(); y <= still.bottom(); ++y)
            for (int x = still.left(); x <= still.right(); ++x)
                worst = std::max(worst, std::abs(qGreen(back.frames[i].pixel(x, y)) -
                                                 qGreen(source.pixel(x, y))));
        EXPECT_LE(worst, 6);
    }
}

TEST(GifMaker, ReplacesAnExistingFileAndLeavesNoTemporaryFile)
{
    const QTemporaryDir sources;
    const QString movie = makeMovie(sources, "movie.mp4", 10, 0.5);
    const QTemporaryDir out;
    const QString gif = out.filePath("movie.gif");
    {
        QFile old(gif);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a gif");
    }
    GifMaker::make(movie, gif, 80, 60, GifMaker::standardFPS, {});
    EXPECT_TRUE(test::readGif(gif).ok);
    EXPECT_EQ(folderEntries(out.path()), QStringList{"movie.gif"});
}

struct FailureCase
{
    const char* name;
    QString source;
    int width;
    int height;
    GifMaker::Failure::Case expected;
};

TEST(GifMaker, BadSourcesAndImpossibleSizesFailWithTheirCaseAndWriteNothing)
{
    const QTemporaryDir dir;
    const QString movie = makeMovie(dir, "fine.mp4", 10, 0.5);
    const QString bomb = dir.filePath("bomb.mov");
    test::writePictureBomb(bomb.toStdString(), 30000, 30000, 3);
    using Case = GifMaker::Failure::Case;
    const std::vector<FailureCase> cases = {
        {"sound only", ReadFixtures::audioOnly(), 80, 60, Case::read},
        {"text named .mp4", ReadFixtures::textAsMovie(), 80, 60, Case::read},
        {"cut short", ReadFixtures::truncated(), 80, 60, Case::read},
        {"missing", dir.filePath("missing.mp4"), 80, 60, Case::read},
        {"huge declared picture", bomb, 80, 60, Case::read},
        {"no width", movie, 0, 60, Case::write},
        {"wider than a GIF", movie, 70000, 60, Case::write},
        {"more pixels than any movie", movie, 60000, 60000, Case::write},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir out;
        try {
            GifMaker::make(c.source, out.filePath("out.gif"), c.width, c.height,
                           GifMaker::standardFPS, {});
            ADD_FAILURE() << "no failure";
        } catch (const GifMaker::Failure& failure) {
            EXPECT_EQ(failure.kind(), c.expected);
            EXPECT_FALSE(failure.description().isEmpty());
        }
        EXPECT_TRUE(folderEntries(out.path()).isEmpty());
    }
    // A folder that does not exist cannot take the file.
    try {
        GifMaker::make(movie, dir.filePath("no/such/folder/out.gif"), 80, 60, GifMaker::standardFPS,
                       {});
        ADD_FAILURE() << "no failure";
    } catch (const GifMaker::Failure& failure) {
        EXPECT_EQ(failure.kind(), Case::write);
    }
}

TEST(GifMaker, CancellingMidwayEndsWithTheCancelErrorAndLeavesNothing)
{
    const QTemporaryDir sources;
    const QString movie = makeMovie(sources, "long.mp4", 10, 2);
    const QTemporaryDir out;
    std::atomic<bool> cancel{false};
    int calls = 0;
    EXPECT_THROW(GifMaker::make(
                     movie, out.filePath("long.gif"), 80, 60, GifMaker::standardFPS,
                     [&](double) {
                         if (++calls == 3)
                             cancel = true;
                     },
                     &cancel),
                 MediaCancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(folderEntries(out.path()).isEmpty());
}

} // namespace
} // namespace zevrin
