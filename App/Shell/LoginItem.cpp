#include "Shell/LoginItem.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/Screenshots.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/Runtime/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string_view>
#include <system_error>

namespace zevrin::LoginItem {

namespace {

constexpr double toastSeconds = 6;

// Characters that make the desktop-entry Exec key need quoting.
bool needsQuoting(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    for (QChar c : argument)
        if (reserved.contains(c))
            return true;
    return false;
}

// One argument of the Exec key: quoted when needed, with the field-code percent doubled, and
// then escaped as a desktop-entry string (which turns every backslash into two).
QString execArgument(QString argument)
{
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (needsQuoting(argument)) {
        QString quoted;
        for (QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// The value of `key` in the [Desktop Entry] group, if the entry has it.
std::optional<QString> entryValue(const QString& text, const QString& key)
{
    bool inMainGroup = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

bool write(const QString& path, const QString& text, QString& error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("can't make the folder ") + QFileInfo(path).absolutePath();
        return false;
    }
    // Written beside its place and renamed over it, so the desktop never reads half an entry.
    try {
        const QByteArray bytes = text.toUtf8();
        AtomicFile::write(QFile::encodeName(path).toStdString(),
                          std::string_view(bytes.constData(), std::size_t(bytes.size())),
                          Replace::allowed);
    } catch (const std::system_error& failure) {
        error = QString::fromLocal8Bit(failure.what());
        return false;
    }
    return true;
}

void showFailure(Toast& toast)
{
    toast.show(L10n::text(QStringLiteral("Couldn't change Open at login")),
               L10n::text(QStringLiteral(
                   "The autostart file couldn't be changed just now. You can change it in "
                   "~/.config/autostart. Click to open.")),
               QStringLiteral("exclamationmark"), toastSeconds, nullptr, 0, [] {
                   const QString path = entryPath();
                   revealInFileManager(QFileInfo::exists(path) ? path : autostartFolder());
               });
}

} // namespace

QString autostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is invalid by the base-directory rules and is ignored.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString entryPath()
{
    return autostartFolder() + QLatin1Char('/') + QLatin1String(entryName);
}

QString entryText(const QString& programPath)
{
    if (programPath.contains(QLatin1Char('\n')) || programPath.contains(QLatin1Char('\r')))
        return {};
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Zevrin\n"
                          "Comment=Draw on the screen, take screenshots and record it\n"
                          "Exec=") +
           execArgument(programPath) +
           QStringLiteral("\n"
                          "Icon=net.zevrin.Zevrin\n"
                          "Terminal=false\n"
                          "StartupNotify=false\n"
                          "X-GNOME-Autostart-enabled=true\n");
}

bool isOn()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An autostart entry is a few hundred bytes; more is not ours to read.
    const QString text = QString::fromUtf8(file.read(64 * 1024));
    if (entryValue(text, QStringLiteral("Hidden")) == QLatin1String("true"))
        return false;
    if (entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    return true;
}

void set(bool on)
{
    set(on, Toast::shared());
}

void set(bool on, Toast& toast)
{
    const QString path = entryPath();
    QString error;
    bool done = true;
    if (on) {
        const QString text = entryText(QCoreApplication::applicationFilePath());
        if (text.isEmpty()) {
            error = QStringLiteral("the program's path can't be written into an autostart entry");
            done = false;
        } else {
            done = write(path, text, error);
        }
    } else if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        QFile file(path);
        done = file.remove();
        if (!done)
            error = file.errorString();
    }
    if (!done)
        Log::error("login item: " + error.toStdString());
    // The entry is the truth: whatever the request reported, the toast follows what is there now.
    if (on != isOn())
        showFailure(toast);
}

} // namespace zevrin::LoginItem
