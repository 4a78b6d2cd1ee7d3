/*
 * Fills the environment with the application's real services, mostly by wrapping each one in a
 * small callable. The clock, settings and toast are borrowed from services rather than copied, so
 * they must outlive the returned environment and its copies.
 */
#include "Editor/EditorEnvironment.h"

#include "Export/MovieExport.h"
#include "Export/RecEventLog.h"
#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Audio/PulseAudioSink.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Speech/SphinxTranscriber.h"

namespace zevrin {

EditorEnvironment EditorEnvironment::standard(const AppServices& services)
{
    EditorEnvironment env;
    env.sideFiles = RecordingSideFiles::standard();
    env.soundCheck = &SoundCheck::shared();
    env.sinks = [] { return openPulseAudioSink(); };
    env.clock = &services.clock;
    env.settings = &services.settings;
    // Captures a reference to the toast itself, not to the services parameter, so the callable
    // does not depend on that struct staying in place.
    env.toast = [&toast = services.toast](const QString& title,
                                          const std::optional<QString>& detail,
                                          const QString& symbol, double seconds) {
        toast.show(title, detail, symbol, seconds);
    };
    env.ask = [](const BrandDialog::Question& question, std::function<void(bool)> answer) {
        BrandDialog::ask(question, std::move(answer));
    };
    env.logError = [](const std::string& message) { Log::error(message); };
    env.exporter = standardExporter();
    env.transcriber = std::make_shared<SphinxTranscriber>();
    // The folder is copied when the lambda is made, so sideFiles must be filled before this line,
    // and changing env.sideFiles afterwards does not redirect the event logs.
    env.writeEvents = [folder = env.sideFiles.eventsFolder](const RecEvents& log,
                                                            const std::filesystem::path& video) {
        RecEventLog::write(log, video, folder);
    };
    return env;
}

} // namespace zevrin
