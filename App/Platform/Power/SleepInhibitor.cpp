/*
 * Asks logind over the system bus for a blocking lock and turns the descriptor in its reply into
 * an object that owns a duplicate. Each step depends on the one before, and a failure at any of
 * them returns null.
 */
#include "Platform/Power/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>

namespace zevrin {

std::unique_ptr<SleepInhibitor> SleepInhibitor::begin(const QString& why)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return nullptr;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Zevrin") << why
         << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    // A call that gets no answer within 1000 ms comes back as an error message, which the type
    // check catches; the second check keeps `constFirst` off an empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nullptr;
    const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!fd.isValid())
        return nullptr;
    // The reply's descriptor closes with the reply; ours stays open and is not inherited.
    const int own = fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    return std::make_unique<SleepInhibitor>(UniqueFd(own));
}

} // namespace zevrin
