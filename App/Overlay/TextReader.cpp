#include "Overlay/TextReader.h"

#include "Core/Text/OcrLayout.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Ocr/TextRecognizer.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QPointer>

#include <memory>

namespace zevrin::TextReader {

namespace {

struct ReaderQueue
{
    std::unique_ptr<SerialQueue> queue;
    bool shutDown = false;
};

ReaderQueue& readerQueue()
{
    static ReaderQueue reader;
    if (!reader.queue && !reader.shutDown)
        reader.queue = std::make_unique<SerialQueue>("net.zevrin.textreader");
    return reader;
}

// The engine of the calling thread for `language`, loaded on first use and replaced when the
// language changes.
TextRecognizer* engineFor(Language language)
{
    thread_local std::unique_ptr<TextRecognizer> engine;
    thread_local std::string loaded;
    const std::string wanted = engineLanguages(language);
    if (!engine || loaded != wanted) {
        engine.reset();
        engine = std::make_unique<TextRecognizer>(wanted);
        loaded = wanted;
        if (!engine->ready())
            Log::error("text grab: no Tesseract language data could be loaded");
        else if (engine->languages() != wanted)
            Log::error("text grab: Tesseract data for \"" + wanted +
                       "\" is missing; reading English only");
    }
    return engine->ready() ? engine.get() : nullptr;
}

} // namespace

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
    TextRecognizer* engine = engineFor(language);
    if (!engine)
        return {};
    return QString::fromStdString(OcrLayout::rebuild(engine->recognize(image)));
}

void warmUp()
{
    const Language language = L10n::resolved();
    if (SerialQueue* queue = readerQueue().queue.get())
        queue->async([language] { engineFor(language); });
}

void shutDown()
{
    ReaderQueue& reader = readerQueue();
    reader.shutDown = true;
    // Joins the queue's thread, whose engines go with it.
    reader.queue.reset();
}

void read(const QImage& image, QObject* context, Done done)
{
    const Language language = L10n::resolved();
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    SerialQueue* queue = readerQueue().queue.get();
    if (!queue) {
        Dispatch::main(nullptr, [guard, hadContext, done = std::move(done)] {
            if (!hadContext || guard)
                done({}, L10n::text(QStringLiteral("The text recogniser isn't available.")));
        });
        return;
    }
    queue->async([image, language, guard, hadContext, done = std::move(done)] {
        std::optional<QString> error;
        QString text;
        if (TextRecognizer* engine = engineFor(language))
            text = QString::fromStdString(OcrLayout::rebuild(engine->recognize(image)));
        else
            error = L10n::text(QStringLiteral("The text recogniser isn't available."));
        Dispatch::main(nullptr, [guard, hadContext, done, text = std::move(text), error] {
            if (hadContext && !guard)
                return;
            done(text, error);
        });
    });
}

} // namespace zevrin::TextReader
