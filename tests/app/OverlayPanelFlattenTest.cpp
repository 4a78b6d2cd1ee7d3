// How the overlay's painting is flattened for a display without compositing: every pixel ends
// fully opaque in the ink's own colour or fully clear, never blended over black.

#include "Overlay/OverlayPanel.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(OverlayPanel, FlattenKeepsHalfOpaqueInkInItsOwnColourAndDropsFaintEdges)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(2, 2, QColor(232, 17, 35, 255));
    image.setPixelColor(3, 2, QColor(232, 17, 35, 160)); // an edge, more than half covered
    image.setPixelColor(4, 2, QColor(232, 17, 35, 60));  // a faint edge beside it
    zevrin::OverlayPanel::flattenInk(image, 0);
    EXPECT_EQ(image.pixel(2, 2), qRgb(232, 17, 35));
    const QColor edge = image.pixelColor(3, 2);
    EXPECT_EQ(edge.alpha(), 255);
    EXPECT_NEAR(edge.red(), 232, 2) << "not darkened";
    EXPECT_EQ(qAlpha(image.pixel(4, 2)), 0);
}

TEST(OverlayPanel, FlattenShowsTranslucentInkOnEveryOtherRow)
{
    for (int originY : {0, 1}) {
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.fillRect(QRect(4, 4, 12, 12), QColor(255, 225, 0, 115));
        }
        zevrin::OverlayPanel::flattenInk(image, originY);
        for (int y = 6; y < 14; ++y) {
            const bool shown = (originY + y) % 2 == 0;
            const QColor c = image.pixelColor(10, y);
            EXPECT_EQ(c.alpha(), shown ? 255 : 0) << "row " << y << " origin " << originY;
            if (shown) {
                EXPECT_NEAR(c.red(), 255, 3);
                EXPECT_NEAR(c.green(), 225, 3);
            }
        }
        // Nothing outside the ink, and no pixel between opaque and clear.
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const int a = qAlpha(image.pixel(x, y));
                EXPECT_TRUE(a == 0 || a == 255);
                if (x < 3 || x > 16 || y < 3 || y > 16) {
                    EXPECT_EQ(a, 0);
                }
            }
        }
    }
}
