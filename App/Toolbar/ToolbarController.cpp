#include "Toolbar/ToolbarController.h"

#include "Toolbar/ToolbarView.h"

#include <QWidget>

namespace zevrin {

ToolbarController::ToolbarController(OverlayManager& overlay, std::function<void()> onExit,
                                     QObject* parent)
    : QObject(parent), panel_(std::make_unique<QWidget>())
{
    view_ = new ToolbarView(overlay, std::move(onExit), panel_.get());
}

ToolbarController::~ToolbarController() = default;

void ToolbarController::setVisible(bool show)
{
    panel_->setVisible(show);
}

bool ToolbarController::isVisible() const
{
    return panel_->isVisible();
}

void ToolbarController::keepOnScreen() {}

QWidget* ToolbarController::panel() const
{
    return panel_.get();
}

ToolbarView& ToolbarController::view() const
{
    return *view_;
}

} // namespace zevrin
