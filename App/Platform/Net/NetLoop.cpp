/*
 * Runs one asio context on a thread of its own and serves TCP listeners and connections from it
 * through callbacks. A listener wraps each accepted socket in a shared connection and passes it to
 * its owner; reads and queued writes then complete on the loop's thread. Connections and listeners
 * hold their state without a lock, so their calls belong on that thread, while the loop's mutex
 * covers only the stop flag and the progress of sync() calls. Handlers in flight share ownership
 * of what they use, and cancelling makes them finish early.
 */
#include "Platform/Net/NetLoop.h"

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/SerialQueue.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <asio.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

namespace zevrin {

// ---- NetLoop

struct NetLoop::Impl
{
    asio::io_context context{1};
    // Without this guard run() would return as soon as no handler was pending, and the thread
    // would end before the first work arrived.
    asio::executor_work_guard<asio::io_context::executor_type> work =
        asio::make_work_guard(context);
    std::string label;
    std::thread thread;
    // `sync`'s waiters and the stop meet here: a handed work either starts before the stop or
    // never does, and a waiter whose work never starts is told so by the stop.
    Mutex mutex;
    std::condition_variable changed;
    bool stopped ZEVRIN_GUARDED_BY(mutex) = false;
};

NetLoop::NetLoop(std::string label) : impl_(std::make_unique<Impl>())
{
    impl_->label = std::move(label);
    impl_->thread = std::thread([impl = impl_.get()] {
        pthread_setname_np(pthread_self(), SerialQueue::threadName(impl->label).c_str());
        // An exception leaves run() without stopping the context, so it can be entered again and
        // goes on with the remaining handlers. A normal return means the loop was stopped or has
        // no work left.
        for (;;) {
            try {
                impl->context.run();
                return;
            } catch (const std::exception& error) {
                // One failing handler must not end the server's thread.
                Log::error("queue " + impl->label + ": " + error.what());
            }
        }
    });
}

NetLoop::~NetLoop()
{
    stop();
}

void NetLoop::stop()
{
    {
        // The flag changes under the mutex so that a waiter in sync() cannot test it, miss the
        // notification and then sleep for good.
        MutexLock lock(impl_->mutex);
        impl_->stopped = true;
    }
    impl_->changed.notify_all();
    impl_->work.reset();
    impl_->context.stop();
    // A thread cannot join itself, so a stop from inside a handler returns at once and the thread
    // ends after that handler.
    if (impl_->thread.joinable() && !isCurrent())
        impl_->thread.join();
}

void NetLoop::async(std::function<void()> work)
{
    asio::post(impl_->context, std::move(work));
}

bool NetLoop::sync(const std::function<void()>& work)
{
    // Waiting here on the loop's own thread would deadlock, since that thread would have to run
    // the work. An exception from the work reaches the caller directly.
    if (isCurrent()) {
        work();
        return true;
    }
    // Shared with the handed work, which stays in the queue, unrun, when the stop comes first
    // and outlives this call.
    struct Call
    {
        bool started = false;
        bool finished = false;
        std::exception_ptr error;
    };
    auto call = std::make_shared<Call>();
    {
        MutexLock lock(impl_->mutex);
        if (impl_->stopped)
            return false;
    }
    // `work` is captured by reference, which holds because sync() does not return while started
    // work is running, and a handler that finds the loop stopped leaves without touching it.
    asio::post(impl_->context, [impl = impl_.get(), call, &work] {
        {
            MutexLock lock(impl->mutex);
            if (impl->stopped)
                return;
            call->started = true;
        }
        // The exception is carried to the waiting caller and thrown there, so it does not reach
        // the loop's own catch.
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            MutexLock lock(impl->mutex);
            call->finished = true;
            call->error = error;
        }
        impl->changed.notify_all();
    });
    MutexLock lock(impl_->mutex);
    // Work that started before the stop finishes: the stop ends the thread only after it.
    lock.wait(impl_->changed, [&]() ZEVRIN_REQUIRES(impl_->mutex) {
        return call->finished || (impl_->stopped && !call->started);
    });
    if (!call->finished)
        return false;
    if (call->error)
        std::rethrow_exception(call->error);
    return true;
}

void NetLoop::after(double seconds, std::function<void()> work)
{
    // The timer's handler holds the timer, which would otherwise be destroyed on return and cancel
    // its wait. The cast turns fractional seconds into clock ticks: 0.1 becomes 100,000,000 where
    // the clock counts nanoseconds.
    auto timer = std::make_shared<asio::steady_timer>(
        impl_->context, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds)));
    timer->async_wait([timer, work = std::move(work)](const std::error_code& error) {
        if (!error)
            work();
    });
}

bool NetLoop::isCurrent() const
{
    return impl_->thread.get_id() == std::this_thread::get_id();
}

// ---- TcpConnection

struct TcpConnection::Socket
{
    explicit Socket(asio::ip::tcp::socket s) : socket(std::move(s)) {}
    asio::ip::tcp::socket socket;
};

struct TcpConnection::Pending
{
    struct Write
    {
        QByteArray bytes;
        std::function<void(bool)> done;
    };
    // The front entry is the one being written while `writing` is true. It stays in the deque
    // until its write completes, because asio reads straight from its bytes, and push_back does
    // not move existing elements.
    std::deque<Write> writes;
    bool writing = false;
};

TcpConnection::TcpConnection(std::unique_ptr<Socket> socket)
    : socket_(std::move(socket)), pending_(std::make_unique<Pending>())
{
    // The peer may already be gone, in which case the address stays empty instead of the
    // constructor throwing.
    std::error_code error;
    const auto endpoint = socket_->socket.remote_endpoint(error);
    if (!error)
        peer_ = endpoint.address().to_string();
}

TcpConnection::~TcpConnection() = default;

void TcpConnection::receive(std::size_t maximum, Received done)
{
    // The failure is posted, so `done` does not run inside receive() and the caller can finish its
    // own step first.
    if (cancelled_ || maximum == 0) {
        asio::post(socket_->socket.get_executor(),
                   [done = std::move(done)] { done({}, false, true); });
        return;
    }
    auto buffer = std::make_shared<QByteArray>(static_cast<qsizetype>(maximum), Qt::Uninitialized);
    socket_->socket.async_read_some(asio::buffer(buffer->data(), maximum),
                                    [self = shared_from_this(), buffer, done = std::move(done)](
                                        const std::error_code& error, std::size_t count) {
                                        // The buffer is allocated at full size and cut to what
                                        // arrived: with a maximum of 65536 and 1200 bytes read,
                                        // the callback gets 1200.
                                        buffer->resize(static_cast<qsizetype>(count));
                                        // Cancellation is tested first, so a read that ends after
                                        // cancel() is reported as failed, even at end of stream.
                                        if (self->cancelled_)
                                            done(*buffer, false, true);
                                        else if (error == asio::error::eof)
                                            done(*buffer, true, false);
                                        else
                                            done(*buffer, false, bool(error));
                                    });
}

void TcpConnection::send(QByteArray bytes, std::function<void(bool written)> done)
{
    if (cancelled_) {
        if (done)
            asio::post(socket_->socket.get_executor(), [done = std::move(done)] { done(false); });
        return;
    }
    // Only one async_write runs at a time, because overlapping ones could interleave their bytes.
    // Later sends just join the queue.
    pending_->writes.push_back({std::move(bytes), std::move(done)});
    if (!pending_->writing)
        writeNext();
}

std::size_t TcpConnection::queuedBytes() const
{
    // The write in flight counts in full until it completes: 1000 bytes being written and 500
    // waiting give 1500.
    std::size_t total = 0;
    for (const Pending::Write& write : pending_->writes)
        total += static_cast<std::size_t>(write.bytes.size());
    return total;
}

void TcpConnection::writeNext()
{
    if (pending_->writes.empty()) {
        pending_->writing = false;
        return;
    }
    pending_->writing = true;
    const QByteArray& bytes = pending_->writes.front().bytes;
    asio::async_write(socket_->socket,
                      asio::buffer(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                      [self = shared_from_this()](const std::error_code& error, std::size_t) {
                          if (self->pending_->writes.empty())
                              return;
                          // The entry leaves the queue before its callback runs. If that callback
                          // calls send(), `writing` is still true, so the new bytes are only
                          // queued and the writeNext() below picks them up.
                          Pending::Write write = std::move(self->pending_->writes.front());
                          self->pending_->writes.pop_front();
                          const bool written = !error && !self->cancelled_;
                          if (write.done)
                              write.done(written);
                          // Tested again after the callback, which may itself have cancelled the
                          // connection.
                          if (self->cancelled_) {
                              self->pending_->writing = false;
                              return;
                          }
                          self->writeNext();
                      });
}

void TcpConnection::cancel()
{
    if (cancelled_)
        return;
    cancelled_ = true;
    std::error_code ignored;
    socket_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_->socket.close(ignored);
    // Every callback of the owner leaves the connection now, into the closing work: owners
    // capture themselves in them (a server's connection record holds this connection), and a
    // callback left here would keep both alive for good when the loop stops before the closing
    // work runs. The write in flight keeps only its bytes, which the system may still read.
    std::vector<std::function<void(bool)>> unwritten;
    // Emptying `done` here keeps the completion handler of the write in flight from reporting the
    // same write a second time.
    for (Pending::Write& write : pending_->writes)
        if (write.done)
            unwritten.push_back(std::exchange(write.done, nullptr));
    if (pending_->writing && !pending_->writes.empty())
        pending_->writes.resize(1);
    else
        pending_->writes.clear();
    // Posted so that the callbacks run after cancel() has returned, the unwritten sends first and
    // the closing last. The shared pointer keeps the connection alive until then.
    asio::post(socket_->socket.get_executor(),
               [self = shared_from_this(), unwritten = std::move(unwritten),
                closed = std::exchange(onClosed, nullptr)] {
                   for (const auto& done : unwritten)
                       done(false);
                   if (closed)
                       closed();
               });
}

// ---- TcpListener

struct TcpListener::Acceptor
{
    explicit Acceptor(asio::io_context& context) : acceptor(context) {}
    asio::ip::tcp::acceptor acceptor;
    // Handlers share the acceptor with the listener and read this flag before using `this`,
    // because the listener may be destroyed while they are still queued.
    bool cancelled = false;
};

std::unique_ptr<TcpListener> TcpListener::open(NetLoop& loop, const std::string& address,
                                               std::uint16_t port)
{
    std::error_code error;
    const asio::ip::address ip = asio::ip::make_address_v4(address, error);
    if (error)
        return nullptr;
    auto acceptor = std::make_unique<Acceptor>(loop.impl().context);
    const asio::ip::tcp::endpoint endpoint(ip, port);
    acceptor->acceptor.open(endpoint.protocol(), error);
    // Must be set before bind: it lets a restarted server take its port again while old
    // connections linger in TIME_WAIT.
    if (!error)
        acceptor->acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error)
        acceptor->acceptor.bind(endpoint, error);
    if (!error)
        acceptor->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error)
        return nullptr;
    // With port 0 the system chooses a free one, so the real number is read back from the socket.
    const std::uint16_t bound = acceptor->acceptor.local_endpoint(error).port();
    if (error)
        return nullptr;
    return std::unique_ptr<TcpListener>(new TcpListener(loop, std::move(acceptor), bound));
}

TcpListener::TcpListener(NetLoop& loop, std::unique_ptr<Acceptor> acceptor, std::uint16_t port)
    : loop_(loop), acceptor_(std::move(acceptor)), port_(port)
{
}

TcpListener::~TcpListener()
{
    cancel();
}

void TcpListener::start(Accepted accepted, Failed failed)
{
    accepted_ = std::move(accepted);
    failed_ = std::move(failed);
    acceptNext();
}

void TcpListener::acceptNext()
{
    if (acceptor_->cancelled)
        return;
    acceptor_->acceptor.async_accept(
        [this, acceptor = acceptor_](const std::error_code& error, asio::ip::tcp::socket socket) {
            if (acceptor->cancelled)
                return;
            if (!error) {
                auto connection = std::make_shared<TcpConnection>(
                    std::make_unique<TcpConnection::Socket>(std::move(socket)));
                if (accepted_)
                    accepted_(std::move(connection));
                // One accept is outstanding at a time; each success starts the next.
                acceptNext();
                return;
            }
            // Trouble with one connection, or descriptors running short for a moment: accept again
            // a little later instead of giving up the listener.
            const int code = error.value();
            if (error.category() == asio::system_category() &&
                (code == ECONNABORTED || code == EMFILE || code == ENFILE || code == ENOBUFS ||
                 code == ENOMEM || code == EPROTO || code == EPERM || code == EINTR)) {
                // A shortage of descriptors would fail again at once, so the pause keeps the loop
                // from spinning. The listener may go away meanwhile, hence the captured flag.
                loop_.after(0.1, [this, acceptor] {
                    if (!acceptor->cancelled)
                        acceptNext();
                });
                return;
            }
            // Other errors end the accepting: no new accept is started after this.
            if (failed_)
                failed_(error.message());
        });
}

void TcpListener::cancel()
{
    if (acceptor_->cancelled)
        return;
    // Set before the close, whose aborted accept still calls its handler and must find the flag.
    acceptor_->cancelled = true;
    std::error_code ignored;
    acceptor_->acceptor.close(ignored);
}

} // namespace zevrin
