/*
 * Bundles the application's shared services and the recordings folder into one value that managers
 * can be given.
 */
#include "Foundation/AppServices.h"

#include "Core/Recording/RecordingsFolder.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"

#include <QFile>

namespace zevrin {

AppServices AppServices::live()
{
    const auto folder = RecordingsFolder::folder(RecordingsFolder::UserDirs::fromEnvironment());
    // The values follow the field order of `AppServices`. The references stay bound to these
    // objects for the bundle's life; `decodeName` turns the path's bytes into a QString by the
    // file name encoding.
    return {UserDefaults::standard(),
            Toast::shared(),
            NotificationCenter::defaultCenter(),
            liveClock(),
            ScreenGrabber::shared(),
            WindowLevels::shared(),
            QFile::decodeName(folder.c_str())};
}

Clock& AppServices::liveClock()
{
    return Clock::system();
}

} // namespace zevrin
