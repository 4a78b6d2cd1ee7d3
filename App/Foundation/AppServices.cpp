#include "Foundation/AppServices.h"

#include "Core/Recording/RecordingsFolder.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"

#include <QFile>

namespace zevrin {

AppServices AppServices::live()
{
    const auto folder = RecordingsFolder::folder(RecordingsFolder::UserDirs::fromEnvironment());
    return {UserDefaults::standard(), Toast::shared(), NotificationCenter::defaultCenter(),
            Clock::system(), QFile::decodeName(folder.c_str())};
}

} // namespace zevrin
