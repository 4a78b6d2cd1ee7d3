#pragma once
// Base of the toolbar's hand-drawn controls: the hover look and the delayed hover tip. The
// control's tip text is `hint`; the system tool tip is never shown. Any press, with any button,
// hides the tip at once: a tip that showed after a right press would close its menu. A press on a
// control never moves the toolbar window (the toolbar moves when its background is dragged).
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <optional>

namespace zevrin {

class ToolbarControl : public BrandView
{
    Q_OBJECT
public:
    explicit ToolbarControl(QWidget* parent = nullptr);
    ~ToolbarControl() override;

    bool isHovered() const { return hovered_; }
    const std::optional<QString>& hint() const { return hint_; }
    void setHint(std::optional<QString> hint) { hint_ = std::move(hint); }

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void setHoveredForDrawing(bool hovered) { hovered_ = hovered; }

private:
    bool hovered_ = false;
    std::optional<QString> hint_;
};

} // namespace zevrin
