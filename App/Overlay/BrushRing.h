#pragma once
// The brush ring: a small outline that follows the pointer while drawing or erasing, showing
// the brush's size and shape and, for ink tools, a dot of the pen colour. It lives in a small
// click-through floating window of its own, just above the overlay panel of the display under
// the pointer, and stays visible in the application's own recordings like the panels.
//
// The canvas decides whether the ring shows and with which look; show() runs at every pointer
// move, so it does as little as it can: the ring is repainted only when its look changes, the
// window is moved only when its place differs, and restacked only when it was hidden or sits
// at another level than the window it must be above.
//
// Main thread only.

#include "Core/Geometry/RGBA.h"
#include "Platform/Graphics/ScreenSpace.h"

#include <QPointF>
#include <QRect>
#include <QWidget>

#include <optional>

class QPainter;

namespace zevrin {

class BrushRing
{
public:
    enum class Shape { round, roundedSquare };

    struct Look
    {
        Shape shape = Shape::round;
        double diameter = 0;     // outer size of the outline, points
        std::optional<RGBA> dot; // colour of the centre dot; none draws no dot

        friend bool operator==(const Look&, const Look&) = default;
    };

    static BrushRing& shared();

    BrushRing(const BrushRing&) = delete;
    BrushRing& operator=(const BrushRing&) = delete;

    // Centres the ring on a global point (Qt coordinates) with the look, just above `above`
    // (the overlay panel of the display under the pointer), or at the overlay level when no
    // window is given.
    void show(QPointF point, const Look& look, QWidget* above);
    // Takes the ring off the screen; nothing when it is not showing.
    void hide();

    bool isShowing() const { return isShowing_; }
    QWidget* panel() const;
    std::optional<Look> look() const;
    // How often the ring asked to be repainted; the look changed that many times.
    int redrawRequests() const { return redrawRequests_; }

    // The ring's window for a diameter centred on a point: a square of ceil(diameter) + 6
    // points, its corner rounded to whole points. The rounding happens in bottom-left screen
    // points, so a half-point corner goes up on the screen, never down.
    static QRect frameFor(QPointF point, double diameter, const ScreenSpace& space);
    static QRect frameFor(QPointF point, double diameter);
    static double dotRadius(double diameter);
    static double cornerRadius(double diameter);
    // Paints a look centred in `bounds`.
    static void drawLook(QPainter& painter, const QRectF& bounds, const Look& look);

private:
    BrushRing();
    ~BrushRing();

    class RingView;
    RingView* view_ = nullptr; // owned by Qt through the panel
    bool isShowing_ = false;
    int level_ = 0;
    int redrawRequests_ = 0;
};

} // namespace zevrin
