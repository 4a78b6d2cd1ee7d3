// The camera watch over a temporary folder standing in for /dev: files named like video nodes
// come, change their mode, are renamed and go, as the device manager does with real nodes.

#include "Platform/Media/VideoDeviceWatcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;

TEST(VideoDeviceWatcher, HearsVideoNodesComeChangeAndGo)
{
    QTemporaryDir folder;
    VideoDeviceWatcher watcher(folder.path().toStdString());
    ASSERT_TRUE(watcher.watching());
    int changes = 0;
    watcher.onChange = [&changes] { ++changes; };
    const QString node = folder.filePath("video0");

    const struct
    {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a node appears", [&] { QFile(node).open(QIODevice::WriteOnly); }},
        {"it gets its group and mode",
         [&] {
             QFile(node).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
         }},
        {"it is renamed", [&] { QFile::rename(node, folder.filePath("video12")); }},
        {"it goes", [&] { QFile::remove(folder.filePath("video12")); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = changes;
        step.act();
        // The kernel queued the change as the call returned; the time limit only ends a test
        // whose notice never comes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return changes > before; }, 5000));
    }

    // Other names in the folder are no cameras. Their changes are queued already, so one turn
    // of the event loop reads them.
    const int before = changes;
    for (const char* name : {"notes.txt", "video", "videox", "media0", "video0.lock"})
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, before);
}

TEST(VideoDeviceWatcher, AFolderThatCannotBeWatchedStaysSilent)
{
    QTemporaryDir folder;
    VideoDeviceWatcher watcher(folder.filePath("missing").toStdString());
    EXPECT_FALSE(watcher.watching());
}
