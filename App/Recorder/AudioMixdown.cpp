#include "Recorder/AudioMixdown.h"

#include "Foundation/Localization/L10n.h"

namespace zevrin::AudioMixdown {

void run(const std::filesystem::path& from, const std::filesystem::path& to,
         const MovieMixdown::Progress& progress)
{
    try {
        MovieMixdown::run(from, to, progress);
    } catch (const MovieMixdown::Error& e) {
        switch (e.problem()) {
        case MovieMixdown::Problem::noVideo:
            throw Failure(L10n::text("no video").toStdString());
        case MovieMixdown::Problem::mix:
            throw Failure(L10n::text("mix").toStdString());
        case MovieMixdown::Problem::media:
            break;
        }
        const std::string text = e.what();
        throw Failure(text.empty() ? L10n::text("mix").toStdString() : text);
    }
}

} // namespace zevrin::AudioMixdown
