#pragma once
// A decoded video frame as a picture: converted to 32-bit RGB (BGRA in memory, QImage's RGB32)
// and scaled to `size` (the frame's own size when `size` is empty) through `scaler`, which keeps
// its conversion context from one call to the next while the frames keep their shape. Null when
// the frame has no picture or the conversion cannot be made. Only App/Platform/Media includes it.

#include "Platform/Media/FFmpegHandles.h"

#include <QImage>

namespace zevrin {

QImage frameImage(const AVFrame& frame, QSize size, SwsHandle& scaler);
// The same written over `spare` when it is of that size, has no other holder (any 32-bit
// format) and rows with room for the converter's whole blocks (as every picture made here has):
// a stream of frames reuses one picture's memory instead of faulting in fresh pages for every
// frame.
QImage frameImage(const AVFrame& frame, QSize size, SwsHandle& scaler, QImage spare);

} // namespace zevrin
