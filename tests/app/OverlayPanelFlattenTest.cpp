// How the overlay's painting is flattened for a display without compositing (every pixel ends
// fully opaque in the ink's own colour or fully clear, never blended over black) and how the
// panel's shape follows it, recomputed only where the painting changed.

#include "Overlay/OverlayPanel.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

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

namespace {

// A small painting of the kind the canvas makes: opaque anti-aliased strokes, translucent
// highlighter bands and text, each painted whole whatever area is asked for, as the canvas
// does for every item that meets it.
struct Item
{
    QPainterPath path;
    QColor colour;
    double width;

    QRect bounds() const
    {
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setCapStyle(Qt::RoundCap);
        return stroker.createStroke(path).boundingRect().toAlignedRect();
    }
};

Item line(std::initializer_list<QPointF> points, QColor colour, double width)
{
    Item item{QPainterPath(), colour, width};
    for (const QPointF& p : points) {
        if (item.path.elementCount() == 0)
            item.path.moveTo(p);
        else
            item.path.lineTo(p);
    }
    return item;
}

zevrin::OverlayPanel::Renderer renderer(const std::vector<Item>& items)
{
    return [&items](QPainter& painter, const QRect&) {
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Item& item : items) {
            painter.setPen(QPen(item.colour, item.width, Qt::SolidLine, Qt::RoundCap));
            painter.drawPath(item.path);
        }
    };
}

QRegion wholeShape(const std::vector<Item>& items, QSize size)
{
    return zevrin::OverlayPanel::reshapedInk(QRegion(), QRect(QPoint(0, 0), size), size,
                                             renderer(items));
}

} // namespace

TEST(OverlayPanel, ReshapingOnlyTheChangedAreaGivesTheSameShapeAsTheWhole)
{
    using zevrin::OverlayPanel;
    const QSize size(240, 160);
    const QColor red(232, 17, 35);
    const QColor yellow(255, 225, 0, 115);
    std::vector<Item> items{
        line({{20, 30}, {120, 40}, {200, 30}}, red, 6), line({{10, 80}, {230, 80}}, yellow, 22),
        line({{30, 120}, {90, 150}}, QColor(0, 120, 255, 90), 3), // a faint thin line
    };
    QRegion shape = wholeShape(items, size);
    ASSERT_FALSE(shape.isEmpty());

    struct Step
    {
        const char* what;
        std::function<QRegion()> change; // returns the area it touched
    };
    const std::vector<Step> steps{
        {"a stroke crossing the highlighter",
         [&] {
             items.push_back(line({{100, 40}, {100, 120}}, red, 4));
             return QRegion(items.back().bounds());
         }},
        {"another highlighter beside the first, edge to edge",
         [&] {
             items.push_back(line({{10, 102}, {230, 102}}, yellow, 22));
             return QRegion(items.back().bounds());
         }},
        {"one segment more at the canvas's edge",
         [&] {
             items.push_back(line({{200, 30}, {239, 0}}, red, 6));
             return QRegion(items.back().bounds());
         }},
        {"erasing the first stroke",
         [&] {
             const QRect touched = items.front().bounds();
             items.erase(items.begin());
             return QRegion(touched);
         }},
        {"many small changes at once",
         [&] {
             QRegion touched;
             for (int i = 0; i < 12; ++i) {
                 const double x = 15.0 + 18 * i;
                 items.push_back(line({{x, 140}, {x + 4, 146}}, red, 3));
                 touched += items.back().bounds();
             }
             return touched;
         }},
    };
    for (const Step& step : steps) {
        const QRegion dirty = step.change();
        shape = OverlayPanel::reshapedInk(shape, dirty, size, renderer(items));
        EXPECT_EQ(shape, wholeShape(items, size)) << step.what;
    }
    // Hidden ink: nothing shows, not even the outline of what was there.
    EXPECT_TRUE(OverlayPanel::reshapedInk(shape, QRect(QPoint(0, 0), size), size, {}).isEmpty());
}

TEST(OverlayPanel, TheShapeHoldsExactlyTheShownPixels)
{
    QImage painted(100, 80, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    const auto paint = [&painted](QPainter& painter, const QRect&) {
        painter.drawImage(0, 0, painted);
    };
    const QRect whole(0, 0, 100, 80);
    EXPECT_TRUE(
        zevrin::OverlayPanel::reshapedInk(QRegion(), whole, painted.size(), paint).isEmpty())
        << "nothing painted, nothing shows";
    {
        QPainter p(&painted);
        p.fillRect(QRect(10, 20, 30, 5), QColor(255, 0, 0, 200));
        p.fillRect(QRect(0, 0, 1, 1), QColor(0, 0, 0, 1)); // the draw-mode background's alpha
    }
    EXPECT_EQ(zevrin::OverlayPanel::reshapedInk(QRegion(), whole, painted.size(), paint),
              QRegion(10, 20, 30, 5));
}
