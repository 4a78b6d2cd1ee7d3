// Renders the editor's picture overlays and the crop panel in light and dark into PNG files
// under the build folder (build/gallery/), so that a reviewer can look at them. The checks only
// make sure each picture was written and shows something besides the backdrop.

#include "Editor/BlurBoxesView.h"
#include "Editor/CropOverlay.h"
#include "Editor/CropPanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// A stand-in video frame: a diagonal gradient with a light band.
QImage frame(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(200, 120, 60));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(0, size.height() / 3, size.width(), size.height() / 6),
                     QColor(240, 240, 230));
    return image;
}

void write(QWidget& widget, const QString& name, bool withFrame)
{
    for (bool dark : {false, true}) {
        BrandPaint::setAppearance(&widget, dark);
        QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(dark ? QColor(18, 18, 18) : QColor(244, 244, 244));
        if (withFrame) {
            QPainter painter(&image);
            painter.drawImage(QRect(QPoint(), widget.size()), frame(widget.size()));
        }
        const QImage backdrop = image.copy();
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name + (dark ? "-dark.png" : "-light.png"));
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        int drawn = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                drawn += image.pixel(x, y) != backdrop.pixel(x, y);
        EXPECT_GT(drawn, 50) << path.toStdString();
    }
}

} // namespace

TEST(EditorGallery, BlurBoxesCropOverlayAndPanel)
{
    BlurBoxesView blur;
    blur.resize(560, 280);
    blur.boxes = {{0.1, 0.15, 0.3, 0.25}, {0.5, 0.5, 0.3, 0.3}, {0.62, 0.1, 0.2, 0.2}};
    blur.selected = 1;
    write(blur, "BlurBoxesView", true);

    // A paused still with the first two boxes covered.
    const QRectF pic = blur.picture();
    QImage cover(pic.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    cover.fill(QColor(128, 128, 128));
    blur.still = BlurBoxesView::Still{
        1.5, frame(pic.size().toSize()), {{BlurSegment::Style::pixelate, cover}}};
    blur.hiddenNow = {{BlurSegment::Style::pixelate, {blur.boxes[0], blur.boxes[1]}},
                      {BlurSegment::Style::blur, {blur.boxes[2]}}};
    write(blur, "BlurBoxesView-still", false);

    CropOverlay crop;
    crop.resize(560, 280);
    crop.crop = {0.2, 0.1, 0.5, 0.7};
    write(crop, "CropOverlay", true);

    CropPanel panel({0.21875, 0, 0.5625, 1, CropRect::Shape::square}, {1920, 1080});
    write(panel, "CropPanel", false);
    CropPanel whole(CropRect::whole, {1920, 1080});
    write(whole, "CropPanel-whole", false);
}
