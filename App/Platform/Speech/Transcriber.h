#pragma once
// Turns the speech of a recorded video into timed words (`CaptionWord`: text, start and end in
// seconds of the video), entirely on this computer. The editor asks it which caption languages
// there are, whether a language's speech model must be fetched first, to fetch it, and finally
// for the words; it groups the words into captions itself.
//
// `Transcriber` is the interface; `SphinxTranscriber` is the engine the application uses, and
// tests hand in fakes. The language rules (`bestMatch`, `preferred`, `displayName`) are the
// same whatever the engine, so they live here.
//
// A language is named by a locale identifier, "en_US" or "en-US" alike. Its display name is the
// language (and region, when the identifier has one) in words.
//
// Threads: every operation may run on any thread and none touches the user interface; `words`
// and `download` block, call `progress` from the thread they run on and end with `MediaCancelled`
// soon after `cancel` becomes true. Recognised text is never logged.

#include "Core/Edit/Captions.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zevrin {

class Transcriber
{
public:
    struct Language
    {
        QString id;
        QString name;
        friend bool operator==(const Language&, const Language&) = default;
    };

    // Why no words came. The editor words each case for the user.
    enum class Failure {
        language, // the language cannot be recognised here; `language()` is its display name
        noSound,  // the video has no readable audio, or its audio is empty
        denied,   // the user has not allowed speech recognition
        noWords,  // recognition finished without a single word
    };
    class Error : public std::runtime_error
    {
    public:
        explicit Error(Failure failure, QString language = {})
            : std::runtime_error("speech recognition failed"), failure_(failure),
              language_(std::move(language))
        {
        }
        Failure failure() const { return failure_; }
        const QString& language() const { return language_; }

    private:
        Failure failure_;
        QString language_;
    };

    // A fraction from 0 to 1.
    using Progress = std::function<void(double)>;

    virtual ~Transcriber() = default;

    // The languages captions can be made in now or after a model download, without duplicates,
    // sorted by name.
    virtual std::vector<Language> languages() = 0;
    // Whether a speech model must be fetched before captions can be made in `id`.
    virtual bool needsDownload(const QString& id) = 0;
    // Fetches and installs the speech model for `id`. Throws the engine's own errors.
    virtual void download(const QString& id, const Progress& progress,
                          const std::atomic<bool>& cancel) = 0;
    // The words spoken in the video at `file`, in order, in seconds of the video. Throws
    // `Error`, `MediaReadError` for a file that cannot be read, or `MediaCancelled`.
    virtual std::vector<CaptionWord> words(const QString& file, const QString& id,
                                           const Progress& progress,
                                           const std::atomic<bool>& cancel) = 0;

    // The candidate that best matches `wanted`: the same identifier, else one of the same
    // language with the same region, else with the language's likely region, else the first of
    // that language in text order. None when no candidate has the language.
    static std::optional<QString> bestMatch(const QString& wanted, const QStringList& among);
    // The language to offer first: the saved choice whether or not it is offered, else the best
    // match of the desktop's locale among `languages`, else that locale itself.
    static QString preferred(const std::vector<Language>& languages,
                             const std::optional<QString>& saved, const QString& system);
    // "English (United States)", or the identifier itself when it names no known language.
    static QString displayName(const QString& id);
    // One language per identifier, duplicates left out, sorted by name.
    static std::vector<Language> named(const QStringList& ids);
};

} // namespace zevrin
