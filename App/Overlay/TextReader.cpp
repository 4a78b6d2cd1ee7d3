/*
 * Recognises the text in an image away from the main thread and rebuilds its lines. One shared
 * queue, made on first use, owns a single recogniser, and loading, reading and releasing it all
 * run as work on that queue, so the engine needs no lock. Results go back through the main thread.
 * The recogniser is dropped after a spell without use and loaded again on demand; after shutDown()
 * no new queue is made and reads answer with an error. readNow() bypasses the queue and works on
 * the calling thread.
 */
#include "Overlay/TextReader.h"

#include "Core/Text/OcrLayout.h"
#include "Foundation/AppServices.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Ocr/TextRecognizer.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"

#include <QPointer>

#include <malloc.h>

#include <memory>

namespace zevrin {

namespace {

// Logs what could not be loaded; the recogniser when it can read.
TextRecognizer* usable(TextRecognizer* engine, const std::string& wanted)
{
    if (!engine || !engine->ready()) {
        Log::error("text grab: no Tesseract language data could be loaded");
        return nullptr;
    }
    // Missing data for the wanted language is logged but not fatal: the engine still reads with
    // what it has.
    if (engine->languages() != wanted)
        Log::error("text grab: Tesseract data for \"" + wanted +
                   "\" is missing; reading English only");
    return engine;
}

struct ReaderQueue
{
    std::unique_ptr<TextReaderQueue> queue;
    // Keeps a late read or warm-up from bringing the queue back once shutDown() has run.
    bool shutDown = false;
};

ReaderQueue& readerQueue()
{
    static ReaderQueue reader;
    if (!reader.queue && !reader.shutDown)
        reader.queue = std::make_unique<TextReaderQueue>(AppServices::liveClock());
    return reader;
}

QString unavailable()
{
    return L10n::text(QStringLiteral("The text recogniser isn't available."));
}

} // namespace

TextReaderQueue::TextReaderQueue(Clock& clock, Loader load)
    : clock_(clock), load_(std::move(load)), queue_("net.zevrin.textreader", clock)
{
    if (!load_)
        load_ = [](const std::string& languages) {
            return std::make_unique<TextRecognizer>(languages);
        };
}

TextReaderQueue::~TextReaderQueue() = default;

TextRecognizer* TextReaderQueue::engineFor(Language language)
{
    const std::string wanted = TextReader::engineLanguages(language);
    if (!engine_ || languages_ != wanted) {
        // The old engine goes first, so that two sets of language data are never held at once.
        engine_.reset();
        engine_ = load_(wanted);
        // Holds what was asked for, not what was loaded. An engine that fell back to English
        // therefore still matches the next request and isn't loaded again for each read.
        languages_ = wanted;
        // An unusable engine is dropped at once, so the next request tries to load it again.
        if (!usable(engine_.get(), wanted))
            engine_.reset();
    }
    used();
    return engine_.get();
}

void TextReaderQueue::used()
{
    // Each use starts its own timer, and only the latest one may release. If use 5 is followed by
    // use 6, the timer of 5 finds uses_ at 6 and does nothing, while that of 6 releases unless a
    // seventh use came first.
    const std::uint64_t use = ++uses_;
    queue_.after(releaseAfterSeconds, [this, use] {
        if (use == uses_)
            release();
    });
}

void TextReaderQueue::release()
{
    if (!engine_)
        return;
    engine_.reset();
    languages_.clear();
    // The engines' memory lies in many small blocks: hand the freed pages back to the system.
    ::malloc_trim(0);
}

void TextReaderQueue::warmUp(Language language)
{
    queue_.async([this, language] { engineFor(language); });
}

bool TextReaderQueue::loaded()
{
    bool result = false;
    // Waits for its turn on the queue, so it blocks while a load or a read is running.
    queue_.sync([&] { result = engine_ != nullptr; });
    return result;
}

void TextReaderQueue::read(const QImage& image, Language language, QObject* context,
                           TextReader::Done done)
{
    QPointer<QObject> guard(context);
    // A null guard alone can't tell a caller that gave no context from one whose context has died.
    // The first still gets its answer, the second must not be called.
    const bool hadContext = context != nullptr;
    queue_.async([this, image, language, guard, hadContext, done = std::move(done)] {
        std::optional<QString> error;
        QString text;
        if (TextRecognizer* engine = engineFor(language))
            text = QString::fromStdString(OcrLayout::rebuild(engine->recognize(image)));
        else
            error = unavailable();
        Dispatch::main(nullptr, [guard, hadContext, done, text = std::move(text), error] {
            if (hadContext && !guard)
                return;
            done(text, error);
        });
    });
}

namespace TextReader {

// Every language but English is paired with "eng". An engine asked for "deu+eng" that reports
// something else is how usable() notices missing data.
std::string engineLanguages(Language language)
{
    switch (language) {
    case Language::en:
        return "eng";
    case Language::de:
        return "deu+eng";
    case Language::es:
        return "spa+eng";
    case Language::fr:
        return "fra+eng";
    case Language::hi:
        return "hin+eng";
    case Language::it:
        return "ita+eng";
    case Language::pt:
        return "por+eng";
    }
    return "eng";
}

QString readNow(const QImage& image, Language language)
{
    // The calling thread's own recogniser, replaced when the language changes.
    thread_local std::unique_ptr<TextRecognizer> engine;
    thread_local std::string loaded;
    const std::string wanted = engineLanguages(language);
    if (!engine || loaded != wanted) {
        engine.reset();
        engine = std::make_unique<TextRecognizer>(wanted);
        loaded = wanted;
    }
    TextRecognizer* ready = usable(engine.get(), wanted);
    // Empty text also stands for a recogniser that couldn't load, so callers can't tell that from
    // an image without text.
    if (!ready)
        return {};
    return QString::fromStdString(OcrLayout::rebuild(ready->recognize(image)));
}

void warmUp()
{
    if (TextReaderQueue* queue = readerQueue().queue.get())
        queue->warmUp(L10n::resolved());
}

void shutDown()
{
    ReaderQueue& reader = readerQueue();
    reader.shutDown = true;
    // Joins the queue's thread; the engines go with it.
    reader.queue.reset();
}

void read(const QImage& image, QObject* context, Done done)
{
    TextReaderQueue* queue = readerQueue().queue.get();
    if (!queue) {
        QPointer<QObject> guard(context);
        const bool hadContext = context != nullptr;
        // Posted rather than called directly, so that done runs after read() has returned, as it
        // does for a real reading.
        Dispatch::main(nullptr, [guard, hadContext, done = std::move(done)] {
            if (!hadContext || guard)
                done({}, unavailable());
        });
        return;
    }
    queue->read(image, L10n::resolved(), context, std::move(done));
}

} // namespace TextReader

} // namespace zevrin
