// PLACEHOLDER so that the engine links in this branch: the bubble art is built on another
// branch, whose file replaces this one when the two meet. Until then nothing is drawn.
#include "Recorder/CamArt.h"

namespace zevrin::CamArt {

QImage roundRect(const Rect& rect, double, QColor)
{
    return QImage(int(rect.size.width), int(rect.size.height), QImage::Format_ARGB32_Premultiplied);
}

void bubble(const QImage&, QImage&, const Rect&, double, double) {}

} // namespace zevrin::CamArt
