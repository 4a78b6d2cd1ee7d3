#pragma once
// Draws the webcam bubble into a video frame: the camera picture filling a rounded rectangle,
// a white border and a soft drop shadow. The recorder calls it for every frame while it draws the
// camera itself, and the export calls the same function over each output frame, so recordings
// and exports look alike. Safe from any thread; the masks and shadows it makes are kept per
// size, since a bubble keeps its size for many frames.
//
// Rectangles are in frame pixels with the origin at the top-left corner; `unit` is the number
// of frame pixels per point (the border, the shadow's offset and blur are fixed in points).

#include "Core/Geometry/Geometry.h"

#include <QColor>
#include <QImage>

namespace zevrin::CamArt {

// The rectangle filled with the colour, its corners rounded by at most half the shorter side:
// an image covering the rectangle's whole pixels, whose offset() is its top-left pixel in the
// frame; a null image for an empty rectangle.
QImage roundRect(const Rect& rect, double radius, QColor colour);
// Draws the bubble over `frame` in place. The frame is left unchanged for a rectangle 4 pixels
// wide or high or less, or an empty camera picture.
void bubble(const QImage& camera, QImage& frame, const Rect& rect, double radius, double unit);

} // namespace zevrin::CamArt
