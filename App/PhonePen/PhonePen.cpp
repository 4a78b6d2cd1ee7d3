/*
 * Turns what a phone sends over the network into drawing calls on the overlay. A new connection
 * passes through `accept`, `readHead` and `handle`, which picks the route; events then come from
 * WebSocket frames or a posted body and are queued on their connection. `handOver` moves the
 * queues to the main thread as `Part`s, `apply` draws them, and an answer back to the loop allows
 * the next hand-off. Pages and pictures are built on the main thread and posted back to the loop,
 * which owns the sockets. Each side has its own sign of a stopped server: an empty `url_` on the
 * main thread, a null `listener` on the loop.
 */
#include "PhonePen/PhonePen.h"

#include "Foundation/Localization/L10n.h"
#include "Overlay/OverlayManager.h"
#include "PhonePen/HttpHead.h"
#include "PhonePen/PhonePenMessage.h"
#include "PhonePen/PhonePenPage.h"
#include "PhonePen/WebSocketReader.h"
#include "Platform/Graphics/JpegEncoder.h"
#include "Platform/Net/LocalAddress.h"
#include "Platform/Net/NetLoop.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"

#include <QObject>
#include <QRandomGenerator>
#include <QScreen>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace zevrin {

namespace {

using Command = PhonePenMessage::Command;

// Only where the laser is matters, not where it passed while the main thread was busy.
bool isLaserMove(const Command& command)
{
    return command.kind == Command::Kind::input && command.input.tool == RemoteInput::Tool::laser &&
           command.input.phase == RemoteInput::Phase::move;
}

// Lifts `peak` to `value` without a lock. A failed exchange reloads `seen`, so the loop ends as
// soon as another thread has stored something at least as large.
void raise(std::atomic<int>& peak, int value)
{
    int seen = peak.load();
    while (value > seen && !peak.compare_exchange_weak(seen, value)) {
    }
}

// 8 bytes from the system's random source as 16 lower-case hexadecimal digits.
QString newToken()
{
    std::array<quint32, 2> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

const char* englishText(PhonePen::FailureCase c)
{
    switch (c) {
    case PhonePen::FailureCase::noNetwork:
        return "This computer isn't connected to a network. Connect to Wi-Fi first.";
    case PhonePen::FailureCase::noPort:
        // Leaves the switch for the text below, so every path returns a string.
        break;
    }
    return "Zevrin couldn't open a network port for the phone.";
}

// One accepted connection. Loop only.
struct PhonePen::Connection
{
    // Key of this connection in `conns`, `waitingForHead` and `sockets`; never reused, as
    // `nextConn` only grows.
    std::int64_t id = 0;
    std::shared_ptr<TcpConnection> socket;
    WebSocketReader reader;
    // While true, the idle timer of `watchBody` keeps renewing itself.
    bool readingBody = false;
    // On the pen's clock.
    double bodyProgress = 0;
    // Its request carried the token.
    bool keyed = false;
    // Read and not yet handed to the main thread, in order.
    std::vector<Command> waiting;
    // Messages read since the last hand-off took the queue, merged ones included.
    int taken = 0;
    // Reading stopped for want of room; the next hand-off reads on.
    bool paused = false;
    // A posted batch's events, taken into `waiting` up to `batchAt`.
    std::vector<Command> batch;
    // Index of the next batch event to queue, so that a batch interrupted for want of room goes on
    // where it stopped.
    std::size_t batchAt = 0;
    // The socket ended; the record stays until its queue is handed over.
    bool closed = false;
    // Set when the socket ends, from its membership in `sockets`. Only such a connection makes
    // `handOver` finish an open stroke.
    bool wasSocket = false;

    // Counts every message but queues a run of laser moves as one. Laser move, laser move, pen
    // down leaves `waiting` with 2 entries and `taken` at 3, so a flood of moves still reaches
    // `maxWaiting` although the queue stays short.
    void take(const Command& command)
    {
        ++taken;
        if (isLaserMove(command) && !waiting.empty() && isLaserMove(waiting.back()))
            waiting.back() = command;
        else
            waiting.push_back(command);
    }
    // True when nothing more can come from this connection. A paused one is not done even if its
    // socket ended: its reader or batch may still hold events that were never queued.
    bool done() const { return closed && !paused && waiting.empty() && batchAt >= batch.size(); }
};

// What one connection's queue brings to the main thread; `endsStroke` finishes the stroke a
// closed WebSocket left open, after its last events.
struct PhonePen::Part
{
    std::vector<Command> commands;
    bool endsStroke = false;
};

// The socket state. Loop only.
struct PhonePen::Net
{
    // Null while stopped. `accept`, `readFrames` and `takeBatch` test it to ignore what arrives
    // after a stop.
    std::unique_ptr<TcpListener> listener;
    QString token;
    // "http://" + address + ":" + port: the one Origin a request may name.
    QString origin;
    // The 404 body in the user's language, made on the main thread at start.
    QByteArray notFound;
    // A request for a picture or a posted batch came since the start; it counts as one client
    // while no WebSocket is open.
    bool httpSeen = false;
    // Ordered by id and therefore by age, which `unkeyedToClose` relies on.
    std::map<std::int64_t, ConnectionPtr> conns;
    std::int64_t nextConn = 0;
    // Connections whose request head is not complete yet; the head timer cancels only these.
    std::set<std::int64_t> waitingForHead;
    // Connections upgraded to WebSocket; their number is the client count.
    std::set<std::int64_t> sockets;
    // A hand-off is on its way to the main thread; `handOff` numbers them so that the answer
    // of one made before a stop is not taken for a later one.
    bool handingOver = false;
    std::uint64_t handOff = 0;
};

PhonePen::Options PhonePen::Options::live()
{
    Options options;
    options.localAddress = [] { return LocalAddress::find(); };
    for (std::uint16_t port = 48765; port <= 48784; ++port)
        options.ports.push_back(port);
    return options;
}

// The callbacks hold `overlay` by reference, so it must outlive the pen, as must its clock.
PhonePen::PhonePen(OverlayManager& overlay, std::function<QScreen*()> targetScreen)
    : PhonePen(Overlay{
                   [&overlay](const RemoteInput& input, QScreen* screen) {
                       overlay.remoteInput(input, screen);
                   },
                   [&overlay] { overlay.undo(); },
                   [&overlay] { overlay.clear(); },
                   [&overlay] { overlay.remoteEnded(); },
                   [&overlay] { return overlay.overlayWindowIDs(); },
               },
               std::move(targetScreen), Options::live(), overlay.services().clock)
{
}

PhonePen::PhonePen(Overlay overlay, std::function<QScreen*()> targetScreen, Options options,
                   Clock& clock)
    : overlay_(std::move(overlay)), targetScreen_(std::move(targetScreen)),
      options_(std::move(options)), clock_(clock), life_(std::make_unique<QObject>()),
      net_(std::make_unique<Net>())
{
}

PhonePen::~PhonePen()
{
    if (loop_) {
        loop_->sync([this] { closeAll(); });
        // Work for the main thread that has not run holds connections, whose sockets need the
        // loop: it goes once the loop's thread can post no more, and before the loop; the
        // loop's own unrun handlers go with it.
        loop_->stop();
        life_.reset();
        loop_.reset();
    }
}

// ---- Start and stop (main thread)

void PhonePen::start()
{
    // Comes before the early return, so calling `start` on a running server still moves the pen to
    // the current screen.
    target_ = targetScreen_ ? targetScreen_() : nullptr;
    if (!url_.isEmpty())
        return;
    // A missing `localAddress` function is treated like a computer without a network.
    const std::optional<std::string> address =
        options_.localAddress ? options_.localAddress() : std::nullopt;
    if (!address)
        throw Failure(Failure::Case::noNetwork);
    const QString token = newToken();
    // Kept through a stop and also when no port opens below; the next `start` uses the same loop
    // again.
    if (!loop_)
        loop_ = std::make_unique<NetLoop>("net.zevrin.phonepen");

    std::unique_ptr<TcpListener> listener;
    for (const std::uint16_t port : options_.ports) {
        // Binding is the probe: a port another program holds cannot be bound.
        listener = TcpListener::open(*loop_, *address, port);
        if (listener)
            break;
    }
    if (!listener)
        throw Failure(Failure::Case::noPort);
    // Asked of the listener and not taken from the options, where 0 stands for any free port.
    const std::uint16_t port = listener->port();
    const QString origin =
        QStringLiteral("http://%1:%2").arg(QString::fromStdString(*address)).arg(port);
    // From here on the main thread regards the server as running: `apply` and the client updates
    // do nothing while `url_` is empty.
    url_ = origin + QStringLiteral("/k/") + token;
    const QByteArray notFound = L10n::text("Not found").toUtf8();

    // The lambda refers to locals of this function and moves `listener` out of one, so it has to
    // finish before `start` goes on. The token and origin are in place before the listener can
    // deliver a connection.
    loop_->sync([&] {
        net_->token = token;
        net_->origin = origin;
        net_->notFound = notFound;
        net_->httpSeen = false;
        net_->listener = std::move(listener);
        net_->listener->start([this](std::shared_ptr<TcpConnection> socket) { accept(socket); },
                              [this](const std::string& description) {
                                  Log::debug("phone pen: listener failed: " + description);
                                  // `stop` changes main-thread state and itself waits for the
                                  // loop, so the listener's failure is posted instead of handled
                                  // here on the loop.
                                  Dispatch::main(life_.get(), [this] { stop(); });
                              });
    });
    Log::debug("phone pen: listening on port " + std::to_string(port));
    if (onStatus)
        onStatus();
}

void PhonePen::stop()
{
    // The loop goes first so that no further events are read. Clearing `url_` then makes `apply`
    // drop hand-offs already posted, and `remoteEnded` closes a stroke they would have finished.
    // Without a loop, nothing was ever opened.
    if (loop_)
        loop_->sync([this] { closeAll(); });
    url_.clear();
    clients_ = 0;
    if (overlay_.remoteEnded)
        overlay_.remoteEnded();
    if (onStatus)
        onStatus();
}

void PhonePen::closeAll()
{
    if (net_->listener) {
        net_->listener->cancel();
        net_->listener.reset();
    }
    net_->token.clear();
    net_->httpSeen = false;
    // The records leave `conns` before their sockets are cancelled, so `onClosed` finds neither a
    // record nor a WebSocket entry and starts no hand-off or client update for a stopped server.
    std::map<std::int64_t, ConnectionPtr> taken;
    taken.swap(net_->conns);
    net_->waitingForHead.clear();
    net_->sockets.clear();
    net_->handingOver = false;
    // Makes the answer of a hand-off still on its way out of date, so it cannot clear
    // `handingOver` for one made after a restart.
    ++net_->handOff;
    for (auto& [id, connection] : taken)
        connection->socket->cancel();
}

// ---- Connections (loop)

void PhonePen::accept(const std::shared_ptr<TcpConnection>& socket)
{
    if (!net_->listener) {
        socket->cancel();
        return;
    }
    // One device may not take every place.
    int sameAddress = 0;
    // Ended connections whose queue is not handed over yet count as well, since they still hold a
    // place.
    for (const auto& [id, other] : net_->conns)
        if (other->socket->peerAddress() == socket->peerAddress())
            ++sameAddress;
    if (sameAddress >= maxConnectionsPerAddress) {
        socket->cancel();
        return;
    }
    if (net_->conns.size() >= std::size_t(maxConnections)) {
        const ConnectionPtr unkeyed = unkeyedToClose();
        if (!unkeyed) {
            socket->cancel();
            return;
        }
        // Taken out of the maps before the cancel, so its `onClosed` has nothing left to clean up
        // and the new connection gets the place at once.
        net_->conns.erase(unkeyed->id);
        net_->waitingForHead.erase(unkeyed->id);
        unkeyed->socket->cancel();
    }
    auto connection = std::make_shared<Connection>();
    connection->id = net_->nextConn++;
    connection->socket = socket;
    const std::int64_t id = connection->id;
    net_->conns.emplace(id, connection);
    net_->waitingForHead.insert(id);
    // Captures the id and not the connection: the connection owns the socket, which owns this
    // handler, and a shared pointer here would keep both alive for ever.
    socket->onClosed = [this, id] {
        net_->waitingForHead.erase(id);
        const bool wasSocket = net_->sockets.erase(id) != 0;
        if (wasSocket)
            publishClients();
        const auto it = net_->conns.find(id);
        if (it == net_->conns.end())
            return;
        Connection& closing = *it->second;
        closing.closed = true;
        closing.wasSocket = wasSocket;
        // A plain request with nothing queued can go now. A WebSocket always takes the way through
        // `handOver`, even with an empty queue, because its open stroke must be finished on the
        // main thread.
        if (!wasSocket && closing.done()) {
            net_->conns.erase(it);
            return;
        }
        handOver();
    };
    // Runs once from the moment of accepting and is not renewed by reads, so a head sent byte by
    // byte gets no extra time.
    loop_->after(options_.headSeconds, [this, id] {
        if (net_->waitingForHead.count(id) == 0)
            return;
        const auto it = net_->conns.find(id);
        if (it != net_->conns.end())
            it->second->socket->cancel();
    });
    readHead(connection, {});
}

// Calls itself after each read until the blank line that ends the head is found. The stream's end,
// a failure or a buffer above `maxHead` without that line cancels the connection.
void PhonePen::readHead(const ConnectionPtr& connection, QByteArray buffer)
{
    connection->socket->receive(
        std::size_t(headRead), [this, connection, buffer = std::move(buffer)](
                                   QByteArray bytes, bool complete, bool failed) mutable {
            buffer += bytes;
            const std::optional<qsizetype> end = HttpHead::end(buffer);
            if (!end) {
                if (!failed && !complete && buffer.size() <= HttpHead::maxHead)
                    readHead(connection, std::move(buffer));
                else
                    connection->socket->cancel();
                return;
            }
            net_->waitingForHead.erase(connection->id);
            // The 4 bytes skipped are the two line breaks that end the head. What follows them
            // already belongs to the body or to the first WebSocket frames and must be passed on.
            handle(connection, buffer.left(*end), buffer.mid(*end + 4));
        });
}

void PhonePen::handle(const ConnectionPtr& connection, const QByteArray& head, QByteArray rest)
{
    const std::optional<HttpHead::Request> request = HttpHead::parse(head);
    // The token is empty after a stop, and the record is gone when the connection gave up its
    // place; neither may be served.
    if (!request || net_->token.isEmpty() || net_->conns.count(connection->id) == 0) {
        connection->socket->cancel();
        return;
    }
    // A page elsewhere that makes the phone's browser call us names its own origin.
    if (const std::optional<QString> origin = request->field(QStringLiteral("origin"));
        origin && *origin != net_->origin) {
        send(connection, "404 Not Found", "text/plain", net_->notFound);
        return;
    }
    const QString& path = request->path;
    const QString& token = net_->token;
    const auto is = [&](const char* prefix) {
        return HttpHead::sameSecret(path, QLatin1String(prefix) + token);
    };
    if (is("/k/")) {
        // From now on `unkeyedToClose` passes this connection over.
        connection->keyed = true;
        // The screen belongs to the main thread, so the page is built there. The lambda holds the
        // connection until its answer is sent.
        Dispatch::main(life_.get(), [this, connection] { page(connection); });
    } else if (is("/s/")) {
        connection->keyed = true;
        sawHttp();
        Dispatch::main(life_.get(),
                       [this, connection, query = request->query] { snapshot(query, connection); });
    } else if (is("/i/") && request->method == u"POST") {
        connection->keyed = true;
        sawHttp();
        const auto length = static_cast<qsizetype>(
            HttpHead::contentLength(request->field(QStringLiteral("content-length")), maxBody));
        // The whole body came with the head; bytes beyond `length` are ignored. A length of 0 also
        // ends here, and the post is answered without any events.
        if (rest.size() >= length) {
            takeBatch(connection, rest.left(length));
        } else {
            // Both fields must be set before `watchBody`, which computes the time left from
            // `bodyProgress`.
            connection->readingBody = true;
            connection->bodyProgress = clock_.now();
            watchBody(connection);
            readBody(connection, std::move(rest), length);
        }
    } else if (const std::optional<QString> key =
                   request->field(QStringLiteral("sec-websocket-key"));
               is("/ws/") && key) {
        connection->keyed = true;
        connection->socket->send(HttpHead::upgradeAnswer(*key));
        net_->sockets.insert(connection->id);
        publishClients();
        // Frames the phone sent right behind its request are already in `rest`; without this they
        // would be lost.
        connection->reader.buffer = std::move(rest);
        readFrames(connection);
    } else {
        send(connection, "404 Not Found", "text/plain", net_->notFound);
    }
}

void PhonePen::send(const ConnectionPtr& connection, const char* status, const char* type,
                    const QByteArray& body)
{
    // Closes the connection once the answer is sent, so each serves one plain request. The
    // callback's copy of the pointer keeps it alive until then.
    connection->socket->send(HttpHead::answer(status, type, body),
                             [connection](bool) { connection->socket->cancel(); });
}

void PhonePen::readBody(const ConnectionPtr& connection, QByteArray body, qsizetype length)
{
    // Asks only for what is missing. `handle` comes here only with a body shorter than `length`,
    // so the amount is above 0.
    connection->socket->receive(std::size_t(length - body.size()),
                                [this, connection, body = std::move(body),
                                 length](QByteArray bytes, bool complete, bool failed) mutable {
                                    // Dropped for want of progress, or by a stop: nothing of it
                                    // counts.
                                    if (connection->socket->cancelled())
                                        return;
                                    body += bytes;
                                    if (!bytes.isEmpty())
                                        connection->bodyProgress = clock_.now();
                                    // The end of the stream or a failure ends the wait too, and
                                    // `takeBatch` then gets what has arrived.
                                    if (body.size() >= length || complete || failed) {
                                        connection->readingBody = false;
                                        takeBatch(connection, body);
                                        return;
                                    }
                                    readBody(connection, std::move(body), length);
                                });
}

// One timer follows the whole body and is set anew for the time left, not on every read. With a
// limit of 10 seconds and the last bytes at second 3, it fires at 10, finds 7 seconds idle and
// waits 3 more; with no new bytes it cancels at 13.
void PhonePen::watchBody(const ConnectionPtr& connection)
{
    const double idle = clock_.now() - connection->bodyProgress;
    const double left = options_.bodyIdleSeconds - idle;
    if (left <= 0) {
        connection->socket->cancel();
        return;
    }
    // A weak pointer, so a waiting timer does not keep a finished connection alive.
    loop_->after(left, [this, weak = std::weak_ptr<Connection>(connection)] {
        const ConnectionPtr alive = weak.lock();
        if (alive && alive->readingBody && !alive->socket->cancelled())
            watchBody(alive);
    });
}

void PhonePen::readFrames(const ConnectionPtr& connection)
{
    WebSocketReader& reader = connection->reader;
    for (;;) {
        // What is not taken stays in the socket, where TCP slows the sender down.
        if (connection->taken >= maxWaiting) {
            // Set before `handOver`, which may take the queue at once, clear the flag and call
            // `readFrames` again from within. Nothing may follow that call here, or two reads
            // would run on one connection.
            connection->paused = true;
            handOver();
            return;
        }
        const std::optional<WebSocketReader::Frame> frame = reader.next();
        if (!frame)
            break;
        switch (frame->kind) {
        case WebSocketReader::Frame::Kind::text:
            if (net_->listener) {
                const QByteArray json = frame->text.toUtf8();
                // A text that gives no command is skipped and does not count towards `maxWaiting`.
                if (std::optional<Command> command = PhonePenMessage::single(
                        std::string_view(json.constData(), std::size_t(json.size()))))
                    connection->take(*command);
            }
            break;
        case WebSocketReader::Frame::Kind::ping:
            // A client that sends pings but never reads the pongs would make them pile up here.
            if (connection->socket->queuedBytes() > socketRead) {
                connection->socket->cancel();
                return;
            }
            // Opcode 10 is a pong. Control frames may carry at most 125 bytes, hence the cut.
            connection->socket->send(WebSocketReader::frame(10, frame->payload.left(125)));
            break;
        case WebSocketReader::Frame::Kind::close:
            // Opcode 8 answers the close with a close; the socket is cancelled only after that has
            // gone out, and no further read is started.
            connection->socket->send(WebSocketReader::frame(8, {}),
                                     [connection](bool) { connection->socket->cancel(); });
            handOver();
            return;
        }
    }
    // Before the check for a broken stream, so the events read ahead of the bad frame are still
    // drawn.
    handOver();
    if (reader.broken) {
        connection->socket->cancel();
        return;
    }
    connection->socket->receive(std::size_t(socketRead),
                                [this, connection](QByteArray bytes, bool complete, bool failed) {
                                    if (connection->socket->cancelled())
                                        return;
                                    connection->reader.buffer += bytes;
                                    // Bytes that arrive together with the end of the stream are
                                    // still read as frames; only an end without bytes cancels
                                    // here.
                                    if (failed || (complete && bytes.isEmpty())) {
                                        connection->socket->cancel();
                                        return;
                                    }
                                    readFrames(connection);
                                });
}

void PhonePen::takeBatch(const ConnectionPtr& connection, const QByteArray& json)
{
    if (net_->listener && !json.isEmpty())
        connection->batch =
            PhonePenMessage::batch(std::string_view(json.constData(), std::size_t(json.size())));
    connection->batchAt = 0;
    feedBatch(connection);
}

// Queues the batch in steps of at most `maxWaiting`. For 150 events with no hand-off on its way,
// 64 go out at once and 64 more are queued; when the main thread answers, those go out and the
// last 22 are queued. Only then is the 204 sent, so it tells the phone that all events were
// accepted, not that they are drawn.
void PhonePen::feedBatch(const ConnectionPtr& connection)
{
    Connection& c = *connection;
    while (c.batchAt < c.batch.size()) {
        if (c.taken >= maxWaiting) {
            c.paused = true;
            handOver();
            return;
        }
        c.take(c.batch[c.batchAt++]);
    }
    c.batch.clear();
    c.batchAt = 0;
    handOver();
    send(connection, "204 No Content", "text/plain", {});
}

void PhonePen::handOver()
{
    // Whatever was queued meanwhile stays put; the answer of the current hand-off calls this
    // method again.
    if (net_->handingOver)
        return;
    std::vector<Part> parts;
    int messages = 0;
    // A closed WebSocket whose events went with an earlier hand-off: its open stroke is
    // finished before anything else comes.
    bool endFirst = false;
    std::vector<ConnectionPtr> readOn;
    std::vector<std::int64_t> finished;
    for (const auto& [id, connection] : net_->conns) {
        Connection& c = *connection;
        const bool hasPart = !c.waiting.empty();
        if (hasPart) {
            messages += int(c.waiting.size());
            parts.push_back({std::move(c.waiting), false});
            // A moved-from vector has no guaranteed content, so it is emptied explicitly before
            // `done` looks at it.
            c.waiting.clear();
        }
        c.taken = 0;
        if (c.paused) {
            c.paused = false;
            // Only collected here and read on after the loop: reading can call `handOver` again,
            // which erases from the map being walked.
            readOn.push_back(connection);
        } else if (c.done()) {
            finished.push_back(id);
            // The part at the back is this connection's own, pushed just above, so the stroke ends
            // right after its last event.
            if (c.wasSocket && hasPart)
                parts.back().endsStroke = true;
            else if (c.wasSocket)
                endFirst = true;
        }
    }
    for (const std::int64_t id : finished)
        net_->conns.erase(id);
    if (endFirst)
        parts.insert(parts.begin(), Part{{}, true});
    if (!parts.empty()) {
        net_->handingOver = true;
        const std::uint64_t serial = ++net_->handOff;
        // The counters are raised before the work is posted, so the peak includes this hand-off.
        raise(peakHandOffs_, ++handOffs_);
        raise(peakMessages_, messages_ += messages);
        Dispatch::main(life_.get(), [this, parts = std::move(parts), messages, serial] {
            --handOffs_;
            messages_ -= messages;
            apply(parts);
            // Back on the loop, since `Net` may not be touched here. If hand-off 5 is under way at
            // a stop, `closeAll` makes the number 6 and the next hand-off is 7; the late answer of
            // 5 differs and returns, leaving 7 as the only one on its way.
            loop_->async([this, serial] {
                if (serial != net_->handOff)
                    return;
                net_->handingOver = false;
                handOver();
            });
        });
    }
    for (const ConnectionPtr& connection : readOn) {
        // A batch still in place means a posted body waits for room; otherwise the paused
        // connection is a WebSocket with frames to read.
        if (!connection->batch.empty())
            feedBatch(connection);
        else
            readFrames(connection);
    }
}

PhonePen::ConnectionPtr PhonePen::unkeyedToClose() const
{
    // A lone phone among devices that hold several connections each is the last to go.
    std::map<std::string, int> perAddress;
    for (const auto& [id, c] : net_->conns)
        if (!c->keyed && !c->closed)
            ++perAddress[c->socket->peerAddress()];
    ConnectionPtr chosen;
    int most = 0;
    // Ids grow with age: the first of an address is its oldest.
    for (const auto& [id, c] : net_->conns) {
        if (c->keyed || c->closed)
            continue;
        const int count = perAddress[c->socket->peerAddress()];
        // Strictly greater, so within an address, and between addresses with equal counts, the
        // older connection is chosen. With 5 silent connections from one address and 1 from
        // another, the oldest of the 5 goes.
        if (count > most) {
            most = count;
            chosen = c;
        }
    }
    return chosen;
}

PhonePen::Backlog PhonePen::peakBacklog() const
{
    // Two separate reads: each is a peak of its own, and they need not come from the same moment.
    return {peakHandOffs_.load(), peakMessages_.load()};
}

void PhonePen::sawHttp()
{
    if (net_->httpSeen)
        return;
    net_->httpSeen = true;
    publishClients();
}

void PhonePen::publishClients()
{
    // Two open WebSockets give 2; none, but a picture or batch request since the start, gives 1;
    // neither gives 0.
    clientsSeen_ = !net_->sockets.empty() ? int(net_->sockets.size()) : net_->httpSeen ? 1 : 0;
    // The count is stored before this test, so when an update is already on its way it will read
    // the new value and no second one is needed.
    if (publishing_.exchange(true))
        return;
    Dispatch::main(life_.get(), [this] {
        // Cleared before the count is read: a change after this read posts anew.
        publishing_ = false;
        const int n = clientsSeen_;
        // An update posted before a stop must not bring back the count that `stop` set to 0.
        if (url_.isEmpty())
            return;
        clients_ = n;
        if (onStatus)
            onStatus();
    });
}

// ---- Events, page and pictures (main thread)

void PhonePen::apply(const std::vector<Part>& parts)
{
    // Events read before a stop do not draw after it.
    if (url_.isEmpty())
        return;
    for (const Part& part : parts) {
        for (const Command& command : part.commands) {
            switch (command.kind) {
            case Command::Kind::undo:
                if (overlay_.undo)
                    overlay_.undo();
                break;
            case Command::Kind::clear:
                if (overlay_.clear)
                    overlay_.clear();
                break;
            case Command::Kind::input:
                // Each stroke goes to the display the toolbar is on when it begins.
                if (command.input.phase == RemoteInput::Phase::down && targetScreen_)
                    target_ = targetScreen_();
                if (overlay_.remoteInput)
                    overlay_.remoteInput(command.input, display());
                break;
            }
        }
        // Also reached with no commands at all, when the events of a closed WebSocket went with an
        // earlier hand-off.
        if (part.endsStroke && overlay_.remoteEnded)
            overlay_.remoteEnded();
    }
}

QScreen* PhonePen::display()
{
    // The pointer turns null when its screen object is destroyed, and the target is then asked for
    // again.
    if (target_)
        return target_;
    return targetScreen_ ? targetScreen_() : nullptr;
}

void PhonePen::page(const ConnectionPtr& connection)
{
    QScreen* screen = display();
    // Without a screen the page gets the shape 16:9. The lower bound of 1 on the height avoids a
    // division by zero.
    const QRect frame = screen ? screen->geometry() : QRect(0, 0, 16, 9);
    const double aspect = double(frame.width()) / double(std::max(frame.height(), 1));
    const QByteArray body = PhonePenPage::page(aspect).toUtf8();
    loop_->async(
        [this, connection, body] { send(connection, "200 OK", "text/html; charset=utf-8", body); });
}

void PhonePen::snapshot(const QString& query, const ConnectionPtr& connection)
{
    const auto unavailable = [this, connection] {
        loop_->async(
            [this, connection] { send(connection, "503 Service Unavailable", "text/plain", {}); });
    };
    QScreen* screen = display();
    if (!screen || !options_.capture) {
        unavailable();
        return;
    }
    const PhonePenMessage::PictureRequest request = PhonePenMessage::pictureRequest(query);
    const QSizeF size = screen->geometry().size();
    // The request gives fractions of the screen: x = 0.25 on a screen 1920 wide starts the area at
    // 480. The area is relative to the screen's own corner, and at least 1 wide and high so that
    // it is never empty.
    const QRectF area(request.x * size.width(), request.y * size.height(),
                      std::max(request.w * size.width(), 1.0),
                      std::max(request.h * size.height(), 1.0));
    std::vector<std::uint32_t> keep =
        overlay_.windowIds ? overlay_.windowIds() : std::vector<std::uint32_t>{};
    // The result comes through a callback tied to `life_`. A failed capture, a null image and a
    // failed encoding all end in the same 503.
    options_.capture(screen, area, std::move(keep), life_.get(),
                     [this, connection, unavailable, maxWidth = request.maxWidth](
                         QImage image, std::optional<ScreenCapture::Failure> failure) {
                         std::optional<QByteArray> bytes;
                         if (!failure && !image.isNull())
                             bytes = jpeg(image, maxWidth);
                         if (!bytes) {
                             unavailable();
                             return;
                         }
                         loop_->async([this, connection, body = std::move(*bytes)] {
                             send(connection, "200 OK", "image/jpeg", body);
                         });
                     });
}

// ---- Colours and pictures

std::optional<RGBA> PhonePen::color(const std::optional<QString>& text)
{
    return PhonePenMessage::color(text);
}

std::optional<QByteArray> PhonePen::jpeg(const QImage& picture, int maxWidth)
{
    if (picture.isNull() || picture.width() <= 0 || maxWidth <= 0)
        return std::nullopt;
    const int width = std::min(picture.width(), maxWidth);
    // Keeps the proportions: 2560 x 1440 with a `maxWidth` of 1280 becomes 1280 x 720. A very flat
    // picture, such as 1000 x 1 at width 100, would round to height 0, hence the minimum of 1.
    const int height = std::max(
        1, int(std::round(double(picture.height()) * double(width) / double(picture.width()))));
    const QImage scaled =
        width == picture.width() && height == picture.height()
            ? picture
            : picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Rounded and not cut off, as 0.72 has no exact binary form and the product could fall just
    // below 72.
    return JpegEncoder::encode(scaled, int(std::lround(jpegQuality * 100)));
}

} // namespace zevrin
