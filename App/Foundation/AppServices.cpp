#include "Foundation/AppServices.h"

#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"

namespace zevrin {

AppServices AppServices::live()
{
    return {UserDefaults::standard(), Toast::shared(),         NotificationCenter::defaultCenter(),
            Clock::system(),          ScreenGrabber::shared(), WindowLevels::shared()};
}

} // namespace zevrin
