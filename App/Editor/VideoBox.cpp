/*
 * Shows the latest frame fitted into a rounded card and enlarges it with a painter transform when
 * a zoom is set. setPicture() and setZoom() only store their values and schedule a repaint;
 * paintEvent() then derives the placement from the current size, so a resize needs no extra
 * bookkeeping.
 */
#include "Editor/VideoBox.h"

#include "Editor/PictureFit.h"
#include "Export/FrameRecipe.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zevrin {

VideoBox::VideoBox(QWidget* parent) : BrandView(parent) {}

void VideoBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    ++framesShown_;
    update();
}

QRectF VideoBox::pictureRect() const
{
    // An aspect of zero or less falls back to 16:9.
    return fittedPicture(QSizeF(size()), aspect > 0 ? aspect : 16.0 / 9.0);
}

void VideoBox::setZoom(const std::optional<ZoomPlan::Frame>& zoom)
{
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    update();
}

QTransform VideoBox::zoomTransform() const
{
    if (!zoom_ || !(zoom_->scale > FrameRecipe::minZoom) || width() <= 0 || height() <= 0)
        return {};
    const double s = zoom_->scale;
    const QRectF picture = pictureRect();
    const QPointF centre(picture.left() + picture.width() * zoom_->cx,
                         picture.top() + picture.height() * zoom_->cy);
    const QPointF middle = QRectF(rect()).center();
    // Scaled about the middle of the box, then moved so that the zoom centre lands there.
    QTransform transform;
    // In a box 200 wide filled by the picture, cx 0.25 and scale 2 give centre 50 and middle 100.
    // The shift is 100 - (50 - 100) * 2 = 200, so x = 50 maps to (50 - 100) * 2 + 200 = 100, the
    // middle.
    transform.translate(middle.x() - (centre.x() - middle.x()) * s,
                        middle.y() - (centre.y() - middle.y()) * s);
    transform.scale(s, s);
    transform.translate(-middle.x(), -middle.y());
    return transform;
}

void VideoBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    // The box is a rounded card; a zoomed picture stays inside its corners.
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(card);
    painter.fillRect(rect(), resolve(Brand::soft));
    // Set after the clip and the background, so neither is scaled with the picture.
    painter.setTransform(zoomTransform());
    const QRectF target = pictureRect();
    if (picture_.isNull())
        painter.fillRect(target, QColor(0x16, 0x16, 0x16));
    else
        painter.drawImage(target, picture_);
}

void VideoBox::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged out of the box and released there is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick)
        onClick();
}

} // namespace zevrin
