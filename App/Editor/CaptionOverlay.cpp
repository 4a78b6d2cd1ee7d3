/*
 * Paints the current caption text over the part of the view that the video fills. `setText()`
 * stores the text and asks for a repaint, and `paintEvent()` works out the picture's rectangle
 * anew, so a resize needs no extra state.
 */
#include "Editor/CaptionOverlay.h"

#include "Editor/CamOverlay.h"
#include "Editor/PictureFit.h"
#include "Export/CaptionArt.h"

#include <QPainter>

namespace zevrin {

CaptionOverlay::CaptionOverlay(QWidget* parent) : BrandView(parent), base_(CaptionArt::baseFont())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    fillParent(*this);
}

void CaptionOverlay::setText(std::optional<QString> text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    ++textRedraws_;
    update();
}

QRectF CaptionOverlay::pictureRect() const
{
    return aspect > 0 ? fittedPicture(QSizeF(size()), aspect) : QRectF();
}

void CaptionOverlay::paintEvent(QPaintEvent*)
{
    if (!text_ || text_->isEmpty())
        return;
    const QRectF picture = pictureRect();
    QPainter painter(this);
    // Moves the origin to the picture's corner, so the clip and the caption art both work in
    // coordinates from (0, 0) to the picture's size.
    painter.translate(picture.topLeft());
    painter.setClipRect(QRectF(QPointF(), picture.size()));
    CaptionArt::draw(painter, *text_, picture.size(), base_);
}

} // namespace zevrin
