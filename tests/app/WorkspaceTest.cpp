// Opening and showing a file on desktops with and without a file manager on the bus, and with
// and without a program for the file. The launcher is the test's; the bus is a private
// dbus-daemon, bare or with a file manager of the test's on it.

#include "Platform/FileSystem/Workspace.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

using namespace zevrin;

namespace {

// A file manager's ShowItems, noting what it was asked to show.
class WorkspaceFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// A private session bus, torn down with the object; `withFileManager` puts one on it.
class WorkspaceBus
{
public:
    WorkspaceBus()
    {
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (dbus.isEmpty() || !dir_.isValid())
            return;
        daemon_.start(dbus, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--nopidfile"), QStringLiteral("--print-address"),
                             QStringLiteral("--address=unix:path=") + dir_.filePath("bus")});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
            return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        ready_ = QDBusConnection::connectToBus(address_, client).isConnected();
    }
    ~WorkspaceBus()
    {
        QDBusConnection::disconnectFromBus(client);
        QDBusConnection::disconnectFromBus(service);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool ready() const { return ready_; }
    bool withFileManager(WorkspaceFileManager* manager)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address_, service);
        return bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), manager,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }

    inline static const QString client = QStringLiteral("workspace-client");
    inline static const QString service = QStringLiteral("workspace-file-manager");

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    bool ready_ = false;
};

// A launcher that takes the URLs whose answer is true and notes every URL it was given.
struct WorkspaceLauncher
{
    bool fileOpens = false;
    bool folderOpens = false;
    QList<QUrl> asked;

    Workspace::Desktop desktop(const QString& busConnection)
    {
        return {[this](const QUrl& url) {
                    asked << url;
                    return QFileInfo(url.toLocalFile()).suffix().isEmpty() ? folderOpens
                                                                           : fileOpens;
                },
                busConnection};
    }
};

std::optional<Workspace::Result> revealAndWait(const QString& path,
                                               const Workspace::Desktop& desktop)
{
    std::optional<Workspace::Result> result;
    Workspace::reveal(
        path, [&result](Workspace::Result r) { result = r; }, desktop);
    EXPECT_FALSE(result.has_value()) << "answered before reveal returned";
    // The bus answers a call to a missing service at once, with an error; the time limit only
    // ends a test whose answer never comes.
    EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 20000));
    return result;
}

const QString savedFile = QStringLiteral("/home/ana/Videos/Zevrin/Talk #2.mp4");
const QUrl savedUrl = QUrl::fromLocalFile(savedFile);
const QUrl savedFolderUrl = QUrl::fromLocalFile(QStringLiteral("/home/ana/Videos/Zevrin"));

} // namespace

TEST(Workspace, OpenFallsBackToTheFolderAndSaysWhenNothingOpens)
{
    using Result = Workspace::Result;
    const struct
    {
        bool fileOpens;
        bool folderOpens;
        Result result;
        QList<QUrl> asked;
    } cases[] = {
        {true, true, Result::shown, {savedUrl}},
        {false, true, Result::folderShown, {savedUrl, savedFolderUrl}},
        {false, false, Result::nothingOpens, {savedUrl, savedFolderUrl}},
    };
    for (const auto& c : cases) {
        WorkspaceLauncher launcher{c.fileOpens, c.folderOpens, {}};
        EXPECT_EQ(Workspace::open(savedFile, launcher.desktop({})), c.result);
        EXPECT_EQ(launcher.asked, c.asked);
    }
}

TEST(Workspace, RevealWithoutAFileManagerOpensTheFolder)
{
    using Result = Workspace::Result;
    // No session bus at all, as on the test desktop.
    for (const bool folderOpens : {true, false}) {
        WorkspaceLauncher launcher{true, folderOpens, {}};
        EXPECT_EQ(revealAndWait(savedFile, launcher.desktop(QStringLiteral("workspace-no-bus"))),
                  folderOpens ? Result::folderShown : Result::nothingOpens);
        EXPECT_EQ(launcher.asked, QList<QUrl>{savedFolderUrl});
    }

    // A bus without a file manager on it.
    WorkspaceBus bus;
    if (!bus.ready())
        GTEST_SKIP() << "no dbus-daemon for a private bus";
    WorkspaceLauncher launcher{true, false, {}};
    EXPECT_EQ(revealAndWait(savedFile, launcher.desktop(WorkspaceBus::client)),
              Result::nothingOpens);
    EXPECT_EQ(launcher.asked, QList<QUrl>{savedFolderUrl});

    // A file manager shows the file itself, and the folder is left alone.
    WorkspaceFileManager manager;
    ASSERT_TRUE(bus.withFileManager(&manager));
    launcher.asked.clear();
    EXPECT_EQ(revealAndWait(savedFile, launcher.desktop(WorkspaceBus::client)), Result::shown);
    EXPECT_EQ(manager.shown, QStringList{savedUrl.toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(launcher.asked.isEmpty());
}

#include "WorkspaceTest.moc"
