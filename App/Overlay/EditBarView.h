#pragma once
// The content of the edit bar: a capsule with the pen palette's colours as round swatches, a
// colour-wheel button and a Delete button, left to right. Slot i is the 28 x 28 square at
// x = 10 + 28 i, y = 6; Delete stands 13 points further right, the gap holding a separator.
//
// The view never takes the keyboard focus and acts on the first click (its window is never
// active). It reports clicks through its closures and keeps no selection of its own: the edit
// bar tells it the selection's colour (`current`, none for mixed colours), and the swatch or the
// wheel showing that colour carries a ring.
//
// Main thread only.

#include "Core/Geometry/RGBA.h"
#include "Foundation/Brand.h"
#include "Foundation/Controls/BrandControls.h"

#include <QRectF>

#include <functional>
#include <optional>

namespace zevrin {

class EditBarView : public BrandView
{
    Q_OBJECT

public:
    static constexpr int colorCount = static_cast<int>(Brand::penPalette.size());
    static constexpr int wheelSlot = colorCount;
    static constexpr int deleteSlot = colorCount + 1;
    static constexpr double dot = 20;
    static constexpr double step = 28;
    static constexpr double pad = 10;
    static constexpr double h = 40;
    // The gap before Delete that holds the separator.
    static constexpr double gap = 13;
    static constexpr double barWidth = (colorCount + 1) * step + 2 * pad + gap + step;
    // Colours closer than this in summed red, green and blue count as the same swatch.
    static constexpr double matchTolerance = 0.02;

    explicit EditBarView(QWidget* parent = nullptr);

    std::function<void(const RGBA&)> onColor;
    std::function<void()> onDelete;
    std::function<void()> onCustom;

    std::optional<RGBA> current;
    std::optional<int> hover() const { return hover_; }

    // The square of slot i in view coordinates.
    static QRectF slotRect(int slot);
    // The slot whose square holds the point, none in the padding, the gap or the bands above
    // and below the slots.
    static std::optional<int> slot(QPointF at);
    // The palette swatch that shows `color` by the tolerance rule, none when no swatch does.
    static std::optional<int> matchingSwatch(const RGBA& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void drawWheel(QPainter& painter, const QRectF& dotRect) const;
    void setHover(std::optional<int> slot);

    std::optional<int> hover_;
};

} // namespace zevrin
