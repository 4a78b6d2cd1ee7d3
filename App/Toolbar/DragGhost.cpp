#include "Toolbar/DragGhost.h"

#include "Foundation/Brand.h"
#include "Foundation/Controls/BrandControls.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QPainter>

namespace zevrin {

DragGhost::DragGhost(QImage image, int level) : QWidget(nullptr), image_(std::move(image))
{
    FloatingWindow::make(this, level);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setWindowFlag(Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FloatingWindow::setInputRegion(this, QRegion());
    FloatingWindow::followPaintedShape(this);
    RecordedWindows::setSharingType(this, SharingType::none);
    setWindowOpacity(0.9);
    resize((QSizeF(image_.size()) / image_.devicePixelRatio()).toSize());
}

void DragGhost::follow(QPoint pointer)
{
    // The corner 18 points left of and below the pointer, as the panel's origin is its
    // bottom-left corner: a 36-point ghost is centred on the pointer.
    move(pointer.x() - 18, pointer.y() + 18 - height());
}

void DragGhost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BrandPaint::fillRounded(painter, QRectF(rect()), 9,
                            Brand::paper.resolved(BrandPaint::isDark(this)));
    painter.drawImage(QPointF(0, 0), image_);
}

} // namespace zevrin
