#include "Library/LibraryThumbs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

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

TEST(LibraryThumbs, PicturesStayWithinTheirBoundAndComeBackWhenAskedAgain)
{
    // Each picture is 100 by 100 at four bytes a pixel; the bound holds three of them.
    constexpr qint64 pictureBytes = 100 * 100 * 4;
    std::deque<std::function<void()>> started;
    QStringList loaded;
    LibraryThumbs thumbs(
        [&](const QString& path, bool) {
            loaded.append(path);
            LibraryThumbs::Info info;
            info.image = QImage(100, 100, QImage::Format_ARGB32_Premultiplied);
            info.image.fill(Qt::red);
            info.seconds = 3;
            info.size = QSizeF(1280, 720);
            return info;
        },
        [&](std::function<void()> work) { started.push_back(std::move(work)); }, nullptr,
        3 * pictureBytes);
    const auto finishAll = [&] {
        while (!started.empty()) {
            auto work = std::move(started.front());
            started.pop_front();
            work();
            QCoreApplication::sendPostedEvents();
        }
    };
    // Each ask in a pass of its own, as a grid scrolled one card at a time asks.
    const auto ask = [&](const QString& name) {
        thumbs.newPass();
        return thumbs.info(thumbItem(name));
    };
    for (int i = 0; i < 10; ++i) {
        thumbs.newPass();
        thumbs.info(thumbItem(QString::number(i) + ".mp4"));
        finishAll();
        EXPECT_LE(thumbs.pictureBytes(), 3 * pictureBytes);
    }
    EXPECT_EQ(thumbs.pictureCount(), 3u);
    EXPECT_EQ(thumbs.doneCount(), 10u);

    // The one asked for last of the three kept stays when another comes in.
    ASSERT_FALSE(ask("7.mp4")->image.isNull());
    ask("10.mp4");
    finishAll();
    EXPECT_FALSE(ask("7.mp4")->image.isNull());
    EXPECT_TRUE(ask("8.mp4")->image.isNull());
    finishAll();

    // A card whose picture went still shows its time and size, and is loaded once more.
    const std::optional<LibraryThumbs::Info> gone = ask("0.mp4");
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->image.isNull());
    EXPECT_EQ(gone->seconds, 3);
    EXPECT_EQ(gone->size, QSizeF(1280, 720));
    ask("0.mp4");
    EXPECT_EQ(thumbs.runningCount(), 1u);
    finishAll();
    EXPECT_FALSE(ask("0.mp4")->image.isNull());
    EXPECT_EQ(loaded.count("/f/0.mp4"), 2);
    EXPECT_EQ(thumbs.pictureCount(), 3u);

    // A window showing more cards than the bound holds keeps them all rather than loading the
    // same cards over and over.
    thumbs.newPass();
    for (int i = 20; i < 25; ++i)
        thumbs.info(thumbItem(QString::number(i) + ".mp4"));
    finishAll();
    for (int i = 20; i < 25; ++i)
        EXPECT_FALSE(thumbs.info(thumbItem(QString::number(i) + ".mp4"))->image.isNull()) << i;
    EXPECT_EQ(thumbs.runningCount(), 0u);
    EXPECT_EQ(thumbs.waitingCount(), 0u);
}

TEST(LibraryThumbs, TheLatestPassLoadsFirstAndOldRequestsAreDropped)
{
    HeldLoads held;
    LibraryThumbs thumbs = held.make();
    // A fast scroll: many passes, each asking for cards that are gone by the next.
    for (int i = 0; i < static_cast<int>(LibraryThumbs::maxWaiting) + 20; ++i) {
        thumbs.newPass();
        thumbs.info(thumbItem("passed" + QString::number(i) + ".mp4"));
    }
    EXPECT_EQ(thumbs.waitingCount(), LibraryThumbs::maxWaiting);
    // Where the person stops: these come next, in the order asked.
    thumbs.newPass();
    thumbs.info(thumbItem("shown1.mp4"));
    thumbs.info(thumbItem("shown2.mp4"));
    // Asking again for a waiting card brings it into the newest pass.
    thumbs.info(thumbItem("passed80.mp4"));
    EXPECT_EQ(thumbs.waitingCount(), LibraryThumbs::maxWaiting);
    held.loaded.clear();
    for (int i = 0; i < 5; ++i)
        held.finishOne();
    EXPECT_EQ(held.loaded.mid(2, 3),
              (QStringList{"/f/shown1.mp4", "/f/shown2.mp4", "/f/passed80.mp4"}));
    // The first passes were dropped, never loaded.
    for (int i = 0; i < 200 && !held.started.empty(); ++i)
        held.finishOne();
    EXPECT_FALSE(held.loaded.contains("/f/passed2.mp4"));
    EXPECT_TRUE(held.loaded.contains("/f/passed83.mp4"));
}

// The window closes while two pictures load and two more wait: it goes only once the two loads
// are over, and no file is read for it afterwards.
TEST(LibraryThumbs, GoingAwayWaitsForTheLoadsUnderWayAndStartsNoOther)
{
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int finished = 0;
    bool closing = false;
    auto thumbs = std::make_unique<LibraryThumbs>([&](const QString&, bool) {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return closing; });
        ++finished;
        return LibraryThumbs::Info{};
    });
    for (const char* name : {"1.mp4", "2.mp4", "3.mp4", "4.mp4"})
        EXPECT_FALSE(thumbs->info(thumbItem(name)));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return started == 2; }));
        closing = true;
        changed.notify_all();
    }
    thumbs.reset();
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(finished, 2);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const std::lock_guard lock(mutex);
    EXPECT_EQ(started, 2);
}
