/*
 * Turns the host named by the build into HTTPS addresses, or uses the base set for tests in its
 * place. The addresses derive from base(), so an empty host makes configured() false and url()
 * empty, while allowed() is a separate check on a finished address.
 */
#include "Shell/WebHost.h"

#include "BuildConfig.h"
#include "Foundation/AppVersion.h"

#include <QHostAddress>
#include <QNetworkAccessManager>

namespace zevrin::WebHost {

namespace {

std::optional<QUrl>& testBase()
{
    static std::optional<QUrl> base;
    return base;
}

} // namespace

QUrl base()
{
    if (testBase())
        return *testBase();
    const QString host = QString::fromUtf8(ZEVRIN_WEB_HOST).trimmed();
    if (host.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    return url.isValid() ? url : QUrl();
}

bool configured()
{
    return !base().isEmpty();
}

QUrl url(const QString& path)
{
    QUrl url = base();
    if (url.isEmpty())
        return {};
    url.setPath(path);
    return url;
}

QString userAgent()
{
    return QStringLiteral("Zevrin/") + QString::fromStdString(AppVersion::current()) +
           QStringLiteral(" (Linux)");
}

bool allowed(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        return true;
    if (!testBase() || url.scheme() != QLatin1String("http"))
        return false;
    return QHostAddress(url.host()).isLoopback();
}

void setBaseForTests(std::optional<QUrl> base)
{
    testBase() = std::move(base);
}

QNetworkAccessManager& network()
{
    static QNetworkAccessManager manager;
    return manager;
}

} // namespace zevrin::WebHost
