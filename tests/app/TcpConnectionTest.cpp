// The connection's ownership when its loop ends first: an owner keeps the connection in its
// own callbacks, and nothing of that may outlive the loop.

#include "Platform/Net/NetLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zevrin;

namespace {

// A plain client socket connected to `port` on loopback; it never reads.
int connectTo(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(TcpConnection, CancelledWhileWritingIsFreedWhenTheLoopEndsFirst)
{
    std::weak_ptr<TcpConnection> weak;
    int client = -1;
    {
        NetLoop loop("net.zevrin.test");
        std::unique_ptr<TcpListener> listener = TcpListener::open(loop, "127.0.0.1", 0);
        ASSERT_TRUE(listener);
        std::promise<std::shared_ptr<TcpConnection>> accepted;
        loop.sync([&] {
            listener->start([&](std::shared_ptr<TcpConnection> c) { accepted.set_value(c); }, {});
        });
        client = connectTo(listener->port());
        ASSERT_GE(client, 0);
        std::shared_ptr<TcpConnection> connection = accepted.get_future().get();
        weak = connection;
        bool closed = false;
        loop.sync([&] {
            listener.reset();
            // The owner's record of the connection lives in the callbacks, as a server's does.
            connection->onClosed = [connection, &closed] { closed = true; };
            connection->send(QByteArray(4 << 20, 'x'), [connection](bool) {});
            connection->send(QByteArray("after"), [connection](bool) {});
            connection->cancel();
            // The loop ends before the cancelled write's handler and the closing work run.
            loop.stop();
        });
        connection.reset();
        EXPECT_FALSE(closed);
    }
    ::close(client);
    EXPECT_TRUE(weak.expired()) << "the connection outlived its loop";
}

// A stopped loop runs nothing more, so waiting for it would never end: the owner that stops the
// loop before its last `sync` (a shutdown racing a request) gets a refusal instead of a hang.
TEST(NetLoop, SyncAfterStopRefusesWithoutRunning)
{
    NetLoop loop("net.zevrin.test");
    EXPECT_TRUE(loop.sync([] {}));
    loop.stop();
    bool ran = false;
    EXPECT_FALSE(loop.sync([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

// Stopped from its own loop while another thread waits for work queued behind: the waiter is
// told, and the work stays unrun.
TEST(NetLoop, SyncWaitingWhenTheLoopStopsItselfIsRefused)
{
    NetLoop loop("net.zevrin.test");
    std::promise<void> release;
    std::promise<void> blocking;
    loop.async([&] {
        blocking.set_value();
        release.get_future().wait();
        loop.stop();
    });
    blocking.get_future().wait();
    bool ran = false;
    auto waiter = std::async(std::launch::async, [&] { return loop.sync([&] { ran = true; }); });
    release.set_value();
    EXPECT_FALSE(waiter.get());
    EXPECT_FALSE(ran);
}
