// Renders the camera and style popovers and the camera and caption overlays on a stand-in video
// frame, in light and dark, into build/gallery/ for a reviewer to look at. The checks make sure
// each picture shows the parts the layout promises.

#include "Editor/CamOverlay.h"
#include "Editor/CamPanel.h"
#include "Editor/CaptionOverlay.h"
#include "Editor/StylePanel.h"

#include "ControlTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

// A video frame stand-in painted as the parent's background, so overlays render over it.
class CamGalleryPicture : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(40, 90, 160));
        gradient.setColorAt(1, QColor(200, 120, 60));
        painter.fillRect(rect(), gradient);
    }
};

// Renders the widget in one look, saves the picture under the name plus "-dark" or "-light", and
// returns it for pixel checks. The appearance is set before rendering because the colours are
// picked while painting.
QImage savedGallery(QWidget& widget, const QString& name, Look look)
{
    BrandPaint::setAppearance(&widget, look == Look::dark);
    // Twice the pixels with a device pixel ratio of 2 keeps painting in widget points but gives a
    // sharper picture. A panel 360 points wide becomes 720 pixels wide.
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted on
    // it.
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps Qt from filling the area behind the widget first, so
    // what the widget does not paint stays transparent.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
    QDir().mkpath(folder);
    const QString path =
        QDir(folder).filePath(name + (look == Look::dark ? "-dark.png" : "-light.png"));
    // An ASSERT would not compile here, as it returns without a value and this function returns an
    // image.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return image;
}

// The colour at a point given in widget points.
QColor galleryColour(const QImage& image, double x, double y)
{
    // pixelColor() counts real pixels and ignores the device pixel ratio, hence the factor 2: the
    // point (180, 160.5) is read at pixel (360, 321).
    return image.pixelColor(int(x * 2), int(y * 2));
}

} // namespace

TEST(CameraGallery, CameraPanelInBothLooks)
{
    CameraLook custom;
    custom.custom = true;
    custom.shape = CamShape::wide;
    CameraLook hidden;
    hidden.show = false;
    for (const auto& [name, look] :
         {std::pair{"CameraPanel", custom}, {"CameraPanel-hidden", hidden}})
        for (Look appearance : {Look::light, Look::dark}) {
            CameraPanel panel(look);
            const QImage image = savedGallery(panel, name, appearance);
            const double e = panel.subExtra();
            EXPECT_TRUE(near(galleryColour(image, 4, 4), resolved(Brand::paper, appearance)));
            // The separator line and the tile backgrounds.
            EXPECT_TRUE(
                near(galleryColour(image, 180, e + 160.5), resolved(Brand::line, appearance)));
            // tileRect() is relative to the shape row, while the picture covers the whole panel,
            // so the row's own position (22, e + 188) is added.
            const QRectF wide = panel.shapes().tileRect(CamShape::wide).translated(22, e + 188);
            // The custom look has the wide shape, so its wide tile is the marked one. The hidden
            // look is not custom and marks none. Its controls are also faded, which mixes the
            // tile's colour with what lies behind it; the wider tolerance of 12 allows for that.
            const bool marked = look.custom;
            EXPECT_TRUE(near(galleryColour(image, wide.left() + 3, wide.top() + 40),
                             resolved(marked ? Brand::ink : Brand::soft, appearance),
                             marked ? 3 : 12))
                << name;
        }
}

TEST(CameraGallery, StylePanelInBothLooks)
{
    VideoLook look(VideoLook::Background::dusk, 0.08, 0.025, true, true, false);
    for (Look appearance : {Look::light, Look::dark}) {
        StylePanel panel(look, true, true);
        const QImage image = savedGallery(panel, "StylePanel", appearance);
        const double e = panel.subExtra();
        EXPECT_TRUE(near(galleryColour(image, 180, e + 246.5), resolved(Brand::line, appearance)));
        EXPECT_TRUE(near(galleryColour(image, 180, e + 402.5), resolved(Brand::line, appearance)));
        // The chosen swatch's ring.
        const QRectF dusk = panel.swatches().swatchRect(6).translated(22, 96 + e);
        // Half a point below the swatch's top edge is the second pixel row, on the ring itself.
        // The ring is thin and its edge is smoothed, so the tolerance is as wide as 40.
        EXPECT_TRUE(near(galleryColour(image, dusk.center().x(), dusk.top() + 0.5),
                         resolved(Brand::ink, appearance), 40));
    }
    // Saved for viewing only: apart from the file being written, nothing in this picture is
    // checked.
    StylePanel withoutEvents(VideoLook{}, false, false);
    savedGallery(withoutEvents, "StylePanel-noevents", Look::light);
}

TEST(CameraGallery, OverlaysOverAPicture)
{
    for (Look appearance : {Look::light, Look::dark}) {
        CamGalleryPicture picture;
        picture.resize(560, 315);
        // The overlays are children of `picture`, which deletes them when it goes out of scope at
        // the end of each round.
        auto* camera = new CamOverlay(&picture);
        auto* caption = new CaptionOverlay(&picture);
        camera->rect = [] { return std::optional<QRectF>(QRectF(420, 180, 100, 100)); };
        caption->setText(QString::fromUtf8("Captions sit where the saved video shows them"));
        picture.show();
        // No real pointer is involved, so the hover is made by hand: (470, 230) is the centre of
        // the 100 × 100 bubble at (420, 180). Sending the event straight to the overlay handles it
        // before the next line, so the hover state is already set when the picture is rendered.
        QMouseEvent move(QEvent::MouseMove, QPointF(470, 230), QPointF(470, 230), Qt::NoButton,
                         Qt::NoButton, {});
        QCoreApplication::sendEvent(camera, &move);
        ASSERT_TRUE(camera->hovering());
        const QImage image = savedGallery(picture, "CamCaptionOverlays", appearance);
        // The dashed outline lies 3 points outside the bubble: somewhere on its top edge it is
        // white.
        bool white = false;
        // The outline's top edge is at 180 - 3 = 177. A single point could fall between two
        // dashes, so the middle part of the edge is scanned in steps of half a point, which is one
        // pixel of the picture.
        for (double x = 440; x < 500; x += 0.5)
            white = white || near(galleryColour(image, x, 177), QColor(Qt::white), 30);
        EXPECT_TRUE(white);
        // The same widgets are used again, so the camera overlay is still hovered in this second
        // picture.
        caption->setText(QString::fromUtf8("हिंदी में एक कैप्शन"));
        savedGallery(picture, "CamCaptionOverlays-hindi", appearance);
    }
}
