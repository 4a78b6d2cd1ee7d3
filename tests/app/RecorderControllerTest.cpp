#include "Recorder/RecorderController.h"

#include "Core/Recording/RecordingsFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace zevrin;
using namespace std::chrono_literals;

namespace {

void makeFile(const QString& path, std::chrono::system_clock::time_point modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch());
    const timespec t{static_cast<time_t>(secs.count()), 0};
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

TEST(RecorderController, FolderIsZevrinInTheVideosFolder)
{
    const QString folder = RecorderController::folder();
    EXPECT_TRUE(QDir::isAbsolutePath(folder));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Zevrin")));
    const auto expected = RecordingsFolder::folder(RecordingsFolder::UserDirs::fromEnvironment());
    EXPECT_EQ(folder, QFile::decodeName(expected.c_str()));
}

TEST(RecorderController, FreeSpaceAnswersWithoutTheFolder)
{
    // The test's home folder has no recordings folder; the volume still answers.
    const auto bytes = RecorderController::freeSpace();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GT(*bytes, 0);
}

TEST(RecorderController, SweepTempInAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto now = std::chrono::system_clock::now();
    const QString uuid = QStringLiteral("0F6A2C1E-9B7D-4E3A-8C5B-1D2E3F4A5B6C");
    makeFile(dir.filePath(".recording-" + uuid + ".mp4"), now - 601s);
    makeFile(dir.filePath(".clean-" + uuid + ".mov"), now - 599s);
    makeFile(dir.filePath(".renaming-" + uuid + "-Talk.mp4"), now - 700s);
    makeFile(dir.filePath(".renaming-" + uuid + "-Kept.mp4"), now - 700s);
    makeFile(dir.filePath("Kept.mp4"), now - 700s);

    RecorderController::sweepTemp(dir.path(), now);

    QDir folder(dir.path());
    folder.setFilter(QDir::Files | QDir::Hidden);
    EXPECT_EQ(folder.entryList(QDir::NoFilter, QDir::Name),
              (QStringList{".clean-" + uuid + ".mov", ".renaming-" + uuid + "-Kept.mp4", "Kept.mp4",
                           "Talk.mp4"}));
}
