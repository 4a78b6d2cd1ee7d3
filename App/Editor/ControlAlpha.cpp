/*
 * Dims a widget through a QGraphicsOpacityEffect, which the widget owns, and ties that dimming to
 * its enabled state.
 */
#include "Editor/ControlAlpha.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace zevrin {

void setControlAlpha(QWidget* view, double alpha)
{
    if (alpha >= 1) {
        // Qt deletes the effect that was installed.
        view->setGraphicsEffect(nullptr);
        return;
    }
    // Null when there is no effect or one of another kind; installing the new one then replaces
    // it.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

void setControlOn(QWidget* view, bool on, double offAlpha)
{
    view->setEnabled(on);
    setControlAlpha(view, on ? 1 : offAlpha);
}

} // namespace zevrin
