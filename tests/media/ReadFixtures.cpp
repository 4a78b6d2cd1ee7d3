#include "ReadFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace zevrin::ReadFixtures {

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(const QString& name)
{
    return folder().filePath(name);
}

void run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
    const bool finished = process.waitForFinished(60000);
    ASSERT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << process.readAllStandardError().toStdString();
}

QString indexedPicture(int seconds)
{
    return QStringLiteral("color=c=gray:s=320x240:r=30:d=%1,format=gray,"
                          "geq=lum='if(lt(Y\\,120)\\,if(mod(floor(N/pow(2\\,floor(X/40)))\\,2)"
                          "\\,235\\,16)\\,128)'")
        .arg(seconds);
}

// Makes `name` once with `make` and answers its path.
template <class Make> QString once(const QString& name, Make make)
{
    const QString file = path(name);
    if (!QFileInfo::exists(file))
        make(file);
    return file;
}

} // namespace

QString indexed()
{
    return once("indexed.mp4", [](const QString& file) {
        run({"-f",        "lavfi",   "-i",      indexedPicture(4),
             "-f",        "lavfi",   "-i",      "sine=frequency=440:sample_rate=48000:duration=4",
             "-c:v",      "libx264", "-preset", "veryfast",
             "-pix_fmt",  "yuv420p", "-g",      "30",
             "-bf",       "2",       "-c:a",    "aac",
             "-shortest", file});
    });
}

QString rotated()
{
    return once("rotated.mp4", [](const QString& file) {
        const QString sideways = path("sideways.mp4");
        run({"-f", "lavfi", "-i", indexedPicture(2) + ",transpose=clock", "-c:v", "libx264",
             "-preset", "veryfast", "-pix_fmt", "yuv420p", sideways});
        run({"-i", sideways, "-c", "copy", "-metadata:s:v:0", "rotate=90", file});
    });
}

QString audioOnly()
{
    return once("audio.m4a", [](const QString& file) {
        run({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=5", "-c:a", "aac",
             file});
    });
}

QString videoOnly()
{
    return once("clean.mp4", [](const QString& file) {
        run({"-f", "lavfi", "-i", indexedPicture(3), "-c:v", "libx264", "-preset", "veryfast",
             "-pix_fmt", "yuv420p", file});
    });
}

QString truncated()
{
    return once("truncated.mp4", [](const QString& file) {
        QFile source(indexed());
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() / 2));
    });
}

QString textAsMovie()
{
    return once("notes.mp4", [](const QString& file) {
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("These are my notes, not a movie.\n");
    });
}

QString damagedData()
{
    return once("damaged.mp4", [](const QString& file) {
        const QString front = path("faststart.mp4");
        run({"-i", indexed(), "-c", "copy", "-movflags", "+faststart", front});
        QFile source(front);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        QRandomGenerator noise(7);
        for (qsizetype i = bytes.size() / 2; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(noise.bounded(256));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    });
}

int frameIndex(const QImage& image)
{
    if (image.width() != 320 || image.height() != 240)
        return -1;
    if (std::abs(qGray(image.pixel(20, 200)) - 128) > 24)
        return -1;
    int index = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int level = qGray(image.pixel(bit * 40 + 20, 60));
        if (level > 170)
            index |= 1 << bit;
        else if (level > 80)
            return -1;
    }
    return index;
}

} // namespace zevrin::ReadFixtures
