/*
 * Checks text recognition in two ways: directly on pictures painted in memory, and through the
 * whole grab on a real X display. The first test turns the asynchronous reader into a blocking
 * call by waiting for its callback. The second lays one of our own windows over a client window
 * with known text, runs the grab on hooks backed by local variables and a manual clock, and looks
 * for the text on the clipboard.
 */
#include "Overlay/TextReader.h"
#include "ClientWindow.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/TextGrab.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/ScreenGrabber.h"
#include "X11TestSupport.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::test;

namespace {

// Lines of screen-sized text (DejaVu Sans, 15 pixels) in `ink` on `paper`.
QImage textPicture(QSize size, const QStringList& lines, QColor ink = Qt::black,
                   QColor paper = Qt::white)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(ink);
    // drawText takes the baseline, not the top of the line: two lines sit at 24 and 48, which fits
    // a picture 80 pixels high.
    int y = 24;
    for (const QString& line : lines) {
        painter.drawText(12, y, line);
        y += 24;
    }
    return image;
}

QString readWaiting(const QImage& image)
{
    QString text;
    bool done = false;
    QObject context;
    TextReader::read(image, &context, [&](QString t, std::optional<QString> error) {
        EXPECT_FALSE(error);
        text = t;
        done = true;
    });
    // The callback fills locals by reference, so the function has to stay here until it has run.
    EXPECT_TRUE(waitFor([&] { return done; }, 20000));
    return text;
}

// One of our floating windows, with red "ink" all over it.
class InkPanel : public QWidget
{
public:
    explicit InkPanel(QRect geometry)
    {
        FloatingWindow::make(this, 25);
        setAttribute(Qt::WA_TranslucentBackground, false);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

} // namespace

TEST(TextReader, ReadsScreenTextAsLines)
{
    EXPECT_EQ(readWaiting(textPicture(QSize(300, 80), {"Hello world", "Second line here"})),
              "Hello world\nSecond line here");
    // Light text on a dark background reads as well.
    EXPECT_EQ(readWaiting(textPicture(QSize(300, 40), {"Dark mode text"}, QColor(230, 230, 230),
                                      QColor(30, 30, 30))),
              "Dark mode text");
    QImage plain(200, 100, QImage::Format_RGB32);
    plain.fill(QColor(90, 140, 200));
    EXPECT_EQ(readWaiting(plain), "");
}

TEST(TextGrab, CopiesTheTextUnderTheBoxWithoutOurWindows)
{
    // The client's text starts at x 512 with its baseline at y 524. The ink below covers x 520 to
    // 579 and y 515 to 539, so it hides most of the words.
    const QRect area(500, 500, 300, 60);
    ClientWindow client(area, textPicture(area.size(), {"Hello world"}));
    ASSERT_TRUE(client.waitUntilViewable());
    // Ink of ours drawn across the text is left out of the picture.
    InkPanel ink(QRect(520, 515, 60, 25));
    ink.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ink));
    ScreenGrabber probe;
    // Without this wait the grab could succeed merely because the ink had not been painted yet.
    // The null check comes first because a failed grab has no pixel to ask for.
    ASSERT_TRUE(waitFor([&] {
        const QImage shown = probe.grabScreen(QRect(540, 525, 4, 4)).image;
        return !shown.isNull() && shown.pixelColor(1, 1) == QColor(Qt::red);
    }));

    Tool tool = Tool::pen;
    bool drawMode = false;
    TextGrab::Hooks hooks;
    hooks.tool = [&] { return tool; };
    // Choosing a tool switches draw mode on as a side effect, so a grab that puts the tool back
    // must also leave draw mode off afterwards.
    hooks.setTool = [&](Tool t) {
        tool = t;
        drawMode = true;
    };
    hooks.drawMode = [&] { return drawMode; };
    hooks.setDrawMode = [&](bool on) { drawMode = on; };
    QStringList errors;
    hooks.showCaptureError = [&](const std::exception& e, const QString&) {
        errors << QString::fromUtf8(e.what());
    };
    ManualClock clock;
    Toast toast(clock);
    TextGrab grab(hooks, clock, toast);
    bool finished = false;
    QObject::connect(&grab, &TextGrab::finished, [&] { finished = true; });

    // A known earlier text keeps a leftover clipboard from passing the final check.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    grab.start();
    grab.finish(QRectF(area), QGuiApplication::primaryScreen());
    // Checked before the clock moves: tool and draw mode must be back without waiting for the
    // capture delay.
    EXPECT_EQ(tool, Tool::pen);
    EXPECT_FALSE(drawMode);
    clock.advance(TextGrab::captureDelaySeconds);
    ASSERT_TRUE(waitFor([&] { return finished; }, 20000));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("Hello world")))
        << QGuiApplication::clipboard()->text().toStdString();
}
