#pragma once
// The services a manager on the test desktop runs on: a settings store in a folder of its own,
// a toast, a private notification centre, and the system clock. The clock is the real one
// because the window manager, the compositor and the other programs on the desktop answer in
// real time; the store is private so that nothing a test changes reaches the next one.

#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"

#include <QTemporaryDir>

namespace zevrin::test {

class DesktopServices
{
public:
    AppServices services()
    {
        return AppServices{store_,
                           toast_,
                           notifications_,
                           Clock::system(),
                           ScreenGrabber::shared(),
                           WindowLevels::shared()};
    }
    UserDefaults& settings() { return store_; }

private:
    QTemporaryDir folder_;
    UserDefaults store_{folder_.filePath(QStringLiteral("settings.json")), Clock::system()};
    Toast toast_{Clock::system()};
    NotificationCenter notifications_;
};

} // namespace zevrin::test
