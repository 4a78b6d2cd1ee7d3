#pragma once
// The picture of the pointer as the X server shows it now (XFixes), whichever program set it.
//
// Main thread only (it asks over Qt's connection).

#include <QImage>
#include <QPoint>

#include <optional>

namespace zevrin::X11 {

struct CursorPicture
{
    QImage image; // premultiplied ARGB, in device pixels
    QPoint hot;   // hot spot in device pixels from the picture's top-left corner
};

// Nothing without XFixes or when the server answers no picture.
std::optional<CursorPicture> currentCursor();

} // namespace zevrin::X11
