#include "Platform/Media/GifReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace zevrin;

namespace {

// A GIF of `frames` one-pixel frames on a canvas of width × height, built byte by byte so a
// test says exactly what the file holds. `delay` < 0 leaves out the control block.
QByteArray handMadeGif(int frames, int delay, int width = 1, int height = 1)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int v) {
        gif.append(char(v & 0xff));
        gif.append(char((v >> 8) & 0xff));
    };
    word(width);
    word(height);
    gif.append(char(0x80)).append('\0').append('\0'); // a global map of two colours
    gif.append("\xff\x00\x00\x00\x00\xff", 6);        // red, blue
    for (int i = 0; i < frames; ++i) {
        if (delay >= 0) {
            gif.append("\x21\xf9\x04\x00", 4);
            word(delay);
            gif.append("\x00\x00", 2);
        }
        gif.append(char(0x2c));
        word(0);
        word(0);
        word(1);
        word(1);
        gif.append('\0');
        gif.append("\x02\x02\x44\x01\x00", 5); // one pixel of colour 0
    }
    gif.append(char(0x3b));
    return gif;
}

QString writeGifFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(GifReader, SumsFrameDelays)
{
    QTemporaryDir dir;
    const struct
    {
        int frames;
        int delay;
        double seconds;
    } cases[] = {
        {10, -1, 1.0}, // no delay given: 0.1 s each
        {5, 2, 0.1},   // 0.02 s each, not clamped
        {4, 0, 0.4},   // a delay of 0 shows as 0.1 s
        {1, 150, 1.5},
    };
    for (const auto& c : cases) {
        const GifReader::Facts facts =
            GifReader::read(writeGifFile(dir, "t.gif", handMadeGif(c.frames, c.delay)));
        EXPECT_TRUE(facts.opened);
        EXPECT_EQ(facts.frames, c.frames);
        EXPECT_NEAR(facts.seconds, c.seconds, 1e-9) << c.frames << " × " << c.delay;
        ASSERT_FALSE(facts.first.isNull());
        EXPECT_EQ(facts.first.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(facts.size, QSize(1, 1));
    }
}

TEST(GifReader, HostileFilesGiveLittleAndNeverHang)
{
    QTemporaryDir dir;
    // Cut short inside the third frame: two frames counted, the first still shown.
    QByteArray cut = handMadeGif(3, 10);
    cut.chop(8);
    GifReader::Facts facts = GifReader::read(writeGifFile(dir, "cut.gif", cut));
    EXPECT_GE(facts.frames, 2);
    EXPECT_FALSE(facts.first.isNull());

    // A canvas of 60000 × 60000 is refused before anything is allocated.
    facts = GifReader::read(writeGifFile(dir, "huge.gif", handMadeGif(2, 10, 60000, 60000)));
    EXPECT_TRUE(facts.first.isNull());
    EXPECT_TRUE(facts.size.isEmpty());
    EXPECT_NEAR(facts.seconds, 0.2, 1e-9);

    for (const QByteArray& bytes : {QByteArray(), QByteArray("GIF89a"), QByteArray("not a gif")}) {
        facts = GifReader::read(writeGifFile(dir, "bad.gif", bytes));
        EXPECT_FALSE(facts.opened);
        EXPECT_TRUE(facts.first.isNull());
        EXPECT_EQ(facts.seconds, 0);
    }
    // A pipe under a GIF's name would block a plain open for ever.
    const QString fifo = dir.filePath("pipe.gif");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(GifReader::read(fifo).opened);
    EXPECT_FALSE(GifReader::read(dir.filePath("missing.gif")).opened);
}

TEST(GifReader, ScalesTheFirstFrameDownButReportsItsOwnSize)
{
    QTemporaryDir dir;
    const GifReader::Facts facts = GifReader::read(
        writeGifFile(dir, "wide.gif", handMadeGif(1, 10, 1280, 400)), QSize(640, 400));
    EXPECT_EQ(facts.size, QSize(1280, 400));
    EXPECT_EQ(facts.first.size(), QSize(640, 200));
}
