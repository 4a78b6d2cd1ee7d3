/*
 * Runs chromedriver as a child process and steers Chromium by sending it JSON over HTTP on the
 * loopback address. A successful start() has to come first, because it sets the port and the
 * session id from which the other commands build their request paths; scripts added before load
 * affect only pages navigated to afterwards. Each command passes through call(), which hands back
 * the parsed answer, or an empty object when no usable one came, and leaves it to its caller to
 * tell success from failure.
 */
#include "WebDriver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

namespace zevrin::test {

namespace {

// Listening on port 0 makes the system pick an unused port. The probe closes when it goes out of
// scope, which releases the number for chromedriver to bind. A result of 0 means that listening
// failed.
int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

// Checks the driver first, then the browser, and names the first one that is not an executable
// file.
std::optional<QString> WebDriver::unavailable()
{
    for (const char* path : {driverPath, browserPath}) {
        if (!QFileInfo(QString::fromUtf8(path)).isExecutable())
            return QStringLiteral("%1 is not installed (scripts/install-deps installs it)")
                .arg(QString::fromUtf8(path));
    }
    return std::nullopt;
}

// The header only forward-declares QNetworkAccessManager, so constructor and destructor are
// defined here, where the type is complete and the unique_ptr can delete it.
WebDriver::WebDriver() : network_(std::make_unique<QNetworkAccessManager>()) {}

WebDriver::~WebDriver()
{
    // The session is ended while the driver still runs, since it is the driver that closes the
    // browser. The profile folder goes last: profile_ is declared before driver_, so it is
    // destroyed after it.
    if (!session_.isEmpty())
        call("DELETE", QStringLiteral("/session/") + session_, {}, 10000);
    // A polite request to end comes first, and a kill follows if the driver is still there after 5
    // seconds.
    if (driver_.state() != QProcess::NotRunning) {
        driver_.terminate();
        if (!driver_.waitForFinished(5000)) {
            driver_.kill();
            driver_.waitForFinished(5000);
        }
    }
}

bool WebDriver::start(int width, int height, const QStringList& extraArgs)
{
    port_ = freeLoopbackPort();
    if (port_ == 0 || !profile_.isValid()) {
        error_ = QStringLiteral("no free port or temporary folder");
        return false;
    }
    driver_.setProgram(QString::fromUtf8(driverPath));
    driver_.setArguments({QStringLiteral("--port=%1").arg(port_)});
    // The driver's error output shows up among the test's own, while its standard output is
    // discarded.
    driver_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver_.setStandardOutputFile(QProcess::nullDevice());
    driver_.start();
    if (!driver_.waitForStarted(10000)) {
        error_ = QStringLiteral("chromedriver did not start");
        return false;
    }
    // The driver answers its status once it listens.
    QElapsedTimer waited;
    waited.start();
    // Until the driver listens, the request fails and call() returns an empty object; its absent
    // "ready" is not equal to true, so the loop tries again. The limit is checked between tries
    // and one try may take a second, so giving up can come slightly after 15 seconds.
    while (
        call("GET", QStringLiteral("/status"), {}, 1000).value("value").toObject().value("ready") !=
        QJsonValue(true)) {
        if (waited.elapsed() > 15000) {
            error_ = QStringLiteral("chromedriver did not answer");
            return false;
        }
        QThread::msleep(50);
    }

    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("--no-sandbox"),
                     QStringLiteral("--disable-gpu"),
                     QStringLiteral("--disable-quic"),
                     QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"),
                     QStringLiteral("--disable-dev-shm-usage"),
                     QStringLiteral("--user-data-dir=") + profile_.filePath("profile"),
                     QStringLiteral("--window-size=%1,%2").arg(width).arg(height)};
    args += extraArgs;
    QJsonObject chrome{{"binary", QString::fromUtf8(browserPath)},
                       {"args", QJsonArray::fromStringList(args)}};
    QJsonObject capabilities{{"browserName", "chrome"}, {"goog:chromeOptions", chrome}};
    const QJsonObject answer =
        call("POST", QStringLiteral("/session"),
             {{"capabilities", QJsonObject{{"alwaysMatch", capabilities}}}}, 60000);
    session_ = answer.value("value").toObject().value("sessionId").toString();
    // An empty id also tells the destructor that there is no session to delete. The whole answer
    // goes into the error text, because the driver's reason is inside it.
    if (session_.isEmpty()) {
        error_ = QStringLiteral("no browser session: ") +
                 QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        return false;
    }
    return true;
}

bool WebDriver::addScriptBeforeLoad(const QString& source)
{
    const QJsonObject answer =
        call("POST", QStringLiteral("/session/%1/goog/cdp/execute").arg(session_),
             {{"cmd", "Page.addScriptToEvaluateOnNewDocument"},
              {"params", QJsonObject{{"source", source}}}});
    return !answer.value("value").toObject().contains("error");
}

bool WebDriver::navigate(const QString& url)
{
    const QJsonObject answer =
        call("POST", QStringLiteral("/session/%1/url").arg(session_), {{"url", url}}, 60000);
    // A successful navigation answers with a null "value", so the key has to be present. An empty
    // object from a failed transfer lacks it, and a refused command carries "error" inside it.
    return answer.contains("value") && !answer.value("value").toObject().contains("error");
}

// When the script throws, the result is the driver's error object, and without an answer it is
// undefined. Neither equals true, so waitFor() treats both as "not yet".
QJsonValue WebDriver::execute(const QString& body, const QJsonArray& args)
{
    return call("POST", QStringLiteral("/session/%1/execute/sync").arg(session_),
                {{"script", body}, {"args", args}})
        .value("value");
}

bool WebDriver::waitFor(const QString& body, double timeoutSeconds)
{
    QElapsedTimer waited;
    waited.start();
    // Time is checked only before a try, so a slow script call can outlast the limit, and a limit
    // of 0 never runs the script.
    while (waited.elapsed() < qint64(timeoutSeconds * 1000)) {
        if (execute(body) == QJsonValue(true))
            return true;
        // The wait runs the event loop, so the servers under test keep answering the page.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

// Sources advance together, one entry of each per tick, so a second finger that should land later
// needs pause entries in front.
bool WebDriver::perform(const QJsonArray& actions)
{
    const QJsonObject answer =
        call("POST", QStringLiteral("/session/%1/actions").arg(session_), {{"actions", actions}});
    return answer.contains("value") && !answer.value("value").toObject().contains("error");
}

QJsonObject WebDriver::call(const QByteArray& method, const QString& path, const QJsonObject& body,
                            int timeoutMs)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeoutMs);
    const QByteArray payload = method == "GET" || method == "DELETE"
                                   ? QByteArray()
                                   : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = network_->sendCustomRequest(request, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The finished signal also comes after an error or a timeout, so this loop ends in those cases
    // too.
    loop.exec();
    const QByteArray data = reply->readAll();
    reply->deleteLater();
    return QJsonDocument::fromJson(data).object();
}

} // namespace zevrin::test
