#include "Editor/VideoBox.h"

#include "Editor/PictureFit.h"

#include <QMouseEvent>
#include <QPainter>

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
    return fittedPicture(QSizeF(size()), aspect > 0 ? aspect : 16.0 / 9.0);
}

void VideoBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), resolve(Brand::soft2));
    const QRectF target = pictureRect();
    if (picture_.isNull())
        painter.fillRect(target, QColor(0x16, 0x16, 0x16));
    else
        painter.drawImage(target, picture_);
}

void VideoBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick)
        onClick();
}

} // namespace zevrin
