#include "Library/LibraryThumbs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <deque>

using namespace zevrin;

namespace {

// Loads that run only when the test says so, in the order they were started.
struct HeldLoads
{
    std::deque<std::function<void()>> started;
    QStringList loaded;

    LibraryThumbs make()
    {
        return LibraryThumbs(
            [this](const QString& path, bool isGif) {
                loaded.append(path);
                LibraryThumbs::Info info;
                info.seconds = isGif ? 1 : 2;
                return info;
            },
            [this](std::function<void()> work) { started.push_back(std::move(work)); });
    }
    // Runs the oldest started load and delivers its result on the main thread.
    void finishOne()
    {
        ASSERT_FALSE(started.empty());
        auto work = std::move(started.front());
        started.pop_front();
        work();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

Library::Item thumbItem(const QString& name, qint64 bytes = 10)
{
    return {"/f/" + name, QDateTime::fromMSecsSinceEpoch(1700000000000), bytes};
}

} // namespace

TEST(LibraryThumbs, KeyHoldsPathDateAndSize)
{
    EXPECT_EQ(LibraryThumbs::key(thumbItem("a.mp4")), "/f/a.mp4|1700000000.0|10");
    const Library::Item fraction{"/f/b.mp4", QDateTime::fromMSecsSinceEpoch(1700000000250), 0};
    EXPECT_EQ(LibraryThumbs::key(fraction), "/f/b.mp4|1700000000.25|0");
}

TEST(LibraryThumbs, LoadsTwoAtATimeInTheOrderAsked)
{
    HeldLoads held;
    LibraryThumbs thumbs = held.make();
    int loads = 0;
    thumbs.onLoad = [&] { ++loads; };
    const QStringList names{"1.mp4", "2.mp4", "3.gif", "4.mp4", "5.mp4"};
    for (const QString& n : names)
        EXPECT_FALSE(thumbs.info(thumbItem(n)));
    // Asking again while waiting or running queues nothing more.
    EXPECT_FALSE(thumbs.info(thumbItem("1.mp4")));
    EXPECT_FALSE(thumbs.info(thumbItem("5.mp4")));
    EXPECT_EQ(thumbs.runningCount(), 2u);
    EXPECT_EQ(thumbs.waitingCount(), 3u);
    EXPECT_EQ(held.started.size(), 2u);

    for (int i = 0; i < 5; ++i)
        held.finishOne();
    EXPECT_EQ(loads, 5);
    EXPECT_EQ(held.loaded,
              (QStringList{"/f/1.mp4", "/f/2.mp4", "/f/3.gif", "/f/4.mp4", "/f/5.mp4"}));
    const std::optional<LibraryThumbs::Info> gif = thumbs.info(thumbItem("3.gif"));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->seconds, 1);
    EXPECT_EQ(thumbs.runningCount(), 0u);

    // The same path with another size is another file: loaded afresh, the old entry kept.
    EXPECT_FALSE(thumbs.info(thumbItem("1.mp4", 99)));
    held.finishOne();
    EXPECT_TRUE(thumbs.info(thumbItem("1.mp4", 99)));
    EXPECT_TRUE(thumbs.info(thumbItem("1.mp4")));
    EXPECT_EQ(thumbs.doneCount(), 6u);
}

TEST(LibraryThumbs, AFailedLoadIsKeptAndNotTriedAgain)
{
    int calls = 0;
    std::deque<std::function<void()>> started;
    LibraryThumbs thumbs(
        [&](const QString&, bool) -> LibraryThumbs::Info {
            ++calls;
            throw std::runtime_error("unreadable");
        },
        [&](std::function<void()> work) { started.push_back(std::move(work)); });
    EXPECT_FALSE(thumbs.info(thumbItem("bad.mp4")));
    started.front()();
    QCoreApplication::sendPostedEvents();
    const std::optional<LibraryThumbs::Info> info = thumbs.info(thumbItem("bad.mp4"));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->image.isNull());
    EXPECT_EQ(info->seconds, 0);
    EXPECT_EQ(calls, 1);
}
