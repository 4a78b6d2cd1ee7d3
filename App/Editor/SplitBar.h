#pragma once
// The divider between the editor's picture and its timeline. Dragging it reports how far the
// pointer has moved down since the press (negative: up), always measured from the press; a
// double-click asks for the default height again. Only the grip in its middle is drawn.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <functional>
#include <optional>

namespace zevrin {

class SplitBar : public BrandView
{
    Q_OBJECT
public:
    explicit SplitBar(QWidget* parent = nullptr);

    std::function<void(double)> onDrag;
    std::function<void()> onBegin;
    std::function<void()> onEnd;
    std::function<void()> onReset;

    bool isHovered() const { return hover_; }
    bool isDragging() const { return start_.has_value(); }
    // The grip: 56 x 4 while hovered or dragged, 40 x 4 otherwise, centred.
    QRectF grip() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The press point in window coordinates while a drag is under way.
    std::optional<QPointF> start_;
    bool hover_ = false;
};

} // namespace zevrin
