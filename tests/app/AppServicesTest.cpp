// The running application's bundle: the recordings folder it carries is the one the user's
// folders name, so the recorder, the library and the editor agree on it.

#include "Foundation/AppServices.h"

#include "Core/Recording/RecordingsFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zevrin;

TEST(AppServices, LiveRecordingsFolderIsZevrinInTheVideosFolder)
{
    const QString folder = AppServices::live().recordingsFolder;
    EXPECT_TRUE(QDir::isAbsolutePath(folder));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Zevrin")));
    const auto expected = RecordingsFolder::folder(RecordingsFolder::UserDirs::fromEnvironment());
    EXPECT_EQ(folder, QFile::decodeName(expected.c_str()));
}
