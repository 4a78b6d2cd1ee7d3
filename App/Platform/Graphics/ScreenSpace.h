#pragma once
// Global screen coordinates in two conventions. The algorithms of the overlay, capture and
// recorder work in global points whose origin is the bottom-left corner of the primary screen,
// with y growing upwards, and are written that way. Qt places its global origin at the top-left
// of the virtual desktop, y growing downwards. This is the one place that converts between them.
//
// The primary screen's top-left corner need not be Qt's origin (a primary display to the right
// of another one sits at x = its left neighbour's width), so both axes are converted: x by the
// primary screen's left edge, y by mirroring around its bottom edge.
//
// A ScreenSpace is a value built over a list of screen geometries, primary first, so tests can
// describe any arrangement; current() reads the screens Qt knows now.

#include "Core/Geometry/Geometry.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>
#include <vector>

class QScreen;

namespace zevrin {

class ScreenSpace
{
public:
    // Screen geometries in Qt's global coordinates; the first one is the primary screen. With
    // no screens, the primary is taken as an empty rectangle at the origin.
    explicit ScreenSpace(std::vector<QRectF> screens);
    static ScreenSpace current();

    Point fromQt(QPointF p) const;
    QPointF toQt(Point p) const;
    // A null rectangle stays null (an empty QRectF going to Qt).
    Rect fromQt(const QRectF& r) const;
    QRectF toQt(const Rect& r) const;

    // The frames of the screens in bottom-left points, in the order given.
    std::vector<Rect> frames() const;
    // The first screen whose frame contains the point (far edges excluded).
    std::optional<std::size_t> screenAt(Point p) const;

    // A screen's frame and its area without panels, in bottom-left points, over current().
    static Rect frame(const QScreen* screen);
    static Rect visibleFrame(const QScreen* screen);

private:
    std::vector<QRectF> screens_;
    double primaryLeft_ = 0;
    double primaryBottom_ = 0;
};

} // namespace zevrin
