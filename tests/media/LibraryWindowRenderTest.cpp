// The Recordings window over a folder of real recordings, drawn offscreen: thumbnails made from
// movies and a GIF, a damaged movie, a zero-byte file and a text file under a movie's name.

#include "Library/LibraryEmpty.h"
#include "Library/LibraryGrid.h"
#include "Library/LibraryThumbs.h"
#include "Library/LibraryView.h"
#include "Platform/Media/GifWriter.h"
#include "ReadFixtures.h"

#include "app/LibraryViewRig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>

using namespace zevrin;
using zevrin::test::LibraryViewRig;

namespace {

// The modification time decides which day header a recording falls under, so each copy gets its
// own. A failed ASSERT leaves only this helper; the calling test goes on with the failure
// recorded.
void copyFixtureTo(const QString& from, const QString& to, const QDateTime& modified)
{
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    QFile file(to);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Writes twelve frames of 25 hundredths of a second each, the 3.0 s that the window test expects
// to read back.
void writeStripedGif(const QString& path, const QDateTime& modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    GifWriter writer(160, 100,
                     [&file](const std::uint8_t* bytes, std::size_t count) {
                         file.write(reinterpret_cast<const char*>(bytes), qint64(count));
                     },
                     {});
    for (int i = 0; i < 12; ++i) {
        QImage frame(160, 100, QImage::Format_RGB32);
        frame.fill(QColor::fromHsv(i * 30, 180, 230));
        // The hue moves 30 degrees and the bar 12 pixels per frame, so no two frames are alike.
        // The last bar starts at x = 132 and is clipped at the right edge. The temporary painter
        // ends with this statement, before the frame is handed to the writer.
        QPainter(&frame).fillRect(i * 12, 30, 30, 40, Qt::black);
        writer.add(frame, 25);
    }
    // The writer's sink writes into this file, so finish has to come before close.
    writer.finish();
    file.close();
    // Reopened as ReadWrite because WriteOnly would truncate the finished GIF. Setting the time
    // after the close also keeps buffered writes from changing it again.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

// Calls videoInfo directly, without a window, on an ordinary movie, a rotated one, a sound-only
// one and two paths that hold no movie.
TEST(LibraryThumbs, VideoFactsFromRealMovies)
{
    using LibraryThumbs = zevrin::LibraryThumbs;
    const LibraryThumbs::Info indexed = LibraryThumbs::videoInfo(ReadFixtures::indexed());
    EXPECT_NEAR(indexed.seconds, 4, 0.1);
    EXPECT_EQ(indexed.size, QSizeF(320, 240));
    ASSERT_FALSE(indexed.image.isNull());
    EXPECT_LE(indexed.image.width(), 640);
    EXPECT_LE(indexed.image.height(), 400);
    // Asked for 0.4 s; any key frame before it or a frame up to a second after will do.
    const int index = ReadFixtures::frameIndex(indexed.image);
    EXPECT_GE(index, 0);
    // Frame 12 is 0.4 s at 30 frames a second; adding fps allows the one second after it.
    EXPECT_LE(index, 12 + ReadFixtures::fps);

    // The size as stored; the picture upright.
    const LibraryThumbs::Info rotated = LibraryThumbs::videoInfo(ReadFixtures::rotated());
    EXPECT_EQ(rotated.size, QSizeF(240, 320));
    EXPECT_GE(ReadFixtures::frameIndex(rotated.image), 0);

    // Sound alone still has a length, but neither a size nor a picture.
    const LibraryThumbs::Info sound = LibraryThumbs::videoInfo(ReadFixtures::audioOnly());
    EXPECT_NEAR(sound.seconds, 5, 0.1);
    EXPECT_TRUE(sound.size.isEmpty());
    EXPECT_TRUE(sound.image.isNull());

    // Failure shows as zero seconds and a null picture, not as an exception.
    for (const QString& bad : {ReadFixtures::textAsMovie(), QString("/nonexistent/x.mp4")}) {
        const LibraryThumbs::Info info = LibraryThumbs::videoInfo(bad);
        EXPECT_EQ(info.seconds, 0);
        EXPECT_TRUE(info.image.isNull());
    }
}

// Seven files spread over four day groups go through the whole window: listing, headers, first
// paint, thumbnails arriving later, and the facts kept for each card.
TEST(LibraryView, DrawsAFolderOfRealRecordings)
{
    LibraryViewRig rig;
    // Every file time is derived from this one reading, so the distances between the files are
    // fixed.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime yesterday = now.addDays(-1);
    const QDateTime lastWeek = now.addDays(-6);
    const QDateTime lastYear = now.addYears(-1);
    copyFixtureTo(ReadFixtures::indexed(), rig.video("Demo take 1.mp4"), now.addSecs(-60));
    copyFixtureTo(ReadFixtures::rotated(), rig.video("Phone_edited.mov"), now.addSecs(-120));
    writeStripedGif(rig.video("Loop.gif"), yesterday);
    // A minute older than the GIF, which puts Loop.gif third when the newest come first; the check
    // on cards()[2] at the end relies on that.
    copyFixtureTo(ReadFixtures::damagedData(), rig.video("Damaged.mp4"), yesterday.addSecs(-60));
    copyFixtureTo(ReadFixtures::textAsMovie(), rig.video("Notes.m4v"), lastWeek);
    LibraryViewRig::write(rig.video("Empty.mp4"), QByteArray(), lastYear);
    copyFixtureTo(ReadFixtures::audioOnly(), rig.video("Voice only.mp4"), lastYear);

    LibraryView& view = rig.open(960, 900);
    view.show();
    ASSERT_EQ(view.all().size(), 7u);
    const std::vector<LibraryGrid::Header>& headers = view.grid()->headers();
    // Fatal, because the title checks index up to headers[3].
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers[0].title, "Today");
    EXPECT_EQ(headers[1].title, "Yesterday");
    // The group from a year ago has to name its own year, not the current one.
    EXPECT_FALSE(headers[3].title.contains(QString::number(now.date().year())));
    EXPECT_TRUE(headers[3].title.contains(QString::number(lastYear.date().year())));
    EXPECT_TRUE(view.subText().startsWith("7 recordings  ·  "));
    EXPECT_TRUE(view.empty()->isHidden());

    // The first paint asks for the pictures; they arrive afterwards, each file read once.
    QImage first = view.grab().toImage();
    EXPECT_FALSE(first.isNull());
    view.grid()->grab(); // every card drawn once, so every picture is asked for
    // Files without a picture count as done too; otherwise the text file and the empty one would
    // keep this from reaching 7.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.thumbs()->doneCount() == 7; }, 60000));
    // Grabbed again now that the thumbnails are in; the first grab could be taken before they
    // arrived.
    const QImage shot = view.grab().toImage();
    ASSERT_TRUE(
        view.grid()->grab().toImage().save(QDir::temp().filePath("zevrin-library-grid.png")));
    const QString png = QDir::temp().filePath("zevrin-library-window.png");
    ASSERT_TRUE(shot.save(png));
    std::cout << "drawn: " << png.toStdString() << "\n";

    for (const LibraryGrid::Card& card : view.grid()->cards()) {
        const std::optional<LibraryThumbs::Info> info = view.thumbs()->info(card.item);
        // Every file must have an answer, even when that answer holds no picture. This tells a
        // failed thumbnail from one that was never made.
        ASSERT_TRUE(info) << card.item.fileName().toStdString();
        const bool picture = !info->image.isNull();
        const QString name = card.item.fileName();
        const bool expected = name == "Demo take 1.mp4" || name == "Phone_edited.mov" ||
                              name == "Loop.gif" || name == "Damaged.mp4";
        if (name != "Damaged.mp4") { // what survives of it depends on where the noise fell
            EXPECT_EQ(picture, expected) << name.toStdString();
        }
    }
    const std::optional<LibraryThumbs::Info> gif =
        view.thumbs()->info(view.grid()->cards()[2].item);
    ASSERT_TRUE(gif);
    // 12 frames of 0.25 s each.
    EXPECT_NEAR(gif->seconds, 3.0, 1e-6);
    EXPECT_EQ(gif->size, QSizeF(160, 100));
}
