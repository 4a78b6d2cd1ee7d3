#pragma once
// The crop box over the editor's picture in crop mode: it dims the picture outside the crop,
// shows a rule-of-thirds grid and eight handles, and lets the user move the box or drag its
// edges and corners. Every drag is measured from the press and applied to the crop as it was
// then, through the crop's own rules, so a shaped crop keeps its ratio and a box pushed against
// an edge stops there. The view never changes `crop` itself: it reports the crop it wants and the
// editor writes the result back. It draws in fixed black and white over any picture.
//
// Main thread only.

#include "Core/Edit/CropRect.h"
#include "Foundation/Controls/BrandControls.h"

#include <QSize>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace zevrin {

class CropOverlay : public BrandView
{
    Q_OBJECT
public:
    struct Edges
    {
        bool left = false;
        bool top = false;
        bool right = false;
        bool bottom = false;

        friend bool operator==(const Edges&, const Edges&) = default;
    };
    struct Handle
    {
        QPointF point;
        Edges edges;
    };

    static constexpr double handleReach = 16;

    explicit CropOverlay(QWidget* parent = nullptr);

    CropRect crop = CropRect::whole;
    double aspect = 16.0 / 9.0;
    QSize pixels{1920, 1080};
    // The pixel ratio the crop's shape locks; nothing for a free crop.
    std::optional<double> ratio;

    std::function<void()> onBegin;
    std::function<void(CropRect)> onChange;
    std::function<void()> onFinish;

    QRectF picture() const;
    QRectF box() const;
    // Corners first (top left, top right, bottom right, bottom left), then the side middles.
    std::vector<Handle> handles() const;
    // The first handle whose 32 × 32 square holds `p`.
    std::optional<Edges> handleAt(QPointF p) const;
    Qt::CursorShape cursorAt(QPointF p) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Grab
    {
        std::optional<Edges> edges; // nothing: the whole box moves
        CropRect crop;
        QPointF start;
    };
    std::optional<Grab> grab_;
};

} // namespace zevrin
