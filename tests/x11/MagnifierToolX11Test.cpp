// The magnifier on a real X display: its picture is the screen as shown, ink included, and
// never the lens itself, also when a click takes a new picture while the lens is on screen.

#include "DesktopServices.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/Settings/UserDefaults.h"
#include "X11TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using zevrin::RGBA;
using zevrin::Tool;
using zevrin::UserDefaults;
using Manager = zevrin::OverlayManager;
using namespace zevrin::test;

namespace {

class MagnifierToolFixture : public ::testing::Test
{
protected:
    void SetUp() override { UserDefaults::standard().clear(); }
    void TearDown() override { UserDefaults::standard().clear(); }

    DesktopServices desktop;
};

bool isWhite(QColor c)
{
    return c.red() > 240 && c.green() > 240 && c.blue() > 240;
}

} // namespace

using MagnifierToolX11 = MagnifierToolFixture;

TEST_F(MagnifierToolX11, ThePictureShowsTheInkButNeverTheLens)
{
    Manager overlay(Manager::Creation::withPanels, desktop.services());
    auto& entry = overlay.entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    overlay.setColor(RGBA(1, 0, 0, 1));
    overlay.setSize(12);
    overlay.setTool(Tool::pen);
    dragThrough({{300, 700}, {400, 700}, {500, 700}, {600, 700}});
    ASSERT_TRUE(waitFor([&] { return entry.canvas->strokes().size() == 1; }));

    auto& lens = entry.canvas->tools().magnifier;
    overlay.setTool(Tool::magnifier);
    fakeMotion({450, 700});
    ASSERT_TRUE(waitFor([&] { return lens.lensImage() && !lens.lensHidden(); }));
    const QImage first = *lens.lensImage();
    EXPECT_EQ(first.deviceIndependentSize(), QSizeF(entry.canvas->size()));
    const double dpr = first.devicePixelRatio();
    auto at = [dpr](const QImage& image, QPoint p) {
        return image.pixelColor(QPoint(int(p.x() * dpr), int(p.y() * dpr)));
    };
    const QColor ink = at(first, {450, 700});
    EXPECT_GT(ink.red(), 200);
    EXPECT_LT(ink.green(), 60);

    // The lens is on screen now (its ring crosses (450, 552)); a click takes a new picture
    // without it.
    ASSERT_TRUE(waitFor([] {
        return isWhite(screenPixel({450, 552}));
    })) << "the lens is not shown: "
        << screenPixel({450, 552}).name().toStdString() << " "
        << screenPixel({450, 700}).name().toStdString() << " "
        << screenPixel({450, 600}).name().toStdString();
    const qint64 firstKey = first.cacheKey();
    click({450, 700});
    ASSERT_TRUE(waitFor([&] {
        return lens.lensImage() && lens.lensImage()->cacheKey() != firstKey && !lens.lensHidden();
    }));
    EXPECT_FALSE(isWhite(at(*lens.lensImage(), {450, 552})));
    EXPECT_EQ(at(*lens.lensImage(), {450, 552}), at(first, {450, 552}));
    // Draw mode gives the keyboard back before the overlay goes.
    overlay.setDrawMode(false);
}
