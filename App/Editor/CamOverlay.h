#pragma once
// A transparent layer over the editor's picture through which the user grabs the webcam bubble
// and moves it. It knows nothing of the look: the editor provides the bubble's rectangle (none
// while the bubble cannot be grabbed) and receives the new centre with the phase of the drag.
// A drag first reports the bubble's own centre, so the bubble does not jump to the pointer.
// Presses outside the bubble are left to the picture below. While the pointer is over the bubble
// or drags it, a dashed outline shows what will move.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

namespace zevrin {

// The phase of a drag of the bubble.
enum class CamDragPhase { began, changed, ended };

// Keeps `overlay` covering its parent's whole area as the parent is resized.
void fillParent(QWidget& overlay);

class CamOverlay : public BrandView
{
    Q_OBJECT
public:
    using Phase = CamDragPhase;

    explicit CamOverlay(QWidget* parent = nullptr);

    // The bubble's rectangle in this view's coordinates, or none when it cannot be grabbed now.
    std::function<std::optional<QRectF>()> rect;
    std::function<void(QPointF centre, Phase phase)> onDrag;

    // Reads the rectangle again and redraws when it moved; the editor calls it on every
    // playback tick.
    void refresh();

    bool hovering() const { return hovering_; }
    bool dragging() const { return grab_.has_value(); }
    // The dashed outline's corner radius for a bubble rectangle.
    static double outlineRadius(const QRectF& bubble);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<QRectF> current() const;
    void setHovering(bool on);

    std::optional<QPointF> grab_;
    bool hovering_ = false;
    std::optional<QRectF> lastRect_;
};

} // namespace zevrin
