/*
 * Generates small movies on demand in one temporary folder and reads back the frame number painted
 * into their pictures. Each movie getter hands a file name and a writing lambda to `once`, which
 * runs the lambda only while that file is absent. `indexedLuma` defines the pattern that the video
 * paints draw and `frameIndex` decodes, so the two must change together. The damaged and halved
 * movies are made from the bytes of an intact one.
 */
#include "ReadFixtures.h"

#include "FixtureWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

namespace zevrin::ReadFixtures {

namespace {

QTemporaryDir& folder()
{
    // Created at the first call and shared by all fixtures; the folder is deleted with its files
    // when the static is destroyed at exit.
    static QTemporaryDir dir;
    return dir;
}

QString path(const QString& name)
{
    return folder().filePath(name);
}

// The upright picture of frame `index` at (x, y) of 320x240.
std::uint8_t indexedLuma(int x, int y, int index)
{
    if (y >= 120)
        return 128;
    // Index 5 is binary 101, so blocks 0 and 2 are bright and the rest dark. Eight blocks tell 256
    // frames apart; after that the pattern repeats.
    return ((index >> (x / 40)) & 1) != 0 ? 235 : 16;
}

test::FixtureVideo indexedVideo(double seconds)
{
    test::FixtureVideo video;
    video.fps = fps;
    video.seconds = seconds;
    // The loops assume 320x240 whatever the size fields say, so a caller that changes the size
    // must replace the paint too.
    video.paint = [](std::uint8_t* luma, int stride, int index) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                luma[y * stride + x] = indexedLuma(x, y, index);
    };
    return video;
}

test::FixtureSound sine(double frequency, double seconds)
{
    test::FixtureSound sound;
    sound.frequency = frequency;
    sound.seconds = seconds;
    return sound;
}

// Makes `name` once with `make` and answers its path.
template <class Make> QString once(const QString& name, Make make)
{
    const QString file = path(name);
    // Existence is the only test, so two fixtures sharing a name would get the same file.
    if (!QFileInfo::exists(file))
        make(std::filesystem::path(file.toStdString()));
    return file;
}

void writeIndexed(const std::filesystem::path& file, bool indexAtFront)
{
    test::FixtureMovie movie;
    movie.video = indexedVideo(4);
    movie.sounds = {sine(440, 4)};
    movie.indexAtFront = indexAtFront;
    test::writeFixtureMovie(file, movie);
}

} // namespace

QString indexed()
{
    return once("indexed.mp4", [](const auto& file) { writeIndexed(file, false); });
}

QString rotated()
{
    return once("rotated.mp4", [](const auto& file) {
        // Stored turned a quarter clockwise (240x320), with a matrix that turns it back.
        test::FixtureMovie movie;
        movie.video = indexedVideo(2);
        movie.video->width = 240;
        movie.video->height = 320;
        movie.video->displayRotation = -90;
        movie.video->paint = [](std::uint8_t* luma, int stride, int index) {
            for (int y = 0; y < 320; ++y)
                for (int x = 0; x < 240; ++x)
                    luma[y * stride + x] = indexedLuma(y, 239 - x, index);
        };
        test::writeFixtureMovie(file, movie);
    });
}

QString audioOnly()
{
    return once("audio.m4a", [](const auto& file) {
        test::FixtureMovie movie;
        movie.sounds = {sine(330, 5)};
        test::writeFixtureMovie(file, movie);
    });
}

QString videoOnly()
{
    return once("clean.mp4", [](const auto& file) {
        test::FixtureMovie movie;
        movie.video = indexedVideo(3);
        test::writeFixtureMovie(file, movie);
    });
}

QString soundEndsEarly()
{
    return once("early-end.mp4", [](const auto& file) {
        test::FixtureMovie movie;
        movie.video = indexedVideo(2);
        movie.sounds = {sine(440, 0.5)};
        test::writeFixtureMovie(file, movie);
    });
}

QString truncated()
{
    return once("truncated.mp4", [](const auto& file) {
        // Calling `indexed()` here makes the source first if no test has asked for it yet.
        QFile source(indexed());
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        QFile out(QString::fromStdString(file.string()));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() / 2));
    });
}

QString textAsMovie()
{
    return once("notes.mp4", [](const auto& file) {
        QFile out(QString::fromStdString(file.string()));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("These are my notes, not a movie.\n");
    });
}

QString damagedData()
{
    return once("damaged.mp4", [](const auto& file) {
        const auto front = std::filesystem::path(path("faststart.mp4").toStdString());
        // The index must be in front, or the noise over the second half would destroy it along
        // with the samples.
        writeIndexed(front, true);
        QFile source(QString::fromStdString(front.string()));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        // The fixed seed gives the same damage in each run.
        QRandomGenerator noise(7);
        for (qsizetype i = bytes.size() / 2; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(noise.bounded(256));
        QFile out(QString::fromStdString(file.string()));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    });
}

int frameIndex(const QImage& image)
{
    if (image.width() != 320 || image.height() != 240)
        return -1;
    // Grey may drift by 24 through encoding. In an upside-down frame this pixel falls in a block
    // of 16 or 235, far outside that range.
    if (std::abs(qGray(image.pixel(20, 200)) - 128) > 24)
        return -1;
    int index = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // Samples the middle of each block, x = 20, 60 up to 300, away from edges blurred by
        // compression. Levels from 81 to 170 are neither dark nor bright, so the frame is refused
        // rather than misread.
        const int level = qGray(image.pixel(bit * 40 + 20, 60));
        if (level > 170)
            index |= 1 << bit;
        else if (level > 80)
            return -1;
    }
    return index;
}

} // namespace zevrin::ReadFixtures
