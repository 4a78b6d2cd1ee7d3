/*
 * Runs a text grab from the command to the clipboard, with a fake overlay manager and with
 * capture, reading and warm-up replaced by functions that answer at once. start() switches the
 * tool and draw mode, finish() puts them back and takes the box, and after a short pause the
 * capture's picture goes to the reader, whose text is copied. The pause runs on a manual clock, so
 * nothing is captured until a test calls advance(), and the result can be checked on the very next
 * line. The one-line preview is tested separately, without the fixture.
 */
#include "Overlay/TextGrab.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// The overlay manager's side of a grab: its tool and draw mode.
struct FakeManager
{
    Tool tool = Tool::pen;
    bool drawMode = false;
    std::vector<QString> errors;

    // The hooks capture this, so the manager must stay where it is and outlive the grab that holds
    // them.
    TextGrab::Hooks hooks()
    {
        TextGrab::Hooks h;
        h.tool = [this] { return tool; };
        // Choosing a tool also turns draw mode on. A grab that puts things back therefore has to
        // set the tool first and draw mode second; the other way round, a pen with draw mode off
        // would come back with it on.
        h.setTool = [this](Tool t) {
            tool = t;
            drawMode = true;
        };
        h.drawMode = [this] { return drawMode; };
        h.setDrawMode = [this](bool on) { drawMode = on; };
        h.showCaptureError = [this](const std::exception& e, const QString& doing) {
            errors.push_back(doing + ": " + ScreenCapture::describe(e));
        };
        return h;
    }
};

// The grab is built from the manager's hooks, the clock and the toast, so those three must be
// declared above it.
struct Fixture
{
    FakeManager manager;
    ManualClock clock;
    Toast toast{clock};
    TextGrab grab{manager.hooks(), clock, toast};
    int captures = 0;
    std::optional<QRectF> capturedBox;
    QString recognised;
    std::optional<ScreenCapture::Failure> captureFailure;
    int warmUps = 0;

    Fixture()
    {
        // Calls done before returning, with either a small picture and no failure or a null
        // picture and the failure. The counter and the stored box show whether, and with what, the
        // grab got this far.
        grab.capture = [this](QScreen*, std::optional<QRectF> box, std::vector<std::uint32_t> keep,
                              QObject*, ScreenCapture::Done done) {
            ++captures;
            capturedBox = box;
            EXPECT_TRUE(keep.empty());
            QImage image(10, 10, QImage::Format_RGB32);
            done(captureFailure ? QImage() : image, captureFailure);
        };
        // The picture is ignored and the test's own text handed back; an empty string plays the
        // part of a picture with no text in it.
        grab.read = [this](const QImage&, QObject*, TextReader::Done done) {
            done(recognised, std::nullopt);
        };
        grab.warmUp = [this] { ++warmUps; };
    }
};

} // namespace

TEST(TextGrab, ToolAndDrawModeComeBack)
{
    // The state before start(), then the state expected once finish() has returned.
    struct Row
    {
        Tool tool;
        bool drawMode;
        Tool toolAfter;
        bool drawAfter;
    };
    const std::vector<Row> rows = {
        {Tool::pen, false, Tool::pen, false},
        {Tool::highlighter, true, Tool::highlighter, true},
        // Already the grab tool with draw mode off: back to the pen.
        {Tool::textGrab, false, Tool::pen, false},
    };
    for (const Row& row : rows) {
        Fixture f;
        f.manager.tool = row.tool;
        f.manager.drawMode = row.drawMode;
        f.grab.start();
        EXPECT_EQ(f.manager.tool, Tool::textGrab);
        EXPECT_TRUE(f.manager.drawMode);
        EXPECT_TRUE(f.toast.isShowing());
        // The recogniser loads while the box is dragged, not at launch.
        EXPECT_EQ(f.warmUps, 1);
        // 5 wide but 200 tall: one side under the limit is enough to reject the box, and the tool
        // and draw mode must come back all the same.
        f.grab.finish(QRectF(0, 0, 5, 200), QGuiApplication::primaryScreen());
        EXPECT_EQ(f.manager.tool, row.toolAfter);
        EXPECT_EQ(f.manager.drawMode, row.drawAfter);
        // A full second is far beyond the pause, so a count of zero means the box was dropped and
        // is not merely still waiting.
        f.clock.advance(1);
        EXPECT_EQ(f.captures, 0) << "a box under 6 points is not read";
    }

    // The command pressed again cancels the waiting grab.
    Fixture f;
    f.manager.tool = Tool::arrow;
    f.grab.start();
    f.grab.start();
    EXPECT_EQ(f.warmUps, 1) << "a cancel loads nothing";
    EXPECT_EQ(f.manager.tool, Tool::arrow);
    EXPECT_FALSE(f.manager.drawMode);
    // Cancelling with another tool in use changes nothing.
    f.manager.tool = Tool::line;
    // No grab is waiting any more, so cancel() must not bring the arrow back over the line tool
    // chosen since.
    f.grab.cancel();
    EXPECT_EQ(f.manager.tool, Tool::line);
}

TEST(TextGrab, ABoxIsReadAfterAPauseAndCopied)
{
    Fixture f;
    f.recognised = "first line\nsecond line";
    QString copied;
    QObject::connect(&f.grab, &TextGrab::copied, [&](const QString& t) { copied = t; });
    f.grab.start();
    // 6 by 6 is the smallest box that is read, so the limit itself is accepted.
    f.grab.finish(QRectF(10, 20, 6, 6), QGuiApplication::primaryScreen());
    EXPECT_EQ(f.captures, 0);
    // The two steps add up to 0.061 seconds and bracket the pause: still waiting at 0.059,
    // captured by 0.061.
    f.clock.advance(0.059);
    EXPECT_EQ(f.captures, 0);
    f.clock.advance(0.002);
    EXPECT_EQ(f.captures, 1);
    EXPECT_EQ(f.capturedBox, QRectF(10, 20, 6, 6));
    EXPECT_EQ(copied, f.recognised);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), f.recognised);

    // Nothing found: the clipboard keeps what it had.
    QGuiApplication::clipboard()->setText("kept");
    f.recognised.clear();
    f.grab.start();
    f.grab.finish(QRectF(0, 0, 50, 50), QGuiApplication::primaryScreen());
    f.clock.advance(0.1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    EXPECT_TRUE(f.manager.errors.empty());

    // A failed capture is reported as a failed text grab.
    f.captureFailure = ScreenCapture::Failure(ScreenCapture::Failure::Case::noImage);
    f.grab.start();
    f.grab.finish(QRectF(0, 0, 50, 50), QGuiApplication::primaryScreen());
    f.clock.advance(0.1);
    ASSERT_EQ(f.manager.errors.size(), 1u);
    EXPECT_EQ(f.manager.errors[0], "Couldn't read text: The screen picture came back empty.");

    // No screen: the tool comes back and nothing is read.
    f.grab.start();
    f.grab.finish(QRectF(0, 0, 50, 50), nullptr);
    f.clock.advance(0.1);
    // One capture each for the text found, the empty result and the failure; the grab without a
    // screen adds none.
    EXPECT_EQ(f.captures, 3);
}

TEST(TextGrab, PreviewIsCutAt120CharactersOnOneLine)
{
    // Each line break becomes one space, so the blank line leaves two spaces in a row.
    EXPECT_EQ(TextGrab::preview("one\ntwo\n\nthree"), "one two  three");
    const QString exactly(120, QLatin1Char('a'));
    EXPECT_EQ(TextGrab::preview(exactly), exactly);
    // 300 characters in all, cut to 120 letters plus the ellipsis, whereas exactly 120 come back
    // unchanged.
    const QString long300 = QString(299, QLatin1Char('b')) + QLatin1Char('\n');
    EXPECT_EQ(TextGrab::preview(long300), QString(120, QLatin1Char('b')) + QChar(0x2026));
    // Characters as the user sees them: an accent built of two code points counts once.
    QString accented;
    for (int i = 0; i < 121; ++i)
        accented += QStringLiteral("e\u0301");
    const QString cut = TextGrab::preview(accented);
    // The input is 121 accented letters of two code units each. Keeping 120 gives 240 units, and
    // the ellipsis makes 241; a cut by code units would have kept only 60 letters.
    EXPECT_EQ(cut.size(), 241);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("e\u0301\u2026")));
}
