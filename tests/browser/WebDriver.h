#pragma once
// A small WebDriver client for the browser tests: starts Debian's chromedriver on a free
// loopback port, opens headless Chromium through it with a fresh profile and no background
// traffic, and speaks the W3C protocol (navigate, run a script, perform pointer actions).
//
// Every call waits for its answer in a local event loop, so the test's own servers, which hand
// work to the main thread, keep running meanwhile.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zevrin::test {

class WebDriver
{
public:
    static constexpr const char* driverPath = "/usr/bin/chromedriver";
    static constexpr const char* browserPath = "/usr/bin/chromium";

    // Why the browser cannot run here, or nothing when it can.
    static std::optional<QString> unavailable();

    WebDriver();
    ~WebDriver();
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    // Starts the driver and a browser whose window is `width` x `height` CSS pixels; `extraArgs`
    // go to Chromium as they are. False (with `error()` set) when either does not start.
    bool start(int width, int height, const QStringList& extraArgs = {});
    const QString& error() const { return error_; }

    // Runs `source` (through the DevTools call Page.addScriptToEvaluateOnNewDocument) in every
    // page loaded from now on, before the page's own scripts.
    bool addScriptBeforeLoad(const QString& source);
    bool navigate(const QString& url);
    // The value of `body` run as a function body with `args`.
    QJsonValue execute(const QString& body, const QJsonArray& args = {});
    // Waits, polling every 50 ms, until `body` returns true or `timeoutSeconds` pass.
    bool waitFor(const QString& body, double timeoutSeconds);
    // Performs W3C input actions (an array of input sources).
    bool perform(const QJsonArray& actions);

private:
    QJsonObject call(const QByteArray& method, const QString& path, const QJsonObject& body = {},
                     int timeoutMs = 30000);

    QTemporaryDir profile_;
    QProcess driver_;
    std::unique_ptr<QNetworkAccessManager> network_;
    int port_ = 0;
    QString session_;
    QString error_;
};

} // namespace zevrin::test
