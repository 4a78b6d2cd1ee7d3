#include "Overlay/Screenshots.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Log.h"

#include <QBuffer>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace zevrin {

namespace {

[[noreturn]] void throwErrno(int error)
{
    throw std::system_error(error, std::generic_category());
}

// Writes all of `data`, going on after short writes and interruptions.
void writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    auto left = static_cast<std::size_t>(data.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Moves `from` to `to` unless `to` exists. False when it exists.
bool moveIfFree(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the flag: a hard link refuses an existing name just as well.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        error = errno;
    }
    if (error == EEXIST)
        return false;
    throwErrno(error);
}

} // namespace

void showCaptureError(const std::exception& error, const QString& doing, Toast& toast)
{
    const QString description = ScreenCapture::describe(error);
    Log::error((doing + QStringLiteral(": ") + description).toStdString());
    const auto* failure = dynamic_cast<const ScreenCapture::Failure*>(&error);
    if (failure && failure->kind() == ScreenCapture::Failure::Case::noPermission) {
        toast.show(L10n::text(QStringLiteral("Allow Screen Recording for Zevrin")),
                   L10n::text(QStringLiteral("System Settings › Privacy & Security › Screen & "
                                             "System Audio Recording. Click to open.")),
                   QStringLiteral("lock"), 6);
        return;
    }
    toast.show(doing, description, QStringLiteral("exclamationmark"), 5);
}

void revealInFileManager(const QString& path)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Nobody waits for the answer: without a file manager on the bus the click does nothing.
    QDBusConnection::sessionBus().asyncCall(message);
}

Screenshots::Screenshots(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks))
{
}

std::filesystem::path Screenshots::folder(const RecordingsFolder::UserDirs& dirs)
{
    return dirs.pictures() / "Zevrin";
}

QString Screenshots::fileName(const QDateTime& when, int number)
{
    // Formatting with a pattern uses the C locale's digits, whatever the user's locale.
    QString name = QStringLiteral("Zevrin_") + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (number > 1)
        name += QLatin1Char(' ') + QString::number(number);
    return name + QStringLiteral(".png");
}

std::filesystem::path Screenshots::save(const QByteArray& png, const std::filesystem::path& folder,
                                        const QDateTime& when)
{
    if (!folder.is_absolute())
        throwErrno(ENOENT);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw std::system_error(ec);

    std::filesystem::path temporary;
    int fd = -1;
    while (fd < 0) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx",
                      static_cast<unsigned long long>(QRandomGenerator::global()->generate64()));
        temporary = folder / ("." + fileName(when).toStdString() + "." + suffix);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            throwErrno(errno);
    }
    try {
        writeAll(fd, png);
        if (::close(fd) != 0) {
            fd = -1;
            throwErrno(errno);
        }
        fd = -1;
        for (int number = 1;; ++number) {
            const std::filesystem::path target = folder / fileName(when, number).toStdString();
            if (moveIfFree(temporary, target))
                return target;
        }
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
}

QByteArray Screenshots::encode(const QImage& image, double scale)
{
    if (image.isNull())
        return {};
    QImage tagged = image;
    // 72 dots per inch per point, as the picture's size in points is the display's.
    const int dotsPerMeter = static_cast<int>(std::lround(72.0 * scale / 0.0254));
    tagged.setDotsPerMeterX(dotsPerMeter);
    tagged.setDotsPerMeterY(dotsPerMeter);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!tagged.save(&buffer, "PNG"))
        return {};
    return png;
}

Toast& Screenshots::theToast() const
{
    return toast ? *toast : Toast::shared();
}

void Screenshots::report(const std::exception& error)
{
    const QString doing = L10n::text(QStringLiteral("Screenshot failed"));
    if (hooks_.showCaptureError)
        hooks_.showCaptureError(error, doing);
    else
        showCaptureError(error, doing, theToast());
}

void Screenshots::takeScreenshot()
{
    if (hooks_.finishPendingInk)
        hooks_.finishPendingInk();
    // Any X client may read the screen: there is no permission to check first.
    QScreen* screen = hooks_.screenUnderMouse ? hooks_.screenUnderMouse() : nullptr;
    if (!screen)
        return;
    std::vector<std::uint32_t> keep;
    if (!(hooks_.inkHidden && hooks_.inkHidden()) && hooks_.overlayWindowIds)
        keep = hooks_.overlayWindowIds();
    const double scale = screen->devicePixelRatio();
    capture(screen, std::nullopt, std::move(keep), this,
            [this, scale](QImage image, std::optional<ScreenCapture::Failure> failure) {
                if (failure)
                    report(*failure);
                else
                    finish(image, scale);
            });
}

void Screenshots::finish(const QImage& image, double scale)
{
    const QByteArray png = encode(image, scale);
    if (png.isEmpty()) {
        report(ScreenCapture::Failure(ScreenCapture::Failure::Case::noImage));
        return;
    }
    std::filesystem::path path;
    try {
        path = save(png, folder(userDirs()), now());
    } catch (const std::exception& error) {
        report(error);
        return;
    }
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(mime);

    const QString file = QString::fromStdString(path.string());
    const QString name = QString::fromStdString(path.filename().string());
    // The folder words stay as they are in every language: they name the place on disk.
    theToast().show(L10n::text(QStringLiteral("Screenshot saved and copied")),
                    QStringLiteral("Pictures › Zevrin › ") + name, QStringLiteral("camera"), 3.5,
                    nullptr, 0, [reveal = reveal, file] {
                        if (reveal)
                            reveal(file);
                    });
    emit saved(file);
}

} // namespace zevrin
