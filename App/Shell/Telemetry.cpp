/*
 * Posts a small JSON body with the install id, the version and the system text when a ping is due.
 * `sendDaily` passes its gates in order: permission, no ping under way, a day not yet recorded, an
 * allowed address; only then does it ask for the install id, so a refused ping creates none. The
 * environment and the in-flight flag are statics shared by the functions here, and the reply's
 * handler clears the flag and records the day.
 */
#include "Shell/Telemetry.h"

#include "Foundation/AppVersion.h"
#include "Foundation/Policy.h"
#include "Foundation/Preferences.h"
#include "Shell/ShellSettingKeys.h"
#include "Shell/WebHost.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

namespace zevrin::Telemetry {

namespace {

// A UUID without braces or dashes: 128 bits at 4 bits per hexadecimal digit.
constexpr qsizetype installIdLength = 32;

Environment& environment()
{
    static Environment value;
    return value;
}

QDateTime now()
{
    // Without an environment nothing is enabled and no day is compared.
    return environment().now ? environment().now() : QDateTime();
}

// A ping on its way: a second call meanwhile would send the same day's ping twice.
bool& pingInFlight()
{
    static bool value = false;
    return value;
}

} // namespace

// The null checks come first because both stores are dereferenced after them.
bool enabled()
{
    const Environment& e = environment();
    return e.settings != nullptr && e.managed != nullptr && Preferences::usageStats(*e.settings) &&
           !Policy::isForcedOn(*e.managed, Policy::disableUsageStats);
}

// "6.1.0-13-amd64" gives "Linux 6.1.0", "6.8" gives "Linux 6.8.0", and a text that starts with no
// number gives "Linux 0.0.0".
QString osTextFor(const QString& kernelRelease)
{
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(kernelRelease.trimmed());
    QStringList parts;
    for (int i = 1; i <= 3; ++i) {
        const QString part = match.hasMatch() ? match.captured(i) : QString();
        // Leading zeros say nothing; a number too long for an int is kept as written.
        bool ok = false;
        const qulonglong value = part.toULongLong(&ok);
        parts << (part.isEmpty() ? QStringLiteral("0") : ok ? QString::number(value) : part);
    }
    return QStringLiteral("Linux ") + parts.join(QLatin1Char('.'));
}

QString osText()
{
    return osTextFor(QSysInfo::kernelVersion());
}

// Half past midnight on the 2nd at UTC+2 is still the 1st here.
QString utcDay(const QDateTime& when)
{
    // Formatting with a pattern uses the C locale's digits, whatever the user's locale.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
}

// A stored value of any other length is replaced by a new id, which is stored at once so that
// later calls return the same one.
QString installId()
{
    if (environment().settings == nullptr)
        return {};
    UserDefaults& store = *environment().settings;
    if (const auto stored = store.find(ShellSettingKeys::installId)) {
        const QString id = QString::fromStdString(*stored);
        if (id.size() == installIdLength)
            return id;
    }
    const QString id = QUuid::createUuid().toString(QUuid::Id128).toLower();
    store.set(ShellSettingKeys::installId, id.toStdString());
    return id;
}

void sendDaily()
{
    sendDaily({});
}

void sendDaily(std::function<void(bool sent)> done)
{
    // Holds `done` by reference, so it serves only the early exits; further down `done` is moved
    // into the reply's handler.
    auto finish = [&done](bool sent) {
        if (done)
            done(sent);
    };
    if (!enabled() || pingInFlight())
        return finish(false);
    const QString today = utcDay(now());
    UserDefaults& store = *environment().settings;
    // Compared for equality, not order: a missing day, or a later one left by a clock since set
    // back, also makes a ping due.
    if (store.find(ShellSettingKeys::lastPingDay) == today.toStdString())
        return finish(false);
    const QUrl url = WebHost::url(QStringLiteral("/api/ping"));
    if (url.isEmpty() || !WebHost::allowed(url))
        return finish(false);

    QJsonObject body;
    body.insert(QStringLiteral("id"), installId());
    body.insert(QStringLiteral("v"), QString::fromStdString(AppVersion::current()));
    body.insert(QStringLiteral("os"), osText());

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, WebHost::userAgent());
    request.setTransferTimeout(timeoutSeconds * 1000);
    QNetworkReply* reply =
        WebHost::network().post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Stays set until the reply finishes, which a timeout also brings about.
    pingInFlight() = true;
    UserDefaults* storeUsed = &store;
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, today, storeUsed, done = std::move(done)] {
            // Cleared before `done` runs, so that `done` may itself call `sendDaily` again.
            pingInFlight() = false;
            reply->deleteLater();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Without an HTTP answer, as when the connection fails, the code is 0 and the ping
            // counts as not sent.
            const int code = status.isValid() ? status.toInt() : 0;
            const bool sent =
                reply->error() == QNetworkReply::NoError && code >= 200 && code <= 299;
            // The store the ping was made for, even if a test has moved on.
            if (sent)
                storeUsed->set(ShellSettingKeys::lastPingDay, today.toStdString());
            if (done)
                done(sent);
        });
}

// A ping under way still points at the settings store it began with, so that store must live until
// the ping is over, even after a replacement.
void setEnvironment(Environment value)
{
    environment() = std::move(value);
}

} // namespace zevrin::Telemetry
