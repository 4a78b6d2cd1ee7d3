/*
 * Checks starting the app at login, which is kept as a desktop entry in the autostart folder under
 * XDG_CONFIG_HOME. Each test runs against its own temporary folder, so the user's real entry is
 * not touched. The tests turn the item on and off, or write entries by hand, and then read the
 * state back from the file. A toast serves as the failure signal: it stays hidden after a change
 * that worked and shows when one could not be made.
 */
#include "Shell/LoginItem.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// Points XDG_CONFIG_HOME at a private folder for the test and back afterwards.
class LoginItemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }

    QString entry() const { return dir.filePath("autostart/net.zevrin.Zevrin.desktop"); }

    // The file is closed when this returns, so the text is on disk before isOn() reads it. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void writeEntry(const QByteArray& text) const
    {
        QDir().mkpath(dir.filePath("autostart"));
        QFile file(entry());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // desktop-file-validate's complaints about `path`; none when it is valid.
    static std::optional<QString> validate(const QString& path)
    {
        const QString tool = QStandardPaths::findExecutable("desktop-file-validate");
        // No value means the tool is missing, which callers must tell apart from an empty string,
        // meaning no complaints.
        if (tool.isEmpty())
            return std::nullopt;
        QProcess process;
        process.start(tool, {path});
        EXPECT_TRUE(process.waitForFinished(30000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput()) +
                               QString::fromUtf8(process.readAllStandardError());
        // Output counts as a complaint even when the exit code is 0, so warnings fail the test
        // too.
        return process.exitCode() == 0 && output.trimmed().isEmpty() ? QString() : output;
    }

    QTemporaryDir dir;
    QByteArray saved;
    ManualClock clock;
    // Must stay below clock: members are built in order of declaration and destroyed in reverse,
    // so the clock outlives the toast that was given it.
    Toast toast{clock};
};

} // namespace

TEST_F(LoginItemFixture, TurningOnWritesAValidEntryAndOffRemovesIt)
{
    EXPECT_EQ(LoginItem::entryPath(), entry());
    EXPECT_FALSE(LoginItem::isOn());

    LoginItem::set(true, toast);
    EXPECT_TRUE(QFile::exists(entry()));
    EXPECT_TRUE(LoginItem::isOn());
    EXPECT_FALSE(toast.isShowing());
    QFile file(entry());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The path is expected without quotes, which holds as long as the test program's own path has
    // no characters that need quoting.
    EXPECT_TRUE(text.contains("\nExec=" + QCoreApplication::applicationFilePath() + "\n"));
    EXPECT_EQ(QDir(dir.filePath("autostart")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"net.zevrin.Zevrin.desktop"}); // no temporary file left behind

    if (const auto problems = validate(entry())) {
        EXPECT_TRUE(problems->isEmpty()) << problems->toStdString();
    } else {
        GTEST_LOG_(INFO) << "desktop-file-validate is not installed; the entry was not validated";
    }

    LoginItem::set(true, toast); // again: still one valid entry
    EXPECT_TRUE(LoginItem::isOn());

    LoginItem::set(false, toast);
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_FALSE(LoginItem::isOn());
    EXPECT_FALSE(toast.isShowing());
    LoginItem::set(false, toast); // nothing to remove is no failure
    EXPECT_FALSE(toast.isShowing());
}

TEST_F(LoginItemFixture, ProgramPathsWithSpecialCharactersMakeValidEntries)
{
    // Between them these hold spaces, quotes, a dollar sign, backticks, a backslash, a percent
    // sign, non-ASCII letters, brackets and a semicolon, several of which have a meaning of their
    // own in an Exec line.
    const QString paths[] = {
        "/opt/My Apps/zevrin",
        R"(/home/a"b/$HOME/`x`/back\slash/100%/zevrin)",
        "/srv/ünïcode (copy)/zevrin;rm",
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString text = LoginItem::entryText(path);
        ASSERT_FALSE(text.isEmpty());
        writeEntry(text.toUtf8());
        if (const auto problems = validate(entry())) {
            EXPECT_TRUE(problems->isEmpty()) << problems->toStdString();
        }
    }
    // A line break in the path would start a second Exec line, so no entry text is made at all.
    EXPECT_TRUE(LoginItem::entryText("/a\nExec=other").isEmpty());
    EXPECT_TRUE(
        LoginItem::entryText(R"(/opt/My Apps/zevrin)").contains(R"(Exec="/opt/My Apps/zevrin")"));
    EXPECT_TRUE(LoginItem::entryText(R"(/x/a"b\c/z)").contains(R"(Exec="/x/a\\"b\\\\c/z")"));
}

TEST_F(LoginItemFixture, HiddenOrSwitchedOffEntriesReadAsOff)
{
    // Spaces around the equals sign still count, while a Hidden key in another group or behind a #
    // does not. The last case has no Exec line and still reads as on.
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=zevrin\n", true},
        {"[Desktop Entry]\nExec=zevrin\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=zevrin\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=zevrin\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=zevrin\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=zevrin\n[Desktop Action x]\nHidden=true\n", true},
        {"[Desktop Entry]\n#Hidden=true\n", true},
    };
    for (const auto& [text, on] : cases) {
        SCOPED_TRACE(text);
        writeEntry(text);
        EXPECT_EQ(LoginItem::isOn(), on);
    }
    // Turning on replaces a switched-off entry with a live one.
    writeEntry("[Desktop Entry]\nExec=zevrin\nHidden=true\n");
    LoginItem::set(true, toast);
    EXPECT_TRUE(LoginItem::isOn());
    EXPECT_FALSE(toast.isShowing());
}

TEST_F(LoginItemFixture, AChangeThatFailsIsExplainedByAToast)
{
    // A file where the autostart folder belongs: nothing can be written into it.
    QFile blocker(dir.filePath("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LoginItem::set(true, toast);
    EXPECT_FALSE(LoginItem::isOn());
    EXPECT_TRUE(toast.isShowing());
    // The toast has to carry its detail text as well, so the user learns more than that something
    // failed.
    EXPECT_FALSE(toast.view()->detailHidden());
}

TEST_F(LoginItemFixture, TheFolderFollowsTheBaseDirectoryRules)
{
    EXPECT_EQ(LoginItem::autostartFolder(), dir.filePath("autostart"));
    // Unset or relative: the default under the home folder.
    for (const QByteArray& value : {QByteArray(), QByteArray("relative/config")}) {
        // A null QByteArray leaves the variable set but empty, which must be treated like an unset
        // one. TearDown puts the earlier value back.
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(LoginItem::autostartFolder(), QDir::homePath() + "/.config/autostart");
    }
}
