#include "Foundation/AppServices.h"

#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"

namespace zevrin {

AppServices AppServices::live()
{
    return {UserDefaults::standard(), Toast::shared(), NotificationCenter::defaultCenter(),
            Clock::system()};
}

} // namespace zevrin
