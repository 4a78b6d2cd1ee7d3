/*
 * Runs RecordingFiles against real files in a temporary folder tree and checks that a recording
 * and its side files are renamed, duplicated, trashed and put back together without overwriting
 * what is already there. The tests create a recording, call one operation, then compare folder
 * listings and file contents. Since a side file holds its original name as its content, a moved or
 * copied file can be traced back to its source. The rename tests with typed names first ask
 * Library for a free target and pass that target on. Trashing goes outside the temporary tree,
 * into the trash of the user's data location.
 */
#include "Library/RecordingFiles.h"
#include "Library/Library.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace zevrin;

namespace {

// A recordings folder with its two side-file folders, all in one temporary place.
struct SideFileFolders
{
    // Declared first because the paths below are built from it in member order. It is also
    // destroyed last, and the whole tree goes with it.
    QTemporaryDir root;
    QString videos = root.filePath("Videos/Zevrin");
    QString events = root.filePath("data/Zevrin/rec-events");
    QString clean = root.filePath("data/Zevrin/rec-clean");
    // Takes the events folder first, then the clean folder. Both strings have to be initialised by
    // now, so this member must stay below them.
    RecordingFiles files{RecordingSideFiles{QFile::encodeName(events).toStdString(),
                                            QFile::encodeName(clean).toStdString()}};

    SideFileFolders()
    {
        QDir().mkpath(videos);
        QDir().mkpath(events);
        QDir().mkpath(clean);
    }

    QString video(const QString& name) const { return videos + "/" + name; }

    // Replaces the content if the file exists. ASSERT_TRUE needs a void function and leaves only
    // this helper, so a failed open marks the test as failed but the test runs on.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    // Gives "<missing>" for a file that can't be opened, so that a comparison tells it apart from
    // an empty file.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // A recording with all six side files, each holding its own name.
    void recordingWithSides(const QString& name)
    {
        write(video(name), "movie");
        for (const QString& side : files.sideFiles(video(name)))
            write(side, QFileInfo(side).fileName().toUtf8());
    }

    // Hidden files are listed too, so a leftover temporary file makes an exact comparison fail.
    // Sorting is by character: "Demo copy.mp4" comes before "Demo.mp4" because a space sorts
    // before a dot.
    QStringList entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

} // namespace

TEST(RecordingFiles, SideFilesInTheirOrderAndCompanionsThatExist)
{
    SideFileFolders f;
    const QString demo = f.video("Demo.mp4");
    const QStringList sides = f.files.sideFiles(demo);
    EXPECT_EQ(sides, (QStringList{f.clean + "/Demo.mov", f.clean + "/Demo.cam.mov",
                                  f.events + "/Demo.pointer.json", f.events + "/Demo.camera.json",
                                  f.events + "/Demo.json", f.videos + "/Demo.srt"}));
    // Written in the opposite order to the list, so the expected result shows that companions
    // follow the order of sideFiles, not that of creation.
    SideFileFolders::write(sides[4], "{}");
    SideFileFolders::write(sides[1], "cam");
    EXPECT_EQ(f.files.companions(demo), (QStringList{sides[1], sides[4]}));
    // The subtitle file matches by base name, yet a GIF is expected to have no companions, even
    // with its extension in capitals.
    SideFileFolders::write(f.video("A.srt"), "1");
    EXPECT_TRUE(f.files.companions(f.video("A.GIF")).isEmpty());
}

TEST(RecordingFiles, NameTakenComparesExtensionsWithoutCase)
{
    SideFileFolders f;
    // This one file blocks "Demo" for .mov and .gif as well. The base name is still compared with
    // case, so "demo" stays free.
    SideFileFolders::write(f.video("Demo.MP4"), "x");
    // A side file without its recording also holds the name: Left.mp4 would otherwise pick up a
    // stranger's Left.json.
    SideFileFolders::write(f.events + "/Left.json", "{}");
    // A dangling link still holds its name.
    ASSERT_TRUE(QFile::link(f.root.filePath("nowhere"), f.video("Link.mp4")));
    EXPECT_TRUE(f.files.nameTaken(f.video("Demo.mov")));
    EXPECT_TRUE(f.files.nameTaken(f.video("Demo.gif")));
    EXPECT_FALSE(f.files.nameTaken(f.video("demo.mov")));
    EXPECT_TRUE(f.files.nameTaken(f.video("Left.mp4")));
    EXPECT_TRUE(f.files.nameTaken(f.video("Link.mp4")));
    EXPECT_FALSE(f.files.nameTaken(f.video("Fresh.mp4")));
}

TEST(RecordingFiles, RenameMovesEverySideFileAfterTheRecording)
{
    SideFileFolders f;
    f.recordingWithSides("Demo.mp4");
    f.files.rename(f.video("Demo.mp4"), f.video("Take.mp4"));
    EXPECT_EQ(f.entries(f.videos), (QStringList{"Take.mp4", "Take.srt"}));
    EXPECT_EQ(f.entries(f.clean), (QStringList{"Take.cam.mov", "Take.mov"}));
    EXPECT_EQ(f.entries(f.events),
              (QStringList{"Take.camera.json", "Take.json", "Take.pointer.json"}));
    // Each side file is the same file under its new name.
    EXPECT_EQ(SideFileFolders::read(f.clean + "/Take.cam.mov"), "Demo.cam.mov");
    EXPECT_EQ(SideFileFolders::read(f.video("Take.mp4")), "movie");
}

TEST(RecordingFiles, RenameNeverOverwrites)
{
    SideFileFolders f;
    f.recordingWithSides("Demo.mp4");
    // Occupies one of the six new side names. That must neither stop the rename nor lose the side
    // file that can't move.
    SideFileFolders::write(f.events + "/Take.json", "someone else's");
    f.files.rename(f.video("Demo.mp4"), f.video("Take.mp4"));
    // The side file whose new name is used keeps its old name; the rest follow.
    EXPECT_EQ(SideFileFolders::read(f.events + "/Take.json"), "someone else's");
    EXPECT_EQ(SideFileFolders::read(f.events + "/Demo.json"), "Demo.json");
    EXPECT_EQ(SideFileFolders::read(f.events + "/Take.pointer.json"), "Demo.pointer.json");

    // The recording itself: the move fails and nothing else moves.
    f.recordingWithSides("One.mp4");
    SideFileFolders::write(f.video("Two.mp4"), "other");
    // Unlike an occupied side name, an occupied recording name is an error. One.mov staying put
    // shows that no side file moves ahead of a recording that can't.
    EXPECT_THROW(f.files.rename(f.video("One.mp4"), f.video("Two.mp4")), std::system_error);
    EXPECT_EQ(SideFileFolders::read(f.video("Two.mp4")), "other");
    EXPECT_EQ(SideFileFolders::read(f.clean + "/One.mov"), "One.mov");
    EXPECT_FALSE(QFile::exists(f.clean + "/Two.mov"));
}

TEST(RecordingFiles, CaseOnlyRenameKeepsADifferentFileOfThatSpelling)
{
    SideFileFolders f;
    f.recordingWithSides("Take.mp4");
    // 'take.mp4' is free: the rename happens through a hidden name and leaves none behind.
    const std::optional<QString> target = Library::renamed(
        f.video("Take.mp4"), "take", [&](const QString& p) { return f.files.nameTaken(p); },
        RecordingFiles::sameFile);
    // Must stop the test when there is no target, since the next line dereferences it. The typed
    // "take" has no extension; the target keeps .mp4.
    ASSERT_EQ(target, f.video("take.mp4"));
    f.files.rename(f.video("Take.mp4"), *target);
    EXPECT_EQ(f.entries(f.videos), (QStringList{"take.mp4", "take.srt"}));
    EXPECT_EQ(f.entries(f.clean), (QStringList{"take.cam.mov", "take.mov"}));

    // Now 'Take.mp4' appears beside 'take.mp4': renaming either onto the other is refused and
    // a forced move fails without touching either file.
    SideFileFolders::write(f.video("Take.mp4"), "another take");
    // Both spellings now exist as separate files, so this is no longer a mere change of case and
    // there is no target to offer.
    EXPECT_EQ(Library::renamed(
                  f.video("Take.mp4"), "take",
                  [&](const QString& p) { return f.files.nameTaken(p); }, RecordingFiles::sameFile),
              std::nullopt);
    // Calls move directly, past the name check in Library::renamed, to show that the move itself
    // refuses an existing target.
    EXPECT_THROW(RecordingFiles::move(f.video("Take.mp4"), f.video("take.mp4")), std::system_error);
    EXPECT_EQ(SideFileFolders::read(f.video("Take.mp4")), "another take");
    EXPECT_EQ(SideFileFolders::read(f.video("take.mp4")), "movie");
    EXPECT_EQ(f.entries(f.videos), (QStringList{"Take.mp4", "take.mp4", "take.srt"}));
}

TEST(RecordingFiles, LongDevanagariNameTakesItsSideFilesAlong)
{
    SideFileFolders f;
    f.recordingWithSides("Demo.mp4");
    QString typed;
    // The word and its space make 11 characters, so 19 rounds give 209, cut to 200. Devanagari
    // letters take 3 bytes in UTF-8, which makes 18 × 31 + 6 = 564 bytes, well above the 255 that
    // common file systems allow for a name.
    while (typed.size() < 200)
        typed += QStringLiteral("रिकॉर्डिंग ");
    typed.truncate(200);
    const std::optional<QString> target = Library::renamed(
        f.video("Demo.mp4"), typed, [&](const QString& p) { return f.files.nameTaken(p); },
        RecordingFiles::sameFile);
    ASSERT_TRUE(target);
    f.files.rename(f.video("Demo.mp4"), *target);
    const QString base = QFileInfo(*target).completeBaseName();
    EXPECT_TRUE(QFile::exists(*target));
    // The shortened base must leave room for the longest side ending as well: ".pointer.json"
    // takes 13 bytes where ".mp4" takes 4.
    for (const QString& side : f.files.sideFiles(*target))
        EXPECT_TRUE(QFile::exists(side)) << side.toStdString();
    // Exact counts show that nothing is left behind under the old name.
    EXPECT_EQ(f.entries(f.clean).size(), 2);
    EXPECT_EQ(f.entries(f.events).size(), 3);
    // And its copy, with a Hindi "copy", fits too.
    const QString copy = Library::duplicateName(
        *target, QStringLiteral("कॉपी"), [&](const QString& p) { return f.files.nameTaken(p); });
    f.files.duplicate(*target, copy);
    for (const QString& side : f.files.sideFiles(copy))
        EXPECT_TRUE(QFile::exists(side)) << side.toStdString();
    // Shortening has to keep the beginning of what was typed.
    EXPECT_TRUE(base.startsWith(QStringLiteral("रिकॉर्डिंग")));
}

TEST(RecordingFiles, DuplicateCopiesSideFilesAndIsTheNewest)
{
    SideFileFolders f;
    f.recordingWithSides("Demo.mp4");
    QFile old(f.video("Demo.mp4"));
    // ReadWrite keeps the content, and setFileTime needs an open file.
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // With the original three days old, the copy can come first in the list only if it gets a
    // newer time than its source.
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                QFileDevice::FileModificationTime));
    old.close();
    // Occupies one side name of the copy. The duplicate must go through and leave this file as it
    // is.
    SideFileFolders::write(f.clean + "/Demo copy.cam.mov", "taken");
    f.files.duplicate(f.video("Demo.mp4"), f.video("Demo copy.mp4"));
    EXPECT_EQ(SideFileFolders::read(f.video("Demo copy.mp4")), "movie");
    EXPECT_EQ(SideFileFolders::read(f.events + "/Demo copy.json"), "Demo.json");
    EXPECT_EQ(SideFileFolders::read(f.clean + "/Demo copy.cam.mov"), "taken");
    EXPECT_EQ(SideFileFolders::read(f.video("Demo.mp4")), "movie");
    const std::vector<Library::Item> items = Library::list(f.videos);
    // Two items from four files: the subtitle files don't count as recordings.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items.front().fileName(), "Demo copy.mp4");
    // No half copy is ever left under a name, nor a temporary file.
    EXPECT_THROW(f.files.duplicate(f.video("Demo.mp4"), f.video("Demo copy.mp4")),
                 std::system_error);
    EXPECT_THROW(f.files.duplicate(f.video("Missing.mp4"), f.video("M copy.mp4")),
                 std::system_error);
    // After both failures the folder is as the first duplicate left it, with no "M copy" and no
    // hidden file.
    EXPECT_EQ(f.entries(f.videos),
              (QStringList{"Demo copy.mp4", "Demo copy.srt", "Demo.mp4", "Demo.srt"}));
}

TEST(RecordingFiles, TrashAndPutBackLeaveNoTrashEntry)
{
    SideFileFolders f;
    f.recordingWithSides("Demo.mp4");
    const QString video = f.video("Demo.mp4");
    // Seven paths: the recording first, then its six side files. The check after putting back
    // relies on that order.
    const QStringList asked = QStringList{video} + f.files.companions(video);
    const TrashMap moved = f.files.trash(asked);
    ASSERT_EQ(moved.size(), asked.size());
    for (const QString& p : asked)
        EXPECT_FALSE(QFile::exists(p));
    // The map leads from an original path to its place in the trash. Trashed files lie in "files",
    // and their entries in "info" beside it.
    const QString trashFiles = QFileInfo(moved.value(video)).path();
    const QString trashInfo = QFileInfo(trashFiles).path() + "/info";
    // In the data folder's trash, wherever the test runs.
    EXPECT_EQ(QFileInfo(trashFiles).absolutePath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash");
    // Counts the whole info folder, so the trash must hold nothing else when this test starts.
    EXPECT_EQ(QDir(trashInfo).entryList(QDir::Files).size(), asked.size());

    // A new recording took the old name meanwhile: it stays, the trashed one stays trashed.
    SideFileFolders::write(video, "new");
    RecordingFiles::putBack(moved);
    EXPECT_EQ(SideFileFolders::read(video), "new");
    // Skips the recording, whose old name is occupied; the six side files return all the same.
    for (const QString& p : asked.mid(1))
        EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
    EXPECT_EQ(QDir(trashFiles).entryList(QDir::Files),
              QStringList{QFileInfo(moved.value(video)).fileName()});
    // The six restored files have lost their info entries, and the one still in the trash keeps
    // its own.
    EXPECT_EQ(QDir(trashInfo).entryList(QDir::Files).size(), 1);
}
