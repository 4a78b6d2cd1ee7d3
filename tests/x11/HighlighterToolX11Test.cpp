// The smart highlighter on a real X display: a sweep over a window's text becomes a band on the
// text's row, fitted from a picture of the screen taken without the overlay, so the sweep's own
// ink never counts as text.

#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Settings/UserDefaults.h"
#include "X11TestSupport.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using zevrin::RGBA;
using zevrin::Tool;
using zevrin::UserDefaults;
using Manager = zevrin::OverlayManager;
using namespace zevrin::test;

namespace {

// An ordinary window showing one line of black text on white.
class TextWindow : public QWidget
{
public:
    TextWindow()
    {
        setWindowTitle(QStringLiteral("text beneath the overlay"));
        setGeometry(200, 300, 600, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QFont font = painter.font();
        font.setPixelSize(24);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(60, 110, QStringLiteral("Straight highlights on text"));
    }
};

// The dark pixels of the window in global coordinates.
QRect textOnScreen(TextWindow& window)
{
    const QImage picture = window.grab().toImage();
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < 200)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds.translated(window.mapToGlobal(QPoint(0, 0)));
}

class HighlighterToolFixture : public ::testing::Test
{
protected:
    void SetUp() override { UserDefaults::standard().clear(); }
    void TearDown() override { UserDefaults::standard().clear(); }
};

} // namespace

using HighlighterToolX11 = HighlighterToolFixture;

TEST_F(HighlighterToolX11, ASweepOverAWindowsTextBecomesABandOnItsRow)
{
    TextWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect text = textOnScreen(window);
    ASSERT_TRUE(text.isValid());
    ASSERT_TRUE(waitFor([&] { return screenPixel(text.center() + QPoint(0, 40)) == Qt::white; }));

    Manager overlay(Manager::Creation::withPanels);
    auto& entry = overlay.entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    overlay.setColor(RGBA(1, 0.9, 0, 1));
    overlay.setTool(Tool::highlighter);
    std::vector<QPoint> sweep;
    const int y = text.center().y();
    for (int x = text.left() + 4, i = 0; x <= text.right() - 4; x += 8, ++i)
        sweep.push_back({x, y + (i % 2 ? 1 : -1)});
    dragThrough(sweep);

    auto& highlighter = entry.canvas->tools().highlighter;
    ASSERT_TRUE(waitFor([&] {
        return highlighter.pendingHighlights().empty() && entry.canvas->strokes().size() == 1;
    }));
    const auto& band = *entry.canvas->strokes()[0];
    EXPECT_TRUE(band.flatEnds);
    const QPoint canvasOrigin = entry.canvas->mapToGlobal(QPoint(0, 0));
    const double scale = entry.canvas->devicePixelRatioF();
    const double pad = std::max(3 * scale, 2.0) / scale;
    const double mid = band.points()[0].location.y + canvasOrigin.y();
    EXPECT_NEAR(mid - band.width / 2, text.top() - pad, 1.5);
    EXPECT_NEAR(mid + band.width / 2, text.bottom() + 1 + pad, 1.5);
    EXPECT_NEAR(band.points()[0].location.x + canvasOrigin.x(), text.left() - pad, 1.5);
    EXPECT_NEAR(band.points()[1].location.x + canvasOrigin.x(), text.right() + 1 + pad, 1.5);
}
