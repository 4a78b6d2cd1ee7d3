#pragma once
// The screenshot command: a picture of the whole display under the pointer, with the ink unless
// it is hidden, saved as a PNG file in "Zevrin" in the user's pictures folder, put on the
// clipboard as PNG and announced in the toast, whose click shows the file in the file manager.
//
// Files are named "Zevrin_" + local date and time ("yyyyMMdd_HHmmss") + ".png". Two
// screenshots in one second never overwrite each other: the second gets " 2" before ".png", the
// next " 3". The file is written whole through `AtomicFile` (hidden temporary name in the same
// folder, flushed to the disk, moved to its name only when that name is free), so nothing the
// user owns is replaced and neither a half-written nor, after a crash, an empty file ever
// carries a screenshot's name.
//
// The PNG is made with fast compression (zlib level `pngCompression`): a busy full-screen
// picture then encodes in a fraction of the default level's time for a somewhat larger file.
// Encoding and writing run on the queue "net.zevrin.screenshots", in the order the screenshots
// were taken; the clipboard, the toast and `saved` follow on the main thread.
//
// The overlay manager owns one `Screenshots` and hands in what it knows as `Hooks`. Main thread,
// except the queue's work, which touches only its own copies and hands its result back.

#include "Core/Recording/RecordingsFolder.h"
#include "Overlay/ScreenCapture.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QScreen;

namespace zevrin {

class SerialQueue;
class Clock;
class Toast;

// Logs a failed capture, screenshot or text grab and shows it in the toast. `doing` is the
// translated title of what failed ("Screenshot failed", "Couldn't read text"). The missing
// screen-recording permission of other systems cannot occur on X11; should it be reported all
// the same, its toast names no settings page, since there is none to open.
void showCaptureError(const std::exception& error, const QString& doing, Toast& toast);

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to show the folder
// of `path` with the file selected. Never runs a command.
void revealInFileManager(const QString& path);

class Screenshots : public QObject
{
    Q_OBJECT
public:
    // What the overlay manager provides.
    struct Hooks
    {
        // Every canvas finishes its stroke in progress, then commits the text being typed.
        std::function<void()> finishPendingInk;
        std::function<QScreen*()> screenUnderMouse;
        std::function<bool()> inkHidden;
        // The X window ids of the overlay panels.
        std::function<std::vector<std::uint32_t>()> overlayWindowIds;
        // Reports a failure; `showCaptureError` with the shared toast when unset.
        std::function<void(const std::exception&, const QString&)> showCaptureError;
    };

    // Writes on a queue timed by `clock` and reports through `toast`.
    Screenshots(Hooks hooks, Clock& clock, Toast& toast, QObject* parent = nullptr);
    ~Screenshots() override;

    // The command: no arguments, no result; the work after the capture happens later.
    void takeScreenshot();

    // The folder screenshots go to: "Zevrin" in the user's pictures folder.
    static std::filesystem::path folder(const RecordingsFolder::UserDirs& dirs);
    // "Zevrin_20260305_140709.png", or with " 2", " 3" … for the later ones of one second.
    static QString fileName(const QDateTime& when, int number = 1);
    // Writes `png` into `folder` (created with its missing parents) under the first free name
    // for `when`; gives the file's path. Throws std::system_error with the system's reason.
    // Any thread.
    static std::filesystem::path save(const QByteArray& png, const std::filesystem::path& folder,
                                      const QDateTime& when);
    // zlib's level for screenshots: fast, still well compressed for screen content.
    static constexpr int pngCompression = 1;
    // The PNG of a capture, its physical size saying `scale` pixels per point. Any thread.
    // Tagging the size changes the picture's header: a picture no one else holds is tagged in
    // place, one that is shared is copied first (a full screen is tens of megabytes), so hand
    // it over.
    static QByteArray encode(QImage image, double scale);

    // Replaceable for tests.
    ScreenCapture::Function capture = ScreenCapture::capture;
    // The calendar time of the clock given, unless replaced.
    std::function<QDateTime()> now;
    std::function<RecordingsFolder::UserDirs()> userDirs = [] {
        return RecordingsFolder::UserDirs::fromEnvironment();
    };
    std::function<void(const QString&)> reveal = revealInFileManager;

signals:
    // A screenshot was written and put on the clipboard.
    void saved(const QString& path);

private:
    void finish(QImage image, double scale);
    void offer(const QByteArray& png, const std::filesystem::path& path);
    void report(const std::exception& error);
    void reportFailure(const std::exception_ptr& failure);
    Toast& theToast() const;

    Clock& clock_;
    Toast& toast_;
    Hooks hooks_;
    // Made at the first screenshot; destroyed (and joined) before the object it reports to.
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace zevrin
