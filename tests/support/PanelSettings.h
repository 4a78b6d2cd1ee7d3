#pragma once
// A private settings store that the shared panels (dialog, toast, hover tip) follow while it
// lives, so a test sets "hideToolbarInRecordings" without touching the user's settings or a
// later test.

#include "Foundation/Panels/BrandPanels.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"

#include <QTemporaryDir>

namespace zevrin::testing {

class PanelSettings
{
public:
    PanelSettings() { BrandPanels::setSettings(&store); }
    ~PanelSettings() { BrandPanels::setSettings(nullptr); }
    PanelSettings(const PanelSettings&) = delete;
    PanelSettings& operator=(const PanelSettings&) = delete;

private:
    QTemporaryDir dir_;
    ManualClock clock_;

public:
    UserDefaults store{dir_.filePath(QStringLiteral("settings.json")), clock_};
};

} // namespace zevrin::testing
