#pragma once
// The product's web site, which the usage ping, the feedback form and the updater talk to. The
// build names its host (ZEVRIN_WEB_HOST); a build that names none sends nothing at all.
// Requests go over HTTPS only; tests point the base at a loopback server over plain HTTP.
// Main thread only.

#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace zevrin::WebHost {

// "https://" + the build's host, or the test base; empty when the build names no host.
QUrl base();
bool configured();
// `path` (starting with "/") on the web site; empty when no host is configured.
QUrl url(const QString& path);
// "Zevrin/<version> (Linux)".
QString userAgent();
// Whether a request to `url` may leave the process: HTTPS only, or the loopback test base.
bool allowed(const QUrl& url);
// Tests only: send to `testBase` (plain HTTP on loopback allowed) instead of the build's host.
void setBaseForTests(std::optional<QUrl> testBase);
// The one network access object of the process.
QNetworkAccessManager& network();

} // namespace zevrin::WebHost
