#pragma once
// The phone pen: a small web server on the local network whose page turns a phone or tablet
// into a pen for the overlay.
//
// While it runs it listens on this computer's local IPv4 address, on the first free port of
// 48765 ... 48784, and speaks a little HTTP/1.1 and WebSocket itself. Every path carries a token
// of 16 hexadecimal digits (64 bits from the system's random source) made afresh at each start;
// a request without it gets 404 and nothing else. The routes:
//
//   /k/<token>   the drawing page            /s/<token>?x=&y=&w=&h=&mw=   a JPEG of the screen
//   /i/<token>   POST: a batch of events     /ws/<token>                  WebSocket of events
//
// Anyone on the network can reach the port, so every input is bounded: at most 16 connections
// and 8 from one address, a request head of at most 16 KiB that must arrive within 10 seconds, a
// posted body of at most 1 MiB that is dropped after 10 seconds without progress, WebSocket
// frames below 4 MiB and messages of at most 1 MiB. The token is compared in constant time and,
// like the request targets, never logged. A request that names an Origin other than the
// server's own (a web page elsewhere reaching into the local network) gets 404.
//
// The places are kept for the phone: when all 16 are taken, a new connection takes the place
// of one that has not shown the token yet (the oldest of the address that holds the most of
// them), so devices that open connections and say nothing cannot keep the phone out. A
// connection that has shown the token is never made to give way.
//
// Events reach the main thread at the pace it draws them, whatever a device sends. Each
// connection keeps what it read in its own queue on the loop: stroke points and commands in
// their order, a laser move merged into the laser move before it. One hand-off at a time
// carries the queues of every connection to the main thread; the next is made once it ran.
// A connection that has `maxWaiting` messages queued since the last hand-off is not read any
// further until the next one takes them, so a device that sends faster than the overlay draws
// is slowed by TCP itself and the server's memory stays bounded. A connection that ends keeps
// its place until what it sent has been handed over; the stroke it left open is finished
// after its last event.
//
// Threads: the socket state (`Net`) lives on the loop "net.zevrin.phonepen" and is touched
// only there; the link, the client count, `onStatus` and the target display belong to the main
// thread. The overlay is called only on the main thread, in the order each connection's events
// arrived. The backlog counters are atomic and read from anywhere.

#include "Core/Ink/RemoteInput.h"
#include "Foundation/Failure.h"
#include "Overlay/ScreenCapture.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QObject;
class QScreen;

namespace zevrin {

class Clock;
class NetLoop;
class OverlayManager;
class TcpConnection;

class PhonePen
{
public:
    // The start errors.
    enum class FailureCase {
        noNetwork,
        noPort,
    };
    friend const char* englishText(FailureCase c);
    using Failure = zevrin::Failure<FailureCase>;

    // What the pen does to the overlay, all on the main thread.
    struct Overlay
    {
        std::function<void(const RemoteInput&, QScreen*)> remoteInput;
        std::function<void()> undo;
        std::function<void()> clear;
        std::function<void()> remoteEnded;
        // The overlay's own windows, kept in the pictures so that the phone sees the ink.
        std::function<std::vector<std::uint32_t>()> windowIds;
    };

    // How the server finds its address and port and how long it waits; tests shorten them.
    struct Options
    {
        std::function<std::optional<std::string>()> localAddress;
        // Tried in order; 0 takes any free port.
        std::vector<std::uint16_t> ports;
        double headSeconds = 10;
        double bodyIdleSeconds = 10;
        ScreenCapture::Function capture = ScreenCapture::capture;

        static Options live();
    };

    static constexpr int maxConnections = 16;
    static constexpr int maxConnectionsPerAddress = 8;
    static constexpr qsizetype maxBody = 1048576;
    static constexpr qsizetype headRead = 16384;
    static constexpr qsizetype socketRead = 65536;
    static constexpr double jpegQuality = 0.72;
    // Messages one connection may read before the main thread has taken them.
    static constexpr int maxWaiting = 64;

    // `targetScreen` answers the screen to draw on, asked whenever the pen needs it. `clock`
    // times a body's progress (read on the loop thread); the first form takes the overlay's.
    PhonePen(OverlayManager& overlay, std::function<QScreen*()> targetScreen);
    PhonePen(Overlay overlay, std::function<QScreen*()> targetScreen, Options options,
             Clock& clock);
    ~PhonePen();
    PhonePen(const PhonePen&) = delete;
    PhonePen& operator=(const PhonePen&) = delete;

    // Starts the server; when it runs already, only the target screen is refreshed.
    void start();
    void stop();

    // The link of the running server; empty while it is stopped.
    QString url() const { return url_; }
    // Phones connected now.
    int clients() const { return clients_; }
    // Called after `url` or `clients` changed.
    std::function<void()> onStatus;

    // Events handed to the main thread and not yet applied: the hand-offs on their way and the
    // messages in them.
    struct Backlog
    {
        int handOffs = 0;
        int messages = 0;
    };
    // The largest backlog since the pen was made; any thread.
    Backlog peakBacklog() const;

    // "#RRGGBB" as a colour; none for anything else.
    static std::optional<RGBA> color(const std::optional<QString>& text);
    // The picture as JPEG at most `maxWidth` pixels wide (never wider than it is), at the
    // quality the phone gets; none when it cannot be encoded.
    static std::optional<QByteArray> jpeg(const QImage& picture, int maxWidth);

private:
    struct Net;
    struct Connection;
    struct Part;
    using ConnectionPtr = std::shared_ptr<Connection>;

    // Loop only.
    void accept(const std::shared_ptr<TcpConnection>& socket);
    void readHead(const ConnectionPtr& connection, QByteArray buffer);
    void handle(const ConnectionPtr& connection, const QByteArray& head, QByteArray rest);
    void send(const ConnectionPtr& connection, const char* status, const char* type,
              const QByteArray& body);
    void readBody(const ConnectionPtr& connection, QByteArray body, qsizetype length);
    // Drops a body that made no progress for `bodyIdleSeconds`.
    void watchBody(const ConnectionPtr& connection);
    void readFrames(const ConnectionPtr& connection);
    // Takes a posted batch's events into the connection's queue as far as it has room, and
    // answers once all of them are in.
    void takeBatch(const ConnectionPtr& connection, const QByteArray& json);
    void feedBatch(const ConnectionPtr& connection);
    // Hands every connection's queue to the main thread unless a hand-off is on its way, and
    // reads on from the connections that were waiting for room.
    void handOver();
    // A connection that has not shown the token, to make room for a new one; none when every
    // connection has shown it.
    ConnectionPtr unkeyedToClose() const;
    void sawHttp();
    void publishClients();
    void closeAll();
    // Main thread.
    void apply(const std::vector<Part>& parts);
    void page(const ConnectionPtr& connection);
    void snapshot(const QString& query, const ConnectionPtr& connection);
    QScreen* display();

    Overlay overlay_;
    std::function<QScreen*()> targetScreen_;
    Options options_;
    // Read from the loop thread, which `now` allows.
    Clock& clock_;
    // Main thread. Work handed to the main thread is bound to this object and dropped with it.
    std::unique_ptr<QObject> life_;
    QString url_;
    int clients_ = 0;
    QPointer<QScreen> target_;
    // The client count last computed on the loop, and whether the main thread has yet to show
    // it: one update on its way carries every change made before it runs.
    std::atomic<int> clientsSeen_ = 0;
    std::atomic<bool> publishing_ = false;
    // Any thread.
    std::atomic<int> handOffs_ = 0;
    std::atomic<int> messages_ = 0;
    std::atomic<int> peakHandOffs_ = 0;
    std::atomic<int> peakMessages_ = 0;
    // Loop only, once the loop runs; the loop is made at the first start.
    std::unique_ptr<Net> net_;
    std::unique_ptr<NetLoop> loop_;
};

} // namespace zevrin
