#pragma once
// Reads text in a picture of the screen with Tesseract 5 (LSTM engine).
//
// Tesseract is trained on scanned print: letters some 30 pixels tall, dark on light. Screen
// text is often 10 to 16 pixels tall and may be light on dark, so the picture is prepared
// first: made grey, turned dark-on-light when its background is dark and scaled up until a line
// of text is about `targetLineHeight` pixels tall (the line height is measured from the rows
// that hold ink). The grey levels are kept: the engine scales every line to its own network
// height anyway and reads anti-aliased edges better than our thresholded ones, so a larger
// picture only costs layout time.
//
// Reading is split by lines: the rows without ink cut the picture into horizontal bands of
// text (`textBands`), and several engines read bands side by side, each on its own thread with
// its own engine (an engine is not thread-safe). The engine's own recognition of one band is
// where nearly all the time goes, so the bands are the unit of parallel work; a band may hold
// more than one line when lines touch, which only costs parallelism.
//
// What comes back are `OcrLayout::Piece`s in pixels of the picture that was passed in, top band
// first: one per run of words of a text line, a line being split where the gap between two
// words is wider than `columnGapHeights` line heights, as a recogniser that reads columns
// separately would. Every word the engine reads is kept, however unsure it is: small screen
// text read right often comes with a low confidence, and what is not text (an empty word, a
// line of no height) is left out by the layout's own rules.
//
// Loading the language data takes longer than reading a small picture, so an object is meant
// to be made once (ahead of the first reading) and reused. The constructor loads the engines on
// the calling thread and hands each to its worker thread, which owns it from then on.
// `recognize` is called by one thread at a time; it hands the reading to the workers and waits
// until every worker is done with it, so the workers touch the caller's data only meanwhile. A
// band whose reading fails is logged and given no pieces; no exception leaves a worker, and the
// caller is always told that the worker is done.

#include "Core/Text/OcrLayout.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zevrin {

class TextRecognizer
{
public:
    static constexpr double targetLineHeight = 24;
    static constexpr double maxScale = 4;
    static constexpr double columnGapHeights = 1.5;
    // At most this many engines read side by side (each holds its own language data).
    static constexpr int maxWorkers = 4;

    // `languages` as Tesseract names them, joined by "+", the most likely first ("deu+eng").
    // An empty `dataPath` takes Tesseract's own search path. When the data of one language is
    // missing, English alone is loaded. `workers` engines read side by side; 0 takes
    // `defaultWorkers()`.
    explicit TextRecognizer(const std::string& languages, const std::string& dataPath = {},
                            int workers = 0);
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // Whether an engine could be loaded at all.
    bool ready() const { return engines_ > 0; }
    // The languages actually loaded.
    const std::string& languages() const { return languages_; }
    // The engines that read side by side.
    int workers() const { return engines_; }

    // Half the processors, between 1 and `maxWorkers`.
    static int defaultWorkers();

    // The text pieces in `image`; none when nothing was recognised or no engine is loaded.
    std::vector<OcrLayout::Piece> recognize(const QImage& image);

    // The picture as the engine sees it, with the scale that was applied.
    struct Prepared
    {
        QImage image; // Grayscale8, dark text on a light background
        double scale = 1;
        int threshold = 127; // grey levels at or below it are ink
    };
    static Prepared prepare(const QImage& image);

    // Rows [top, bottom) of a picture that hold whole lines of text.
    struct Band
    {
        int top = 0;
        int bottom = 0;
        friend bool operator==(const Band&, const Band&) = default;
    };
    // The bands of text of a grey picture, top to bottom, without overlap. Rows hold ink when
    // they have more ink pixels (levels at or below `threshold`) than the emptiest row, so
    // that a frame or a rule running down the whole picture does not join every line. A short
    // run of ink rows close to a line (the dots of "i", accents, underscores) joins that line.
    // Each band reaches half way into the blank rows around it, at most a line height.
    static std::vector<Band> textBands(const QImage& grey, int threshold);

private:
    struct Engine;
    struct Job;
    // The loop of one worker thread, which owns `engine` from here on.
    void work(Engine& engine);
    // Reads the bands of `job` that no other worker took; never throws.
    void readBands(Engine& engine, Job& job);

    // Set in the constructor, read-only afterwards.
    std::string languages_;
    int engines_ = 0;

    // Guards everything below; the worker threads wait on `wake_`, the caller on `done_`.
    Mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // The reading in progress, owned by the caller of `recognize`.
    Job* job_ ZEVRIN_GUARDED_BY(mutex_) = nullptr;
    std::uint64_t generation_ ZEVRIN_GUARDED_BY(mutex_) = 0;
    bool stopping_ ZEVRIN_GUARDED_BY(mutex_) = false;
    // The engines outlive their threads: each thread is joined before the engines go.
    std::vector<std::unique_ptr<Engine>> engineStore_;
    std::vector<std::unique_ptr<StoppableThread>> threads_;
};

} // namespace zevrin
