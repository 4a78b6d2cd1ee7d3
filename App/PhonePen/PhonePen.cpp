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

namespace zevrin {

namespace {

QString failureText(PhonePen::Failure::Kind kind)
{
    switch (kind) {
    case PhonePen::Failure::Kind::noNetwork:
        return L10n::text("This computer isn't connected to a network. Connect to Wi-Fi first.");
    case PhonePen::Failure::Kind::noPort:
        break;
    }
    return L10n::text("Zevrin couldn't open a network port for the phone.");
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

PhonePen::Failure::Failure(Kind kind)
    : std::runtime_error(failureText(kind).toStdString()), kind_(kind)
{
}

// One accepted connection. Loop only.
struct PhonePen::Connection
{
    std::int64_t id = 0;
    std::shared_ptr<TcpConnection> socket;
    WebSocketReader reader;
    bool readingBody = false;
    // On the pen's clock.
    double bodyProgress = 0;
};

// The socket state. Loop only.
struct PhonePen::Net
{
    std::unique_ptr<TcpListener> listener;
    QString token;
    // "http://" + address + ":" + port: the one Origin a request may name.
    QString origin;
    // The 404 body in the user's language, made on the main thread at start.
    QByteArray notFound;
    bool httpSeen = false;
    std::map<std::int64_t, ConnectionPtr> conns;
    std::int64_t nextConn = 0;
    std::set<std::int64_t> waitingForHead;
    std::set<std::int64_t> sockets;
};

PhonePen::Options PhonePen::Options::live()
{
    Options options;
    options.localAddress = [] { return LocalAddress::find(); };
    for (std::uint16_t port = 48765; port <= 48784; ++port)
        options.ports.push_back(port);
    return options;
}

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
    target_ = targetScreen_ ? targetScreen_() : nullptr;
    if (!url_.isEmpty())
        return;
    const std::optional<std::string> address =
        options_.localAddress ? options_.localAddress() : std::nullopt;
    if (!address)
        throw Failure(Failure::Kind::noNetwork);
    const QString token = newToken();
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
        throw Failure(Failure::Kind::noPort);
    const std::uint16_t port = listener->port();
    const QString origin =
        QStringLiteral("http://%1:%2").arg(QString::fromStdString(*address)).arg(port);
    url_ = origin + QStringLiteral("/k/") + token;
    const QByteArray notFound = L10n::text("Not found").toUtf8();

    loop_->sync([&] {
        net_->token = token;
        net_->origin = origin;
        net_->notFound = notFound;
        net_->httpSeen = false;
        net_->listener = std::move(listener);
        net_->listener->start([this](std::shared_ptr<TcpConnection> socket) { accept(socket); },
                              [this](const std::string& description) {
                                  Log::debug("phone pen: listener failed: " + description);
                                  Dispatch::main(life_.get(), [this] { stop(); });
                              });
    });
    Log::debug("phone pen: listening on port " + std::to_string(port));
    if (onStatus)
        onStatus();
}

void PhonePen::stop()
{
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
    std::map<std::int64_t, ConnectionPtr> taken;
    taken.swap(net_->conns);
    net_->waitingForHead.clear();
    net_->sockets.clear();
    for (auto& [id, connection] : taken)
        connection->socket->cancel();
}

// ---- Connections (loop)

void PhonePen::accept(const std::shared_ptr<TcpConnection>& socket)
{
    if (!net_->listener || net_->conns.size() >= std::size_t(maxConnections)) {
        socket->cancel();
        return;
    }
    // One device may not take every place.
    int sameAddress = 0;
    for (const auto& [id, other] : net_->conns)
        if (other->socket->peerAddress() == socket->peerAddress())
            ++sameAddress;
    if (sameAddress >= maxConnectionsPerAddress) {
        socket->cancel();
        return;
    }
    auto connection = std::make_shared<Connection>();
    connection->id = net_->nextConn++;
    connection->socket = socket;
    const std::int64_t id = connection->id;
    net_->conns.emplace(id, connection);
    net_->waitingForHead.insert(id);
    socket->onClosed = [this, id] {
        net_->conns.erase(id);
        net_->waitingForHead.erase(id);
        if (net_->sockets.erase(id) != 0)
            socketClosed();
    };
    loop_->after(options_.headSeconds, [this, id] {
        if (net_->waitingForHead.count(id) == 0)
            return;
        const auto it = net_->conns.find(id);
        if (it != net_->conns.end())
            it->second->socket->cancel();
    });
    readHead(connection, {});
}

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
            handle(connection, buffer.left(*end), buffer.mid(*end + 4));
        });
}

void PhonePen::handle(const ConnectionPtr& connection, const QByteArray& head, QByteArray rest)
{
    const std::optional<HttpHead::Request> request = HttpHead::parse(head);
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
        Dispatch::main(life_.get(), [this, connection] { page(connection); });
    } else if (is("/s/")) {
        sawHttp();
        Dispatch::main(life_.get(),
                       [this, connection, query = request->query] { snapshot(query, connection); });
    } else if (is("/i/") && request->method == u"POST") {
        sawHttp();
        const auto length = static_cast<qsizetype>(
            HttpHead::contentLength(request->field(QStringLiteral("content-length")), maxBody));
        if (rest.size() >= length) {
            dispatch(rest.left(length), true);
            send(connection, "204 No Content", "text/plain", {});
        } else {
            connection->readingBody = true;
            connection->bodyProgress = clock_.now();
            watchBody(connection);
            readBody(connection, std::move(rest), length);
        }
    } else if (const std::optional<QString> key =
                   request->field(QStringLiteral("sec-websocket-key"));
               is("/ws/") && key) {
        connection->socket->send(HttpHead::upgradeAnswer(*key));
        net_->sockets.insert(connection->id);
        publishClients();
        connection->reader.buffer = std::move(rest);
        readFrames(connection);
    } else {
        send(connection, "404 Not Found", "text/plain", net_->notFound);
    }
}

void PhonePen::send(const ConnectionPtr& connection, const char* status, const char* type,
                    const QByteArray& body)
{
    connection->socket->send(HttpHead::answer(status, type, body),
                             [connection](bool) { connection->socket->cancel(); });
}

void PhonePen::readBody(const ConnectionPtr& connection, QByteArray body, qsizetype length)
{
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
                                    if (body.size() >= length || complete || failed) {
                                        connection->readingBody = false;
                                        dispatch(body, true);
                                        send(connection, "204 No Content", "text/plain", {});
                                        return;
                                    }
                                    readBody(connection, std::move(body), length);
                                });
}

void PhonePen::watchBody(const ConnectionPtr& connection)
{
    const double idle = clock_.now() - connection->bodyProgress;
    const double left = options_.bodyIdleSeconds - idle;
    if (left <= 0) {
        connection->socket->cancel();
        return;
    }
    loop_->after(left, [this, weak = std::weak_ptr<Connection>(connection)] {
        const ConnectionPtr alive = weak.lock();
        if (alive && alive->readingBody && !alive->socket->cancelled())
            watchBody(alive);
    });
}

void PhonePen::readFrames(const ConnectionPtr& connection)
{
    WebSocketReader& reader = connection->reader;
    while (std::optional<WebSocketReader::Frame> frame = reader.next()) {
        switch (frame->kind) {
        case WebSocketReader::Frame::Kind::text:
            dispatch(frame->text.toUtf8(), false);
            break;
        case WebSocketReader::Frame::Kind::ping:
            // A client that sends pings but never reads the pongs would make them pile up here.
            if (connection->socket->queuedBytes() > socketRead) {
                connection->socket->cancel();
                return;
            }
            connection->socket->send(WebSocketReader::frame(10, frame->payload.left(125)));
            break;
        case WebSocketReader::Frame::Kind::close:
            connection->socket->send(WebSocketReader::frame(8, {}),
                                     [connection](bool) { connection->socket->cancel(); });
            return;
        }
    }
    if (reader.broken) {
        connection->socket->cancel();
        return;
    }
    connection->socket->receive(std::size_t(socketRead),
                                [this, connection](QByteArray bytes, bool complete, bool failed) {
                                    if (connection->socket->cancelled())
                                        return;
                                    connection->reader.buffer += bytes;
                                    if (failed || (complete && bytes.isEmpty())) {
                                        connection->socket->cancel();
                                        return;
                                    }
                                    readFrames(connection);
                                });
}

void PhonePen::dispatch(const QByteArray& json, bool batch)
{
    if (!net_->listener || json.isEmpty())
        return;
    const std::string_view text(json.constData(), std::size_t(json.size()));
    std::vector<PhonePenMessage::Command> commands;
    if (batch) {
        commands = PhonePenMessage::batch(text);
    } else if (std::optional<PhonePenMessage::Command> one = PhonePenMessage::single(text)) {
        commands.push_back(*one);
    }
    if (commands.empty())
        return;
    Dispatch::main(life_.get(), [this, commands = std::move(commands)] {
        for (const PhonePenMessage::Command& command : commands) {
            switch (command.kind) {
            case PhonePenMessage::Command::Kind::undo:
                if (overlay_.undo)
                    overlay_.undo();
                break;
            case PhonePenMessage::Command::Kind::clear:
                if (overlay_.clear)
                    overlay_.clear();
                break;
            case PhonePenMessage::Command::Kind::input:
                // Each stroke goes to the display the toolbar is on when it begins.
                if (command.input.phase == RemoteInput::Phase::down && targetScreen_)
                    target_ = targetScreen_();
                if (overlay_.remoteInput)
                    overlay_.remoteInput(command.input, display());
                break;
            }
        }
    });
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
    const int n = !net_->sockets.empty() ? int(net_->sockets.size()) : net_->httpSeen ? 1 : 0;
    Dispatch::main(life_.get(), [this, n] {
        if (url_.isEmpty())
            return;
        clients_ = n;
        if (onStatus)
            onStatus();
    });
}

void PhonePen::socketClosed()
{
    publishClients();
    Dispatch::main(life_.get(), [this] {
        if (overlay_.remoteEnded)
            overlay_.remoteEnded();
    });
}

// ---- Page and pictures (main thread)

QScreen* PhonePen::display()
{
    if (target_)
        return target_;
    return targetScreen_ ? targetScreen_() : nullptr;
}

void PhonePen::page(const ConnectionPtr& connection)
{
    QScreen* screen = display();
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
    const QRectF area(request.x * size.width(), request.y * size.height(),
                      std::max(request.w * size.width(), 1.0),
                      std::max(request.h * size.height(), 1.0));
    std::vector<std::uint32_t> keep =
        overlay_.windowIds ? overlay_.windowIds() : std::vector<std::uint32_t>{};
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
    const int height = std::max(
        1, int(std::round(double(picture.height()) * double(width) / double(picture.width()))));
    const QImage scaled =
        width == picture.width() && height == picture.height()
            ? picture
            : picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return JpegEncoder::encode(scaled, int(std::lround(jpegQuality * 100)));
}

} // namespace zevrin
