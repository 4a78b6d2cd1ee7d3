#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests of what the app sends to its web site. It
// reads one request per connection (headers and a Content-Length body), keeps it, and answers
// with what `respond` returns, else with `status` and an empty JSON object; with `hold` the
// answers wait for release(). The connection closes after the answer.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <vector>

namespace zevrin::test {

class LoopbackHttpServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
    };

    LoopbackHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    QUrl base() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
    }
    bool listening() const { return server_.isListening(); }

    // The answer to each request; without it, `status` and "{}".
    std::function<Response(const Request&)> respond;
    int status = 200;
    // Answers wait for release().
    bool hold = false;

    const std::vector<Request>& requests() const { return requests_; }
    void forgetRequests() { requests_.clear(); }

    // Answers every held request now.
    void release()
    {
        for (const Held& held : held_) {
            if (held.socket)
                answer(held.socket, held.request);
        }
        held_.clear();
    }

    // A base address on which nothing listens: connections are refused.
    static QUrl refusingBase()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    }

private:
    struct Held
    {
        QPointer<QTcpSocket> socket;
        Request request;
    };

    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffers_.remove(socket);
        requests_.push_back(request);
        if (hold)
            held_.push_back({socket, request});
        else
            answer(socket, request);
    }

    void answer(QTcpSocket* socket, const Request& request)
    {
        const Response response = respond ? respond(request) : Response{status, "{}"};
        socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " Answer\r\n" +
                      "Content-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n" +
                      response.body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    std::vector<Request> requests_;
    std::vector<Held> held_;
};

} // namespace zevrin::test
