/*
 * Checks how screenshots are named, saved, copied to the clipboard and reported. The first tests
 * call the static naming and saving functions directly. The last one runs the whole flow with a
 * fixed time, a temporary home folder and a fake capture, so that no real screen is read. Capture
 * answers at once there, but saving finishes later on a queue, so the test waits for the saved
 * signal or an error before it looks at the results. Its steps build on each other and share the
 * clipboard, the error list and the saved paths.
 */
#include "Overlay/Screenshots.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <system_error>

using namespace zevrin;
namespace fs = std::filesystem;

namespace {

// One fixed second for all tests, so that repeated saves compete for the same name.
const QDateTime march5(QDate(2026, 3, 5), QTime(14, 7, 9));

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator has no set order, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the event loop until `done`: the encoding and the writing happen on the screenshot
// queue and report back through it. False if that never comes.
bool settle(const std::function<bool()>& done)
{
    // Thirty seconds bound the wait, so a lost answer fails the test and doesn't hang it.
    QDeadlineTimer limit(30000);
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // Asks once more, so a condition met just as time ran out still counts.
    return done();
}

} // namespace

TEST(Screenshots, FileNamesCountUpWithinOneSecond)
{
    // The first file carries no number; counting starts with " 2".
    EXPECT_EQ(Screenshots::fileName(march5), "Zevrin_20260305_140709.png");
    EXPECT_EQ(Screenshots::fileName(march5, 2), "Zevrin_20260305_140709 2.png");
    EXPECT_EQ(Screenshots::fileName(march5, 3), "Zevrin_20260305_140709 3.png");
}

TEST(Screenshots, SaveNeverReplacesAFileAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    // Neither folder exists yet, so the first save has to create both.
    const fs::path folder = fs::path(dir.path().toStdString()) / "Pictures" / "Zevrin";
    const QByteArray first("first"), second("second"), third("third");
    EXPECT_EQ(Screenshots::save(first, folder, march5), folder / "Zevrin_20260305_140709.png");
    EXPECT_EQ(Screenshots::save(second, folder, march5), folder / "Zevrin_20260305_140709 2.png");
    EXPECT_EQ(Screenshots::save(third, folder, march5), folder / "Zevrin_20260305_140709 3.png");
    // The numbered names sort first because a space comes before a dot. An exact list also reveals
    // a leftover temporary file.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"Zevrin_20260305_140709 2.png",
                                                         "Zevrin_20260305_140709 3.png",
                                                         "Zevrin_20260305_140709.png"}));
    std::ifstream in(folder / "Zevrin_20260305_140709.png");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "first");
}

TEST(Screenshots, SaveReportsTheSystemsReason)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "Pictures";
    // A plain file where a folder is needed makes it impossible to create "Zevrin" below it.
    std::ofstream(file) << "not a folder";
    try {
        Screenshots::save("png", file / "Zevrin", march5);
        ADD_FAILURE() << "saved below a file";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::not_a_directory);
        EXPECT_STREQ(error.what(), "Not a directory");
    }
    try {
        // A relative folder must be refused, not resolved against the directory the test happens
        // to run in.
        Screenshots::save("png", "relative/Zevrin", march5);
        ADD_FAILURE() << "saved into a relative folder";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
}

TEST(Screenshots, FlowSavesCopiesAndReportsFailures)
{
    QTemporaryDir dir;
    ManualClock clock;
    Toast toast(clock);
    std::vector<QString> errors;
    int finished = 0;
    // Starts with an id the hook doesn't give, so the later comparison proves that capture was
    // handed the list.
    std::vector<std::uint32_t> keptWindows{1};
    bool inkHidden = false;
    Screenshots::Hooks hooks;
    hooks.finishPendingInk = [&] { ++finished; };
    hooks.screenUnderMouse = [] { return QGuiApplication::primaryScreen(); };
    hooks.inkHidden = [&] { return inkHidden; };
    hooks.overlayWindowIds = [] { return std::vector<std::uint32_t>{7, 8}; };
    hooks.showCaptureError = [&](const std::exception& e, const QString& doing) {
        errors.push_back(doing + ": " + ScreenCapture::describe(e));
    };
    Screenshots shots(hooks, clock, toast);
    // Both shots below fall into the same second, which forces the " 2" name.
    shots.now = [] { return march5; };
    shots.userDirs = [&] {
        RecordingsFolder::UserDirs dirs;
        dirs.home = dir.path().toStdString();
        dirs.configHome = dirs.home / ".config";
        dirs.dataHome = dirs.home / ".local/share";
        return dirs;
    };
    QString revealed;
    shots.reveal = [&](const QString& path) { revealed = path; };
    std::optional<ScreenCapture::Failure> nextFailure;
    // Stands in for the real capture and calls done before returning. While nextFailure is set, it
    // passes a null image together with that failure.
    shots.capture = [&](QScreen*, std::optional<QRectF> rect, std::vector<std::uint32_t> keep,
                        QObject*, ScreenCapture::Done done) {
        // A full screenshot asks for no rectangle.
        EXPECT_FALSE(rect.has_value());
        keptWindows = keep;
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        done(nextFailure ? QImage() : image, nextFailure);
    };
    QStringList saved;
    QObject::connect(&shots, &Screenshots::saved, [&](const QString& p) { saved << p; });

    shots.takeScreenshot();
    // Taken without waiting for the first, so both are under way together and must still get
    // separate names in the order they were taken.
    shots.takeScreenshot();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(keptWindows, (std::vector<std::uint32_t>{7, 8}));
    ASSERT_TRUE(settle([&] { return saved.size() == 2; }));
    EXPECT_TRUE(saved[0].endsWith("/Pictures/Zevrin/Zevrin_20260305_140709.png"));
    EXPECT_TRUE(saved[1].endsWith("/Pictures/Zevrin/Zevrin_20260305_140709 2.png"));
    EXPECT_EQ(QImage(saved[0]).size(), QSize(64, 48));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // PNG is the one format offered, with no second image type or file path beside it.
    EXPECT_EQ(mime->formats(), QStringList{"image/png"});
    EXPECT_EQ(QImage::fromData(mime->data("image/png"), "PNG").size(), QSize(64, 48));
    EXPECT_TRUE(errors.empty());
    // The toast's click shows the file.
    ASSERT_TRUE(toast.isShowing());
    QTest::mouseClick(toast.view(), Qt::LeftButton);
    // The toast belongs to the latest shot, so the click must show the second file.
    EXPECT_EQ(revealed, saved[1]);

    // With the ink hidden no window is kept.
    inkHidden = true;
    shots.takeScreenshot();
    EXPECT_TRUE(keptWindows.empty());
    // Wait for this save before the clipboard is set below; its work could otherwise land after
    // "before" and spoil that check.
    ASSERT_TRUE(settle([&] { return saved.size() == 3; }));

    // A failed capture writes nothing and leaves the clipboard alone.
    QGuiApplication::clipboard()->setText("before");
    nextFailure = ScreenCapture::Failure(ScreenCapture::Failure::Case::noImage);
    shots.takeScreenshot();
    // No waiting here: the fake capture fails at once and the error is reported within the call.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Screenshot failed: The screen picture came back empty.");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(saved.size(), 3);

    // A folder that cannot be made: the system's reason.
    nextFailure.reset();
    // Creates an empty file, which the next step uses as the home folder. No Pictures folder can
    // be made below a file.
    std::ofstream(fs::path(dir.path().toStdString()) / "Pictures" / "Zevrin" / "blocker");
    shots.userDirs = [&] {
        RecordingsFolder::UserDirs dirs;
        dirs.home = fs::path(dir.path().toStdString()) / "Pictures" / "Zevrin" / "blocker";
        return dirs;
    };
    shots.takeScreenshot();
    // This time the capture works and the saving fails, so the error comes back through the queue
    // and has to be waited for.
    ASSERT_TRUE(settle([&] { return errors.size() == 2u; }));
    EXPECT_TRUE(errors[1].startsWith("Screenshot failed: ")) << errors[1].toStdString();
    // A picture was taken but not saved, and the clipboard still holds the old text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    // No screen at all: nothing, not even a message.
    hooks.screenUnderMouse = [] { return static_cast<QScreen*>(nullptr); };
    // A second object with the changed hook; it shares the error list, which must stay at two
    // entries.
    Screenshots none(hooks, clock, toast);
    none.capture = shots.capture;
    none.takeScreenshot();
    EXPECT_EQ(errors.size(), 2u);
}
