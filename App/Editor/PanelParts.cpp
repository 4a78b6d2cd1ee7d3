/*
 * Keeps a widget's alpha in its graphics effect alone, so alpha() reads what setAlpha() stored
 * there and no second copy can disagree.
 */
#include "Editor/PanelParts.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace zevrin::PanelFade {

void setAlpha(QWidget& view, double value)
{
    if (value >= 1) {
        // Qt deletes the installed effect here, after which alpha() reports 1.
        view.setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view.graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&view);
        view.setGraphicsEffect(effect);
    }
    effect->setOpacity(value);
}

double alpha(const QWidget& view)
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(view.graphicsEffect());
    return effect ? effect->opacity() : 1;
}

} // namespace zevrin::PanelFade
