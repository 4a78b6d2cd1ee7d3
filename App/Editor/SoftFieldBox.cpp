/*
 * Keeps one focus flag and repaints only when it flips; painting then reads the flag to choose the
 * outline's colour and width.
 */
#include "Editor/SoftFieldBox.h"

#include <QPainter>
#include <QPainterPath>

namespace zevrin {

SoftFieldBox::SoftFieldBox(QWidget* parent) : BrandView(parent) {}

void SoftFieldBox::setFocused(bool focused)
{
    if (focused_ == focused)
        return;
    focused_ = focused;
    update();
}

void SoftFieldBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(path, resolve(Brand::paper));
    painter.strokePath(path,
                       QPen(resolve(focused_ ? Brand::ink : Brand::edge), focused_ ? 1.5 : 1));
}

} // namespace zevrin
