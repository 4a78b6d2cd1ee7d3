#pragma once
// What an editor reaches outside itself through: one bundle handed in at construction, so that
// tests give their own folders, sound, clock, settings, dialogs and engines.

#include "Core/Edit/RecEvents.h"
#include "Editor/RecordingSideFiles.h"
#include "Export/ExportJob.h"
#include "Foundation/Panels/DialogCard.h"
#include "Platform/Media/AudioSink.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zevrin {

struct AppServices;
class Clock;
class SoundCheck;
class Transcriber;
class UserDefaults;

// What an editor needs from its surroundings; tests give their own.
struct EditorEnvironment
{
    RecordingSideFiles sideFiles;
    SoundCheck* soundCheck = nullptr;
    AudioSinkFactory sinks;
    const Clock* clock = nullptr;
    UserDefaults* settings = nullptr;
    // A notice at the bottom of the screen, and a question in the branded dialog.
    std::function<void(const QString& title, const std::optional<QString>& detail,
                       const QString& symbol, double seconds)>
        toast;
    std::function<void(const BrandDialog::Question&, std::function<void(bool)> answer)> ask;
    // The error log.
    std::function<void(const std::string&)> logError;
    // Makes the export job of a save; without one every save fails with "Try again.".
    Exporter exporter;
    // Writes the event log of a newly saved video; without it none is written.
    std::function<void(const RecEvents&, const std::filesystem::path& video)> writeEvents;
    // Captions: the speech engine; without one the caption menu offers no language and a
    // caption job fails at once.
    std::shared_ptr<Transcriber> transcriber;

    // The application's: the user's side-file folders, the shared sound check, PulseAudio, and
    // the clock, settings store and toast of `services`.
    static EditorEnvironment standard(const AppServices& services);
};

} // namespace zevrin
