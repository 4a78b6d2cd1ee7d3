#include "Overlay/Screenshots.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/FileSystem/Workspace.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QScreen>

#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace zevrin {

namespace {

[[noreturn]] void throwErrno(int error)
{
    throw std::system_error(error, std::generic_category());
}

bool nameTaken(const std::system_error& error)
{
    return error.code() == std::errc::file_exists;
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
    Workspace::reveal(path);
}

Screenshots::Screenshots(Hooks hooks, Clock& clock, Toast& toast, QObject* parent)
    : QObject(parent), now([&clock] { return clock.localDateTime(); }), clock_(clock),
      toast_(toast), hooks_(std::move(hooks))
{
}

Screenshots::~Screenshots() = default;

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

    // Written and flushed once; a name taken meanwhile only moves the finished file on to the
    // next free name.
    std::filesystem::path target = folder / fileName(when).toStdString();
    AtomicFile file(target.string(), Replace::never);
    file.write(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    try {
        file.commit();
        return target;
    } catch (const std::system_error& error) {
        if (!nameTaken(error))
            throw;
    }
    for (int number = 2;; ++number) {
        target = folder / fileName(when, number).toStdString();
        try {
            moveIntoPlace(file.temporaryPath(), target.string(), Replace::never);
            return target;
        } catch (const std::system_error& error) {
            if (!nameTaken(error))
                throw;
        }
    }
}

QByteArray Screenshots::encode(QImage image, double scale)
{
    if (image.isNull())
        return {};
    // 72 dots per inch per point, as the picture's size in points is the display's.
    const int dotsPerMeter = static_cast<int>(std::lround(72.0 * scale / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(pngCompression);
    if (!writer.write(image))
        return {};
    return png;
}

Toast& Screenshots::theToast() const
{
    return toast_;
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
                    finish(std::move(image), scale);
            });
}

void Screenshots::finish(QImage image, double scale)
{
    // Encoding and writing a full screen take far longer than the capture: they run on the
    // queue, and the canvas stays free meanwhile.
    auto work = [this, image = std::move(image), scale, into = folder(userDirs()),
                 when = now()]() mutable {
        QByteArray png = encode(std::move(image), scale);
        std::filesystem::path path;
        std::exception_ptr failure;
        if (png.isEmpty()) {
            failure = std::make_exception_ptr(
                ScreenCapture::Failure(ScreenCapture::Failure::Case::noImage));
        } else {
            try {
                path = save(png, into, when);
            } catch (const std::system_error& error) {
                // The system's reason alone: the message names no path of the user's.
                failure = std::make_exception_ptr(std::system_error(error.code()));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The queue is joined before this object goes, so `this` is still a live context here.
        Dispatch::main(this, [this, png = std::move(png), path = std::move(path), failure] {
            if (failure)
                reportFailure(failure);
            else
                offer(png, path);
        });
    };
    if (!queue_)
        queue_ = std::make_unique<SerialQueue>("net.zevrin.screenshots", clock_);
    queue_->async(std::move(work));
}

void Screenshots::reportFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        report(error);
    } catch (...) {
        report(std::runtime_error("unknown failure"));
    }
}

void Screenshots::offer(const QByteArray& png, const std::filesystem::path& path)
{
    // Clipboard owners answer other programs' requests later, from the data handed over here:
    // setting it costs no encoding and no wait for them.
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
