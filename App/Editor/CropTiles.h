#pragma once
// The row of crop shape tiles in the crop panel: free, 16:9, 9:16, 1:1 and 4:3, each with a small
// outline of its shape. A click reports the shape; the tiles never change `selected` themselves,
// the editor applies the shape and the panel moves the selection.
//
// Main thread only.

#include "Core/Edit/CropRect.h"
#include "Foundation/Controls/BrandControls.h"

#include <functional>
#include <optional>

namespace zevrin {

class CropTiles : public BrandView
{
    Q_OBJECT
public:
    static constexpr double gap = 8;

    explicit CropTiles(QWidget* parent = nullptr);

    CropRect::Shape selected = CropRect::Shape::free;
    std::function<void(CropRect::Shape)> onPick;

    std::optional<CropRect::Shape> hover() const { return hover_; }
    QRectF tileRect(CropRect::Shape shape) const;
    std::optional<CropRect::Shape> shapeAt(QPointF p) const;
    static QString name(CropRect::Shape shape);
    // The outline drawn on a shape's tile.
    static QSizeF iconSize(CropRect::Shape shape);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<CropRect::Shape> hover_;
};

} // namespace zevrin
