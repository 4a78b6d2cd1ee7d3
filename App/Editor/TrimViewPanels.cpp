// The panels the editor's launchers show. Each answers its panel built from the current edit and
// wired to the change functions of the view (`changeLook`, `changeCamLook`, `changeMusic`,
// `changeExport`, `customizeCam`, `save`), or nothing while the panel is not there; the launcher
// then opens nothing.

#include "Editor/TrimView.h"

namespace zevrin {

QWidget* TrimView::makeExportPanel()
{
    return nullptr;
}

QWidget* TrimView::makeMusicPanel()
{
    return nullptr;
}

} // namespace zevrin
