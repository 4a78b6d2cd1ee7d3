#include "Toolbar/ToolbarView.h"

#include "Overlay/OverlayManager.h"

namespace zevrin {

ToolbarView::ToolbarView(OverlayManager& overlay, std::function<void()> onExit, QWidget* parent)
    : QWidget(parent), overlay_(overlay), onExit_(std::move(onExit))
{
}

ToolbarView::~ToolbarView() = default;

void ToolbarView::refresh() {}

void ToolbarView::relabel() {}

void ToolbarView::relayout() {}

} // namespace zevrin
