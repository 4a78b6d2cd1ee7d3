#pragma once
// One running copy per user. The first copy listens on a local socket in the user's runtime
// folder; a later launch connects, hands over the drawing files and the movies to edit it was
// started with (without movies it asks for the toolbar) and ends.
//
// The socket lies in "zevrin" inside $XDG_RUNTIME_DIR (else a "zevrin-<uid>" folder in the
// temporary folder), a folder that only this user may enter (0700, owned by the user, not a
// link); the socket itself is 0600, and the running copy also checks the peer's user id
// (SO_PEERCRED) on every connection, so no other user can reach it. A socket file that no one
// answers on is left over from a copy that crashed: it is removed and taken over. Claiming
// holds an advisory lock on "instance.lock" beside the socket, so two copies started at the
// same moment cannot both decide to serve. Only the copy that goes on to listen keeps the lock,
// and only until it listens; a launch waits for it at most `Limits::lockWaitSeconds` and then
// runs without serving. Connecting and the answer are bounded as well: a running copy that
// takes no connection (its backlog full) counts as running but hung.
//
// The message is one frame: a 4-byte big-endian length, then the command
// "net.zevrin.mac.showToolbar" and every part after a NUL byte: the drawing files, then for each
// movie to edit the part "--edit" followed by the movie's path, as on the command line (a copy
// that knows no movies drops both: neither is an absolute ".zevrin" path). Frames over
// `maxMessageBytes`, other commands and peers that stay silent for `readTimeoutSeconds` are
// dropped. Only absolute paths of regular files are passed on; of the drawing files only those
// whose extension is exactly ".zevrin".
//
// Main thread only.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace zevrin {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxMessageBytes = 64 * 1024;
    static constexpr double readTimeoutSeconds = 2;
    static constexpr double answerTimeoutSeconds = 1.5;
    static inline const QByteArray showToolbarCommand =
        QByteArrayLiteral("net.zevrin.mac.showToolbar");
    // The part before each movie to edit.
    static inline const QString editMarker = QStringLiteral("--edit");

    // The socket's path for this user; empty when no private folder could be made.
    static QString defaultSocketPath();

    struct Limits
    {
        double lockWaitSeconds = 3;
        // For the connect, the request and the answer, each.
        double answerSeconds = answerTimeoutSeconds;
    };

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    SingleInstance(QString socketPath, Limits limits, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Mode { handOver, serveIfFree };
    enum class Claim {
        handedOver, // another copy runs and took the request
        serving,    // this copy now answers later launches
        alone       // no socket (another copy serves a self-test run, or no private folder)
    };
    // With `handOver`, a running copy is given `files` and the movies in `edits`. The two
    // halves let a second launch end before the toolkit starts: `findRunning` needs no
    // application object and, unless it handed over, keeps the claim's lock until `serve`
    // (which needs the application object) has the socket listening.
    Claim claim(const QStringList& files, Mode mode, const QStringList& edits = {});
    std::optional<Claim> findRunning(const QStringList& files, Mode mode,
                                     const QStringList& edits = {});
    Claim serve();

    // A later launch came: `files` are the accepted drawing files, `edits` the accepted movies
    // to edit.
    std::function<void(const QStringList& files, const QStringList& edits)> onLaterLaunch;

    // The frame for a request, and its reading into its parts: none for anything but a
    // well-formed request.
    static QByteArray encode(const QStringList& files, const QStringList& edits = {});
    static std::optional<QStringList> decode(const QByteArray& payload);
    // Of a request's parts, the drawing files and the movies a running copy may open.
    static QStringList acceptedPaths(const QStringList& parts);
    static QStringList acceptedEdits(const QStringList& parts);

private:
    std::optional<Claim> lookForRunning(const QStringList& files, const QStringList& edits,
                                        Mode mode);
    void releaseLock();
    bool listen();
    void accept();
    void receive(QLocalSocket* socket);

    QString path_;
    Limits limits_;
    std::unique_ptr<QLocalServer> server_;
    int lockFd_ = -1;
};

} // namespace zevrin
