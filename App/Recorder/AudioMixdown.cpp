/*
 * Runs MovieMixdown and turns its Error into a Failure whose case selects the wording; other
 * exceptions pass through unchanged.
 */
#include "Recorder/AudioMixdown.h"

namespace zevrin::AudioMixdown {

const char* englishText(FailureCase c)
{
    switch (c) {
    case FailureCase::noVideo:
        return "no video";
    case FailureCase::mix:
        return "mix";
    // No fixed words: run() puts the error's own text into the Failure.
    case FailureCase::system:
        break;
    }
    return "";
}

void run(const std::filesystem::path& from, const std::filesystem::path& to,
         const MovieMixdown::Progress& progress)
{
    try {
        MovieMixdown::run(from, to, progress);
    } catch (const MovieMixdown::Error& e) {
        switch (e.problem()) {
        case MovieMixdown::Problem::noVideo:
            throw Failure(FailureCase::noVideo);
        case MovieMixdown::Problem::mix:
            throw Failure(FailureCase::mix);
        case MovieMixdown::Problem::media:
            break;
        }
        const std::string text = e.what();
        // An empty text would leave the system case with nothing to show, so it is reported as
        // mix.
        if (text.empty())
            throw Failure(FailureCase::mix);
        throw Failure(FailureCase::system, QString::fromStdString(text));
    }
}

} // namespace zevrin::AudioMixdown
