#include "Recorder/RecorderController.h"

#include "Core/Recording/RecordingsFolder.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <QFile>

namespace zevrin {

namespace {

std::filesystem::path recordingsFolder()
{
    return RecordingsFolder::folder(RecordingsFolder::UserDirs::fromEnvironment());
}

} // namespace

RecorderController::RecorderController(NotificationCenter& notifications)
    : notifications_(notifications)
{
}

bool RecorderController::inProgress() const
{
    return state_ == State::counting || state_ == State::recording || state_ == State::finishing;
}

void RecorderController::toggle()
{
    // No recording engine in this build: the setup cannot open, so the state stays idle.
    Log::debug("recorder: recording is not available in this build");
}

void RecorderController::finishForQuit(std::function<void()> done)
{
    // Idle: nothing to stop or save.
    if (done)
        done();
}

void RecorderController::showSaved(const QString& path)
{
    Log::debug("recorder: saved " + QFile::encodeName(path).toStdString());
}

void RecorderController::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    notifications_.post(stateChanged, this);
}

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
