#pragma once
// Recognises the text in a picture of the screen and lays it out again as lines (OcrLayout).
//
// Recognition runs on the queue "net.zevrin.textreader" (`TextReaderQueue`), which owns the one
// recogniser (and through it the engines that read lines side by side). Loading the language
// data costs more than reading a box of text, and the engines hold some hundred megabytes, so
// the recogniser is loaded when a text grab is offered (`warmUp`: the user still has to drag the
// box) or at the first reading, and let go `releaseAfterSeconds` after its last use, on the
// queue's clock; a language change loads the new language at the next reading. It reads the
// user-interface language first and English second (English alone when that is the language),
// since screen text in another language than the desktop's is mostly English.
//
// Nothing recognised is ever logged.

#include "Foundation/Localization/Language.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QObject;

namespace zevrin {

class TextRecognizer;

namespace TextReader {

// The answer of a reading: the laid-out text (empty when none was found), or why it failed.
using Done = std::function<void(QString text, std::optional<QString> error)>;

// Reads `image` off the main thread and calls `done` on the main thread, unless `context` is
// gone by then. Main thread.
void read(const QImage& image, QObject* context, Done done);

// Loads the recogniser for the user-interface language on the reading queue, so that the first
// grab does not wait for it. Main thread; returns at once.
void warmUp();

// Ends the reading queue before the process exits: a load or a reading still running is waited
// for and the engines are let go while the libraries they use still exist (at exit they may
// already be torn down). Later readings fail as unavailable. Main thread.
void shutDown();

// The signature of `read`, for the flows that take it injected.
using Function = std::function<void(const QImage&, QObject*, Done)>;

// Reads synchronously on the calling thread, with an engine of that thread's own that is kept
// for its next call: for benchmarks that measure recognition itself.
QString readNow(const QImage& image, Language language);

// The Tesseract language names for a user-interface language ("deu+eng").
std::string engineLanguages(Language language);

} // namespace TextReader

// The reading queue and the recogniser it loads and lets go. The functions of `TextReader` use
// one for the whole run; tests make their own with a manual clock.
//
// Threads: `warmUp`, `read` and `loaded` may be called from any thread, `read`'s answer comes on
// the main thread. The recogniser, its languages and the use count belong to the queue's
// thread.
class TextReaderQueue
{
public:
    static constexpr double releaseAfterSeconds = 180;
    using Loader = std::function<std::unique_ptr<TextRecognizer>(const std::string& languages)>;

    // `load` makes a recogniser for Tesseract language names; by default one with the default
    // number of engines. `clock` must outlive the queue.
    explicit TextReaderQueue(Clock& clock, Loader load = {});
    // Waits for a load or a reading in progress; the recogniser goes with the queue.
    ~TextReaderQueue();
    TextReaderQueue(const TextReaderQueue&) = delete;
    TextReaderQueue& operator=(const TextReaderQueue&) = delete;

    // Loads the recogniser for `language` unless it is loaded.
    void warmUp(Language language);
    void read(const QImage& image, Language language, QObject* context, TextReader::Done done);
    // Whether a recogniser is loaded once the work queued so far is done.
    bool loaded();

private:
    TextRecognizer* engineFor(Language language);
    // Starts the wait after which an unused recogniser is let go.
    void used();
    void release();

    Clock& clock_;
    Loader load_;
    // Queue thread:
    std::unique_ptr<TextRecognizer> engine_;
    std::string languages_;
    std::uint64_t uses_ = 0;
    // Last: joined before the recogniser goes.
    SerialQueue queue_;
};

} // namespace zevrin
