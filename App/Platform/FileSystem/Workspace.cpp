#include "Platform/FileSystem/Workspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace zevrin::Workspace {

namespace {

QUrl folderOf(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absolutePath());
}

Result openFolder(const QString& path, const Desktop& desktop)
{
    return desktop.openUrl && desktop.openUrl(folderOf(path)) ? Result::folderShown
                                                              : Result::nothingOpens;
}

} // namespace

Desktop Desktop::system()
{
    return {[](const QUrl& url) { return QDesktopServices::openUrl(url); },
            QDBusConnection::sessionBus().name()};
}

Result open(const QString& path, const Desktop& desktop)
{
    if (desktop.openUrl && desktop.openUrl(QUrl::fromLocalFile(path)))
        return Result::shown;
    return openFolder(path, desktop);
}

void reveal(const QString& path, std::function<void(Result)> done, const Desktop& desktop)
{
    auto answer = [path, done = std::move(done), desktop](bool shown) {
        const Result result = shown ? Result::shown : openFolder(path, desktop);
        if (done)
            done(result);
    };
    QDBusConnection bus(desktop.busConnection);
    if (!bus.isConnected()) {
        // No session bus at all: no file manager to ask. Answer later all the same, as a call
        // on the bus would.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [answer = std::move(answer)] { answer(false); });
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // An activatable file manager may take a while to start; the bus gives up after its own
    // timeout and answers with an error, which falls back to the folder.
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(message), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         answer(!call->isError());
                     });
}

} // namespace zevrin::Workspace
