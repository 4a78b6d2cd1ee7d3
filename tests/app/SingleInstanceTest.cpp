#include "Shell/SingleInstance.h"
#include "Shell/AppDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using zevrin::AppDelegate;
using zevrin::SingleInstance;
using Claim = SingleInstance::Claim;
using Mode = SingleInstance::Mode;

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
        path = dir.filePath("instance");
    }

    // Runs `work` on another thread (a second launch blocks while it waits for its answer)
    // while this thread's event loop serves; gives its result.
    template <class T> T whileServing(std::function<T()> work)
    {
        auto future = std::async(std::launch::async, std::move(work));
        QElapsedTimer timer;
        timer.start();
        while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
               timer.elapsed() < 10000)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return future.get();
    }

    // Sends raw bytes as a later launch would, from another thread.
    void sendRaw(const QByteArray& bytes)
    {
        whileServing<bool>([this, bytes] {
            QLocalSocket socket;
            socket.connectToServer(path);
            if (!socket.waitForConnected(2000))
                return false;
            socket.write(bytes);
            socket.waitForBytesWritten(2000);
            socket.waitForReadyRead(300);
            return true;
        });
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    QString touch(const QString& name)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("{}");
        return file.fileName();
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(SingleInstanceTest, ASecondLaunchHandsItsDrawingFilesToTheRunningCopy)
{
    SingleInstance first(path);
    ASSERT_EQ(first.claim({}, Mode::handOver), Claim::serving);
    struct stat status = {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    std::vector<QStringList> received;
    first.onLaterLaunch = [&](const QStringList& files, const QStringList& edits) {
        received.push_back(files);
        EXPECT_TRUE(edits.isEmpty());
    };
    const QString drawing = touch("a.zevrin");
    const QString other = touch("b.txt");
    const Claim second = whileServing<Claim>([&] {
        SingleInstance later(path);
        return later.claim({other, drawing, "relative.zevrin"}, Mode::handOver);
    });
    EXPECT_EQ(second, Claim::handedOver);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], QStringList{drawing});

    // A self-test run beside it neither hands over nor takes the socket.
    const Claim test = whileServing<Claim>([&] {
        SingleInstance later(path);
        return later.claim({drawing}, Mode::serveIfFree);
    });
    EXPECT_EQ(test, Claim::alone);
    EXPECT_EQ(received.size(), 1u);
}

// `zevrin --edit F` beside a running copy: the copy is given F to edit, and a drawing file named
// after "--edit" is a movie to edit, not a drawing to open.
TEST_F(SingleInstanceTest, ASecondLaunchHandsItsMoviesToEditToTheRunningCopy)
{
    SingleInstance first(path);
    ASSERT_EQ(first.claim({}, Mode::handOver), Claim::serving);
    std::vector<std::pair<QStringList, QStringList>> received;
    first.onLaterLaunch = [&](const QStringList& files, const QStringList& edits) {
        received.emplace_back(files, edits);
    };
    const QString movie = touch("take.mp4");
    const QString drawing = touch("a.zevrin");
    const QString odd = touch("odd.zevrin");
    const Claim second = whileServing<Claim>([&] {
        SingleInstance later(path);
        return later.claim({drawing}, Mode::handOver,
                           {movie, dir.filePath("missing.mp4"), "relative.mp4", odd});
    });
    EXPECT_EQ(second, Claim::handedOver);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, QStringList{drawing});
    EXPECT_EQ(received[0].second, (QStringList{movie, odd}));
}

// True when nobody holds the claim's lock (tried without waiting).
bool lockIsFree(const QString& socketPath)
{
    const int fd = ::open(QFile::encodeName(socketPath + ".lock").constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

// A launch that does not serve (a self-test run beside a running copy, a hand-over) lives on
// without the lock; a lock someone else keeps and a running copy that takes no connections
// make a launch wait only so long.
TEST_F(SingleInstanceTest, OnlyTheServingCopyHoldsTheLockAndNoWaitIsUnbounded)
{
    SingleInstance first(path);
    ASSERT_EQ(first.claim({}, Mode::handOver), Claim::serving);
    EXPECT_TRUE(lockIsFree(path));

    SingleInstance test(path);
    EXPECT_EQ(whileServing<Claim>([&] { return test.claim({}, Mode::serveIfFree); }), Claim::alone);
    EXPECT_TRUE(lockIsFree(path)) << "a self-test run alive beside the running copy";
    SingleInstance second(path);
    EXPECT_EQ(whileServing<Claim>([&] { return second.claim({}, Mode::handOver); }),
              Claim::handedOver);
    EXPECT_TRUE(lockIsFree(path));
}

TEST_F(SingleInstanceTest, ALockKeptElsewhereOrAFullBacklogEndsTheWait)
{
    const SingleInstance::Limits quick{0.05, 0.1};
    {
        // A copy hung between finding no one and listening: this one runs, serving no one.
        const int held = ::open(QFile::encodeName(path + ".lock").constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        SingleInstance copy(path, quick);
        EXPECT_EQ(copy.claim({}, Mode::handOver), Claim::alone);
        ::close(held);
    }

    // A listener that never accepts, its backlog filled.
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 0), 0);
    std::vector<int> waiting;
    for (int i = 0; i < 64; ++i) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        waiting.push_back(client);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            break;
    }
    ASSERT_EQ(errno, EAGAIN);
    for (const Mode mode : {Mode::handOver, Mode::serveIfFree}) {
        SingleInstance copy(path, quick);
        EXPECT_EQ(copy.claim({}, mode), mode == Mode::handOver ? Claim::handedOver : Claim::alone);
        EXPECT_TRUE(QFileInfo::exists(path)) << "a hung copy's socket is not taken over";
        EXPECT_TRUE(lockIsFree(path));
    }
    for (const int fd : waiting)
        ::close(fd);
    ::close(server);
}

TEST_F(SingleInstanceTest, AStaleSocketIsRemovedAndTakenOver)
{
    // A socket file nobody listens on, as a crashed copy leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    SingleInstance copy(path);
    EXPECT_EQ(copy.claim({}, Mode::handOver), Claim::serving);
}

TEST_F(SingleInstanceTest, SomethingElseAtTheSocketPathIsLeftAlone)
{
    touch("instance");
    SingleInstance copy(path);
    EXPECT_EQ(copy.claim({}, Mode::handOver), Claim::alone);
    EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST_F(SingleInstanceTest, MalformedOversizedAndForeignRequestsAreDropped)
{
    SingleInstance first(path);
    ASSERT_EQ(first.claim({}, Mode::handOver), Claim::serving);
    int calls = 0;
    first.onLaterLaunch = [&](const QStringList&, const QStringList&) { ++calls; };

    auto frame = [](const QByteArray& payload, quint32 length) {
        QByteArray head(4, '\0');
        qToBigEndian<quint32>(length, head.data());
        return head + payload;
    };
    const QByteArray other = "net.zevrin.mac.quit";
    sendRaw(frame(other, static_cast<quint32>(other.size())));
    sendRaw(frame("x", SingleInstance::maxMessageBytes + 1));
    const QByteArray emptyPath = SingleInstance::showToolbarCommand + QByteArray(2, '\0');
    sendRaw(frame(emptyPath, static_cast<quint32>(emptyPath.size())));
    // Half a frame, then silence.
    sendRaw(frame("net.zevrin", 40));
    EXPECT_EQ(calls, 0);

    sendRaw(SingleInstance::encode({}));
    EXPECT_EQ(calls, 1) << "a well-formed request still works after the bad ones";
}

TEST(SingleInstance, FramesRoundTripAndOnlyTheFixedCommandDecodes)
{
    const QStringList paths = {"/a b/ü.zevrin", "/c.zevrin"};
    const QByteArray frame = SingleInstance::encode(paths);
    EXPECT_EQ(SingleInstance::decode(frame.mid(4)), paths);
    EXPECT_EQ(SingleInstance::decode(SingleInstance::showToolbarCommand), QStringList{});
    EXPECT_EQ(SingleInstance::decode("net.zevrin.mac.showToolbarX"), std::nullopt);
    EXPECT_EQ(SingleInstance::decode(""), std::nullopt);
    // Movies to edit travel as on the command line, behind a marker an older copy drops.
    const QByteArray both = SingleInstance::encode({"/c.zevrin"}, {"/m.mp4"});
    const QStringList parts{"/c.zevrin", "--edit", "/m.mp4"};
    EXPECT_EQ(SingleInstance::decode(both.mid(4)), parts);
    EXPECT_EQ(SingleInstance::encode(parts), both);
    // Too many paths for one frame: nothing is sent rather than a cut list.
    EXPECT_TRUE(SingleInstance::encode(QStringList(2000, QString(64, 'p'))).isEmpty());
}

TEST(SingleInstance, APrivateFolderThatOthersMayEnterIsRefused)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString made = SingleInstance::defaultSocketPath();
    EXPECT_EQ(made, runtime.filePath("zevrin/instance"));
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(runtime.filePath("zevrin")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    ::chmod(QFile::encodeName(runtime.filePath("zevrin")).constData(), 0755);
    EXPECT_TRUE(SingleInstance::defaultSocketPath().isEmpty());
    qputenv("XDG_RUNTIME_DIR", saved);
}

// Which handed-over paths are opened: only absolute regular files named exactly "*.zevrin",
// and of those only the first.
TEST(SingleInstance, WhichHandedOverPathsAreOpened)
{
    QTemporaryDir dir;
    auto touch = [&](const QString& name) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        return file.fileName();
    };
    const QString first = touch("first.zevrin");
    const QString second = touch("second.zevrin");
    const QString upper = touch("upper.ZEVRIN");
    const QString longer = touch("x.zevrin.txt");
    const QString hidden = touch(".zevrin");
    QDir(dir.path()).mkdir("folder.zevrin");
    const QString folder = dir.filePath("folder.zevrin");
    const QString fifo = dir.filePath("pipe.zevrin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("link.zevrin");
    QFile::link(second, link);
    const QString missing = dir.filePath("missing.zevrin");

    const QStringList accepted = SingleInstance::acceptedPaths(
        {upper, longer, hidden, folder, fifo, missing, "first.zevrin", first, link, second});
    EXPECT_EQ(accepted, (QStringList{first, link, second}));
    // Movies to edit: regular files behind the marker, whatever their name.
    const QStringList edits = SingleInstance::acceptedEdits(
        {first, "--edit", folder, "--edit", fifo, "--edit", missing, "--edit", "relative.mp4",
         "--edit", upper, "--edit", link, "--edit"});
    EXPECT_EQ(edits, (QStringList{upper, link}));
    EXPECT_EQ(AppDelegate::firstDrawingFile(accepted), first);
    EXPECT_EQ(AppDelegate::firstDrawingFile({upper, longer, second, first}), second);
    EXPECT_EQ(AppDelegate::firstDrawingFile({upper, longer}), std::nullopt);
}
