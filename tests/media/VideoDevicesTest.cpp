// The camera list over a folder of files that are named like video nodes but are no devices.

#include "Platform/Media/VideoDevices.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zevrin {
namespace {

TEST(VideoDevices, FilesThatAnswerNoCapabilitiesAreNotCameras)
{
    QTemporaryDir folder;
    for (const char* name : {"video0", "video12", "videox", "video", "media0"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(listVideoCaptureDevices(folder.path().toStdString()).empty());
    EXPECT_TRUE(listVideoCaptureDevices(folder.filePath("missing").toStdString()).empty());
}

} // namespace
} // namespace zevrin
