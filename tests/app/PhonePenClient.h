#pragma once
// A loopback client for the phone-pen server's tests and benchmarks. It never blocks: while it
// waits it keeps running the event loop, since the server hands pages, pictures and events to
// the main thread.

#include <QByteArray>
#include <QCoreApplication>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace zevrin::test {

using PenClock = std::chrono::steady_clock;

class PhonePenClient
{
public:
    // `from`: the loopback address to connect from (every 127.x.y.z is this computer).
    explicit PhonePenClient(std::uint16_t port, const char* from = nullptr)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~PhonePenClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PhonePenClient(const PhonePenClient&) = delete;
    PhonePenClient& operator=(const PhonePenClient&) = delete;

    bool connected() const { return connected_; }

    // False once the server closed the connection.
    bool write(const QByteArray& bytes)
    {
        qsizetype at = 0;
        const auto until = PenClock::now() + std::chrono::seconds(5);
        while (at < bytes.size() && PenClock::now() < until) {
            const ssize_t n =
                ::send(fd_, bytes.constData() + at, std::size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n > 0)
                at += n;
            else if (n < 0 && errno != EAGAIN)
                return false;
            else
                pump();
        }
        return at == bytes.size();
    }

    // Reads until `enough` says so, the server closes, or 5 seconds pass.
    template <class Enough> QByteArray readUntil(Enough&& enough)
    {
        const auto until = PenClock::now() + std::chrono::seconds(5);
        while (!enough(received_) && !closed_ && PenClock::now() < until) {
            char chunk[65536];
            const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
            if (n > 0)
                received_.append(chunk, n);
            else if (n == 0 || errno != EAGAIN)
                closed_ = true;
            else
                pump();
        }
        return received_;
    }
    QByteArray readAll()
    {
        return readUntil([](const QByteArray&) { return false; });
    }
    bool closedByServer()
    {
        readAll();
        return closed_;
    }
    QByteArray take(qsizetype n)
    {
        readUntil([n](const QByteArray& r) { return r.size() >= n; });
        QByteArray out = received_.left(n);
        received_.remove(0, out.size());
        return out;
    }
    // As `take`, but the main thread does nothing else meanwhile: what the server answers from
    // its own thread arrives, nothing it hands to the main thread runs.
    QByteArray takeWithoutEvents(qsizetype n)
    {
        const auto until = PenClock::now() + std::chrono::seconds(5);
        while (received_.size() < n && !closed_ && PenClock::now() < until) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char chunk[65536];
            const ssize_t got = ::recv(fd_, chunk, sizeof(chunk), 0);
            if (got > 0)
                received_.append(chunk, got);
            else if (got == 0 || errno != EAGAIN)
                closed_ = true;
        }
        QByteArray out = received_.left(n);
        received_.remove(0, out.size());
        return out;
    }

private:
    static void pump()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        ::poll(nullptr, 0, 1);
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    QByteArray received_;
};

// A device that floods the server from a thread of its own: it opens a WebSocket from the
// loopback address `from` and writes `frames` over and over, as fast as the server reads them,
// until it has written `budget` bytes or is destroyed.
class PhonePenFlooder
{
public:
    PhonePenFlooder(std::uint16_t port, const char* from, const QByteArray& token,
                    QByteArray frames, std::size_t budget)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return;
        // Blocked writes come back now and then to see whether the flood is over.
        timeval wake{0, 100000};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wake, sizeof(wake));
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof(wake));
        const QByteArray head =
            "GET /ws/" + token + " HTTP/1.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
        if (::send(fd_, head.constData(), std::size_t(head.size()), MSG_NOSIGNAL) != head.size())
            return;
        QByteArray answer;
        for (int tries = 0; tries < 50 && !answer.contains("\r\n\r\n"); ++tries) {
            char chunk[512];
            const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
            if (n == 0)
                return;
            if (n > 0)
                answer.append(chunk, n);
        }
        if (!answer.startsWith("HTTP/1.1 101"))
            return;
        upgraded_ = true;
        thread_ = std::thread([this, frames = std::move(frames), budget] {
            std::size_t at = 0;
            while (!stop_ && sent_ < budget) {
                const ssize_t n = ::send(fd_, frames.constData() + at,
                                         std::size_t(frames.size()) - at, MSG_NOSIGNAL);
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (n <= 0)
                    return;
                sent_ += std::size_t(n);
                at = (at + std::size_t(n)) % std::size_t(frames.size());
            }
        });
    }
    ~PhonePenFlooder()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
    }
    PhonePenFlooder(const PhonePenFlooder&) = delete;
    PhonePenFlooder& operator=(const PhonePenFlooder&) = delete;

    bool upgraded() const { return upgraded_; }
    std::size_t sent() const { return sent_; }

private:
    int fd_ = -1;
    bool upgraded_ = false;
    std::atomic<bool> stop_ = false;
    std::atomic<std::size_t> sent_ = 0;
    std::thread thread_;
};

// A client's masked frame.
inline QByteArray maskedPenFrame(std::uint8_t first, const QByteArray& payload)
{
    QByteArray out;
    out += char(first);
    if (payload.size() <= 125) {
        out += char(0x80 | payload.size());
    } else {
        out += char(0x80 | 126);
        out += char((payload.size() >> 8) & 0xff);
        out += char(payload.size() & 0xff);
    }
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    out.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        out += char(payload[i] ^ key[i % 4]);
    return out;
}

} // namespace zevrin::test
