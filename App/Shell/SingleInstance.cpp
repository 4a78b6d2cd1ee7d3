#include "Shell/SingleInstance.h"

#include "Platform/Runtime/CallDeadline.h"
#include "Platform/Runtime/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zevrin {

namespace {

constexpr char answerByte = 'Y';
// How long a bounded wait sleeps between two tries.
constexpr int pauseMs = 10;

// A folder only this user can enter: made when missing, refused when it is a link, belongs to
// someone else or lets others in.
bool privateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

// An exclusive advisory lock on `path`, waited for at most `waitMs`; -1 when it cannot be had
// by then. A copy that holds it for long (hung between finding no one and listening) must not
// hold every later launch with it.
int takeLock(const QByteArray& path, int waitMs)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    const CallDeadline deadline(std::chrono::milliseconds{waitMs});
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.passed())
            break;
        ::poll(nullptr, 0, pauseMs);
    }
    ::close(fd);
    return -1;
}

// A blocking Unix-domain client without the toolkit, so a second launch can hand over before
// it starts any. Every wait is bounded, the connect too: a copy that stopped accepting leaves
// its backlog full, and a blocking connect would then wait for ever.
class RawClient
{
public:
    RawClient() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~RawClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // 0 when connected, ETIMEDOUT when someone listens but takes no connection within
    // `timeoutMs`, else the errno of the attempt.
    int connectTo(const QByteArray& path, int timeoutMs)
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (fd_ < 0 || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
            return ENAMETOOLONG;
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        const CallDeadline deadline(std::chrono::milliseconds{timeoutMs});
        for (;;) {
            if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                break;
            const int error = errno;
            if (error == EINPROGRESS) {
                // Not what a local socket does today, but the wait is the same.
                pollfd p = {fd_, POLLOUT, 0};
                if (::poll(&p, 1, timeoutMs) != 1)
                    return ETIMEDOUT;
                int result = 0;
                socklen_t size = sizeof result;
                ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &result, &size);
                if (result != 0)
                    return result;
                break;
            }
            // A full backlog: the listener is there but not accepting.
            if (error != EAGAIN && error != EINTR)
                return error;
            if (deadline.passed())
                return ETIMEDOUT;
            ::poll(nullptr, 0, pauseMs);
        }
        // From here on every wait has its own limit.
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return 0;
    }

    bool send(const QByteArray& bytes, int timeoutMs)
    {
        timeval limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + sent,
                                     static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    std::optional<char> receiveByte(int timeoutMs)
    {
        pollfd p = {fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return std::nullopt;
        char byte = 0;
        if (::recv(fd_, &byte, 1, 0) != 1)
            return std::nullopt;
        return byte;
    }

private:
    int fd_;
};

} // namespace

namespace {

bool peerIsThisUser(const QLocalSocket& socket)
{
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

QString SingleInstance::defaultSocketPath()
{
    QString folder;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        folder = QDir(runtime).filePath(QStringLiteral("zevrin"));
    else
        folder = QDir::temp().filePath(QStringLiteral("zevrin-%1").arg(::getuid()));
    if (!privateFolder(QFile::encodeName(folder))) {
        Log::error("app: no private folder for the single-instance socket");
        return {};
    }
    return QDir(folder).filePath(QStringLiteral("instance"));
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : SingleInstance(std::move(socketPath), Limits{}, parent)
{
}

SingleInstance::SingleInstance(QString socketPath, Limits limits, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), limits_(limits)
{
}

SingleInstance::~SingleInstance()
{
    releaseLock();
    // Closing removes the socket file, so the next launch starts without a stale one.
    if (server_)
        server_->close();
}

SingleInstance::Claim SingleInstance::claim(const QStringList& files, Mode mode,
                                            const QStringList& edits)
{
    if (const std::optional<Claim> found = findRunning(files, mode, edits))
        return *found;
    return serve();
}

std::optional<SingleInstance::Claim>
SingleInstance::findRunning(const QStringList& files, Mode mode, const QStringList& edits)
{
    if (path_.isEmpty())
        return Claim::alone;
    const std::optional<Claim> found = lookForRunning(files, edits, mode);
    // The lock is kept only by the copy that goes on to listen; any other answer frees it at
    // once, or later launches would wait on a copy that never serves.
    if (found)
        releaseLock();
    return found;
}

std::optional<SingleInstance::Claim>
SingleInstance::lookForRunning(const QStringList& files, const QStringList& edits, Mode mode)
{
    lockFd_ = takeLock(QFile::encodeName(path_ + QStringLiteral(".lock")),
                       static_cast<int>(limits_.lockWaitSeconds * 1000));
    if (lockFd_ < 0)
        Log::error("app: the single-instance lock stays taken; not serving later launches");

    const QByteArray native = QFile::encodeName(path_);
    const int waitMs = static_cast<int>(limits_.answerSeconds * 1000);
    RawClient client;
    const int failure = client.connectTo(native, waitMs);
    // Someone listens but takes no connection: a copy that hangs still counts as running;
    // starting a second one beside it would only split the user's drawings between two.
    if (failure == ETIMEDOUT) {
        Log::error("app: the running copy does not take the hand-off");
        return mode == Mode::serveIfFree ? Claim::alone : Claim::handedOver;
    }
    if (failure == 0) {
        if (mode == Mode::serveIfFree)
            return Claim::alone;
        auto absolute = [](const QStringList& paths) {
            QStringList out;
            for (const QString& path : paths) {
                if (QDir::isAbsolutePath(path))
                    out << path;
            }
            return out;
        };
        const QByteArray frame = encode(absolute(files), absolute(edits));
        const bool confirmed = !frame.isEmpty() && client.send(frame, waitMs) &&
                               client.receiveByte(waitMs) == answerByte;
        if (!confirmed)
            Log::error("app: the running copy did not confirm the hand-off");
        return Claim::handedOver;
    }
    // Whoever holds the lock is about to serve: without it, nothing here is ours to take.
    if (lockFd_ < 0)
        return Claim::alone;
    // Nobody answers: a socket left there belongs to a copy that is gone.
    struct stat status = {};
    if (::lstat(native.constData(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode) || status.st_uid != ::getuid()) {
            Log::error("app: the single-instance socket path holds something else; not serving");
            return Claim::alone;
        }
        Log::debug("app: removing a stale single-instance socket");
        ::unlink(native.constData());
    }
    return std::nullopt;
}

void SingleInstance::releaseLock()
{
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

SingleInstance::Claim SingleInstance::serve()
{
    const bool listening = !path_.isEmpty() && lockFd_ >= 0 && listen();
    releaseLock();
    return listening ? Claim::serving : Claim::alone;
}
bool SingleInstance::listen()
{
    server_ = std::make_unique<QLocalServer>();
    if (!server_->listen(path_)) {
        Log::error("app: cannot listen for later launches: " +
                   server_->errorString().toStdString());
        server_.reset();
        return false;
    }
    // The folder already keeps others out; the socket says the same.
    ::chmod(QFile::encodeName(path_).constData(), 0600);
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            Log::error("app: refused a single-instance request from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QTimer::singleShot(static_cast<int>(readTimeoutSeconds * 1000), socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
        if (socket->bytesAvailable() > 0)
            receive(socket);
    }
}

void SingleInstance::receive(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    QByteArray head = socket->peek(4);
    const quint32 length = qFromBigEndian<quint32>(head.constData());
    if (length > static_cast<quint32>(maxMessageBytes)) {
        Log::error("app: dropped an oversized single-instance request");
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < 4 + static_cast<qint64>(length))
        return;
    socket->read(4);
    const std::optional<QStringList> paths = decode(socket->read(length));
    socket->disconnect(this);
    if (!paths) {
        Log::error("app: dropped a malformed single-instance request");
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->write(QByteArray(1, answerByte));
    socket->flush();
    socket->disconnectFromServer();
    Log::debug("app: a second launch handed over");
    if (onLaterLaunch)
        onLaterLaunch(acceptedPaths(*paths), acceptedEdits(*paths));
}

QByteArray SingleInstance::encode(const QStringList& files, const QStringList& edits)
{
    QByteArray payload = showToolbarCommand;
    auto add = [&payload](const QString& part) {
        payload += '\0';
        payload += QFile::encodeName(part);
    };
    for (const QString& file : files)
        add(file);
    for (const QString& edit : edits) {
        add(editMarker);
        add(edit);
    }
    if (payload.size() > maxMessageBytes)
        return {};
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
    return frame + payload;
}

std::optional<QStringList> SingleInstance::decode(const QByteArray& payload)
{
    if (payload.size() > maxMessageBytes)
        return std::nullopt;
    const QList<QByteArray> parts = payload.split('\0');
    if (parts.front() != showToolbarCommand)
        return std::nullopt;
    QStringList paths;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            return std::nullopt;
        paths << QFile::decodeName(parts[i]);
    }
    return paths;
}

namespace {

// An absolute path naming a regular file (a link to one is fine): never a folder, device or pipe.
bool regularFile(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        return false;
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

QStringList SingleInstance::acceptedPaths(const QStringList& parts)
{
    QStringList accepted;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& path = parts[i];
        // A movie to edit is not a drawing, whatever its name.
        if (path == editMarker) {
            ++i;
            continue;
        }
        const QFileInfo info(path);
        if (info.suffix() != QLatin1String("zevrin") || info.completeBaseName().isEmpty())
            continue;
        if (regularFile(path))
            accepted << path;
    }
    return accepted;
}

QStringList SingleInstance::acceptedEdits(const QStringList& parts)
{
    QStringList accepted;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] != editMarker)
            continue;
        ++i;
        if (regularFile(parts[i]))
            accepted << parts[i];
    }
    return accepted;
}

} // namespace zevrin
