// The smart highlighter on a real X display: a sweep over another program's text becomes a band
// on the text's row, fitted from a picture of the screen taken without the overlay, so the
// sweep's own ink never counts as text.

#include "ClientWindow.h"
#include "DesktopServices.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/Settings/UserDefaults.h"
#include "X11TestSupport.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using zevrin::RGBA;
using zevrin::Tool;
using zevrin::UserDefaults;
using Manager = zevrin::OverlayManager;
using namespace zevrin::test;

namespace {

// One line of black text on white, and the bounds of its dark pixels.
QImage textPicture()
{
    QImage picture(600, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(60, 110, QStringLiteral("Straight highlights on text"));
    return picture;
}

QRect inkBounds(const QImage& picture)
{
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < 200)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

class HighlighterToolFixture : public ::testing::Test
{
protected:
    void SetUp() override { UserDefaults::standard().clear(); }
    void TearDown() override { UserDefaults::standard().clear(); }

    DesktopServices desktop;
};

} // namespace

using HighlighterToolX11 = HighlighterToolFixture;

TEST_F(HighlighterToolX11, ASweepOverAWindowsTextBecomesABandOnItsRow)
{
    // Text in another program's window: a capture without our windows still shows it.
    const QRect frame(200, 300, 600, 200);
    const QImage picture = textPicture();
    ClientWindow window(frame, picture);
    ASSERT_TRUE(window.waitUntilViewable());
    const QRect text = inkBounds(picture).translated(frame.topLeft());
    ASSERT_TRUE(waitFor([&] { return screenPixel(text.center() + QPoint(0, 40)) == Qt::white; }));

    Manager overlay(Manager::Creation::withPanels, desktop.services());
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
    // Draw mode gives the keyboard back before the overlay goes.
    overlay.setDrawMode(false);
}
