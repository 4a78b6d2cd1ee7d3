#pragma once
// A small TCP layer over standalone Asio for servers that keep all their socket state on one
// thread: the loop is a serial queue ("net.zevrin.phonepen") whose thread also runs every
// socket operation, so the server's maps and sets need no locks.
//
// - `NetLoop` owns the thread. Work handed to it with `async` runs in order; `after` runs work
//   once a delay has passed on the steady clock. Destroying the loop stops the thread; work that
//   has not run yet is dropped, never run. `stop` ends the thread earlier, for an owner that must
//   drop work of its own (holding connections) after the thread and before the loop.
// - `TcpListener` is a listening socket bound to one address and port, handing each accepted
//   connection to its owner on the loop. An accept that fails for the one connection (it was
//   reset, or the process ran out of descriptors for a moment) is not a failure of the
//   listener: the listener waits a little and accepts again, so a flood of connections cannot
//   take the server down.
// - `TcpConnection` reads with a bound on every read, writes whole messages in the order they
//   were given, and is cancelled once: `onClosed` (set before) then runs on the loop, once.
//   From the cancel on the connection holds none of its owner's callbacks, so a callback that
//   holds the connection makes no cycle that outlives the loop.
//
// Threads: `NetLoop::async`, `sync`, `stop` and `isCurrent` from any thread; everything else,
// including every member of the listener and the connection, on the loop only.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zevrin {

class NetLoop
{
public:
    explicit NetLoop(std::string label);
    ~NetLoop();
    NetLoop(const NetLoop&) = delete;
    NetLoop& operator=(const NetLoop&) = delete;

    void async(std::function<void()> work);
    // Runs `work` on the loop and waits for it; called on the loop, it runs at once. Once the
    // loop is stopped nothing runs it any more: the call refuses, false, instead of waiting for
    // good, also when the stop comes while it waits for earlier work.
    bool sync(const std::function<void()>& work);
    // Loop only: runs `work` on the loop once `seconds` have passed.
    void after(double seconds, std::function<void()> work);
    bool isCurrent() const;
    // Ends the thread: from another thread it waits for it, on the loop the work running now is
    // the last. Work that has not run stays, unrun, until the loop is destroyed, so what it
    // holds goes while its sockets' context still exists.
    void stop();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

class TcpConnection : public std::enable_shared_from_this<TcpConnection>
{
public:
    // What one read brought: the bytes (maybe none), whether the peer finished sending, and
    // whether the read failed (also after `cancel`).
    using Received = std::function<void(QByteArray bytes, bool complete, bool failed)>;

    struct Socket;
    explicit TcpConnection(std::unique_ptr<Socket> socket);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Reads 1 to `maximum` bytes.
    void receive(std::size_t maximum, Received done);
    // Writes all of `bytes` after what was given before; `done` (optional) runs once they are
    // written (true) or could not be (false).
    void send(QByteArray bytes, std::function<void(bool written)> done = {});
    // Closes the connection; pending reads and writes end as failed. Only the first call counts.
    void cancel();
    bool cancelled() const { return cancelled_; }
    // Bytes given to `send` and not yet written.
    std::size_t queuedBytes() const;
    // The peer's IPv4 or IPv6 address, numerically.
    const std::string& peerAddress() const { return peer_; }

    // Runs on the loop once, after the first `cancel`.
    std::function<void()> onClosed;

private:
    void writeNext();

    std::unique_ptr<Socket> socket_;
    std::string peer_;
    bool cancelled_ = false;
    struct Pending;
    std::unique_ptr<Pending> pending_;
};

class TcpListener
{
public:
    using Accepted = std::function<void(std::shared_ptr<TcpConnection>)>;
    using Failed = std::function<void(const std::string& description)>;

    // Binds to `address` (numeric IPv4) and `port` (0: any free port) and listens; none when
    // the address is unusable or the port is taken. Any thread.
    static std::unique_ptr<TcpListener> open(NetLoop& loop, const std::string& address,
                                             std::uint16_t port);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::uint16_t port() const { return port_; }
    // Starts accepting; `failed` runs when the listener cannot go on.
    void start(Accepted accepted, Failed failed);
    void cancel();

private:
    struct Acceptor;
    TcpListener(NetLoop& loop, std::unique_ptr<Acceptor> acceptor, std::uint16_t port);
    void acceptNext();

    NetLoop& loop_;
    std::shared_ptr<Acceptor> acceptor_;
    std::uint16_t port_ = 0;
    Accepted accepted_;
    Failed failed_;
};

} // namespace zevrin
