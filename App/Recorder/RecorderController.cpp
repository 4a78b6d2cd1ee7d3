#include "Recorder/RecorderController.h"

#include "Core/Recording/RecordingsFolder.h"
#include "Platform/Runtime/Log.h"

#include <QFile>

namespace zevrin {

namespace {

std::filesystem::path recordingsFolder()
{
    return RecordingsFolder::folder(RecordingsFolder::UserDirs::fromEnvironment());
}

} // namespace

QString RecorderController::folder()
{
    return QFile::decodeName(recordingsFolder().c_str());
}

std::optional<std::int64_t> RecorderController::freeSpace()
{
    return RecordingsFolder::freeSpace(recordingsFolder());
}

void RecorderController::sweepTemp(std::chrono::system_clock::time_point now)
{
    sweepTemp(folder(), now);
}

void RecorderController::sweepTemp(const QString& recordingsFolder,
                                   std::chrono::system_clock::time_point now)
{
    const QByteArray path = QFile::encodeName(recordingsFolder);
    for (const RecordingsFolder::SweepNote& note :
         RecordingsFolder::sweepTemp(std::filesystem::path(path.toStdString()), now)) {
        if (note.isError())
            Log::error(note.logLine());
        else
            Log::debug(note.logLine());
    }
}

} // namespace zevrin
