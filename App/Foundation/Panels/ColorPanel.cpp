#include "Foundation/Panels/ColorPanel.h"

namespace zevrin {

struct ColorPanel::Impl
{
    RGBA color{1, 0, 0, 1};
    std::function<void(const RGBA&)> action;
};

ColorPanel& ColorPanel::shared()
{
    static ColorPanel panel;
    return panel;
}

ColorPanel::ColorPanel() : impl_(std::make_unique<Impl>()) {}

ColorPanel::~ColorPanel() = default;

void ColorPanel::setColor(const RGBA& color)
{
    impl_->color = color;
}

RGBA ColorPanel::color() const
{
    return impl_->color;
}

void ColorPanel::setAction(std::function<void(const RGBA&)> action)
{
    impl_->action = std::move(action);
}

void ColorPanel::setLevel(int) {}

void ColorPanel::setHiddenFromCaptures(bool) {}

QSize ColorPanel::size() const
{
    return {};
}

bool ColorPanel::isShowing() const
{
    return false;
}

void ColorPanel::moveTo(QPoint) {}

void ColorPanel::showInFront() {}

void ColorPanel::hide() {}

} // namespace zevrin
