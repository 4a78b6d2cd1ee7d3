#include "Platform/Ocr/TextRecognizer.h"

#include "Platform/Runtime/Log.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <thread>

namespace zevrin {

namespace {

static_assert(std::endian::native == std::endian::little,
              "8-bit Leptonica pixels are addressed for a little-endian machine");

struct PixDeleter
{
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

struct TextDeleter
{
    void operator()(char* text) const { delete[] text; }
};
using TextPtr = std::unique_ptr<char[], TextDeleter>;

struct ApiDeleter
{
    void operator()(tesseract::TessBaseAPI* api) const
    {
        api->End();
        delete api;
    }
};
using ApiPtr = std::unique_ptr<tesseract::TessBaseAPI, ApiDeleter>;

// Deleted through its base, whose destructor is out of line in the library: the iterator's own
// destructor is inline, and a copy of it here would reach for the library's vtable, data that
// the program cannot load late.
struct IteratorDeleter
{
    void operator()(tesseract::ResultIterator* it) const
    {
        delete static_cast<tesseract::LTRResultIterator*>(it);
    }
};

// Loading sets some of Tesseract's process-wide variables (where its notes go, among others):
// engines are loaded one at a time, whichever recogniser loads them.
Mutex& loadMutex()
{
    static Mutex mutex;
    return mutex;
}

// Otsu's threshold of a grey histogram: the level that best splits it into two classes.
int otsuThreshold(const std::array<std::uint64_t, 256>& histogram, std::uint64_t total)
{
    double sumAll = 0;
    for (std::size_t i = 0; i < 256; ++i)
        sumAll += static_cast<double>(i) * static_cast<double>(histogram[i]);
    double sumBelow = 0;
    std::uint64_t below = 0;
    double best = -1;
    int threshold = 128;
    for (std::size_t t = 0; t < 256; ++t) {
        below += histogram[t];
        if (below == 0)
            continue;
        const std::uint64_t above = total - below;
        if (above == 0)
            break;
        sumBelow += static_cast<double>(t) * static_cast<double>(histogram[t]);
        const double meanBelow = sumBelow / static_cast<double>(below);
        const double meanAbove = (sumAll - sumBelow) / static_cast<double>(above);
        const double between = static_cast<double>(below) * static_cast<double>(above) *
                               (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            threshold = static_cast<int>(t);
        }
    }
    return threshold;
}

// The runs of rows [top, bottom) that hold more ink than the emptiest row of the picture.
std::vector<TextRecognizer::Band> inkRuns(const QImage& grey, int threshold)
{
    std::vector<int> ink(static_cast<std::size_t>(grey.height()));
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        ink[static_cast<std::size_t>(y)] = static_cast<int>(
            std::count_if(line, line + grey.width(), [&](uchar v) { return v <= threshold; }));
    }
    std::vector<TextRecognizer::Band> runs;
    if (ink.empty())
        return runs;
    const int floor = *std::min_element(ink.begin(), ink.end());
    int top = -1;
    for (int y = 0; y <= grey.height(); ++y) {
        const bool inked = y < grey.height() && ink[static_cast<std::size_t>(y)] > floor;
        if (inked && top < 0)
            top = y;
        if (!inked && top >= 0) {
            runs.push_back({top, y});
            top = -1;
        }
    }
    return runs;
}

int medianHeight(const std::vector<TextRecognizer::Band>& runs)
{
    std::vector<int> heights;
    heights.reserve(runs.size());
    for (const TextRecognizer::Band& run : runs)
        heights.push_back(run.bottom - run.top);
    std::nth_element(heights.begin(),
                     heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                     heights.end());
    return heights[heights.size() / 2];
}

// The usual height of a line of text: the median height of the runs of ink rows, leaving out
// specks of one or two rows.
double lineHeight(const QImage& grey, int threshold)
{
    std::vector<TextRecognizer::Band> runs = inkRuns(grey, threshold);
    std::erase_if(runs, [](const TextRecognizer::Band& run) { return run.bottom - run.top < 3; });
    return runs.empty() ? 0 : medianHeight(runs);
}

// Tesseract parallelises parts of its network with OpenMP, whose idle threads spin: on a busy
// machine a reading that takes a fraction of a second alone takes minutes. Our workers already
// read bands side by side, so every parallel region of the calling thread gets one thread
// (no level of parallelism is active). The function is looked up because libgomp comes only
// through Tesseract's own dependencies.
void keepOpenMpToOneThread()
{
    using SetLevels = void (*)(int);
    if (void* symbol = ::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"))
        reinterpret_cast<SetLevels>(symbol)(0);
}

ApiPtr loadEngine(const std::string& languages, const std::string& dataPath)
{
    const char* path = dataPath.empty() ? nullptr : dataPath.c_str();
    ApiPtr api(new tesseract::TessBaseAPI());
    // The engine's progress notes would otherwise go to stderr.
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(path, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        return {};
    api->SetVariable("debug_file", "/dev/null");
    // The picture is already dark on light: reading each doubtful word a second time inverted
    // only costs time.
    api->SetVariable("tessedit_do_invert", "0");
    // A band is one block of text lines; the layout across bands is OcrLayout's.
    api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    return api;
}

// The pieces of one band of the prepared picture, in pixels of the original picture.
std::vector<OcrLayout::Piece> readBand(tesseract::TessBaseAPI& api,
                                       const TextRecognizer::Prepared& prepared,
                                       const TextRecognizer::Band& band)
{
    std::vector<OcrLayout::Piece> pieces;
    const int w = prepared.image.width();
    const int h = band.bottom - band.top;
    PixPtr pix(pixCreate(w, h, 8));
    if (!pix)
        return pieces;
    l_uint32* data = pixGetData(pix.get());
    const auto wpl = static_cast<std::size_t>(pixGetWpl(pix.get()));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(data + static_cast<std::size_t>(y) * wpl);
        const uchar* in = prepared.image.constScanLine(band.top + y);
        // Leptonica keeps 8-bit pixels in 32-bit words, most significant byte first.
        for (int x = 0; x < w; ++x)
            row[static_cast<std::size_t>(x) ^ 3u] = in[x];
    }
    api.SetImage(pix.get());
    api.SetSourceResolution(static_cast<int>(std::lround(96 * prepared.scale)));
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return pieces;
    }

    // Boxes come in pixels of the band; the piece is placed in the picture that was passed in.
    const double scale = prepared.scale;
    const int offset = band.top;
    struct Run
    {
        std::string text;
        int left = 0;
        int right = 0;
    };
    std::optional<Run> run;
    int lineTop = 0;
    int lineBottom = 0;
    auto close = [&] {
        if (run && lineBottom > lineTop)
            pieces.push_back({run->text, Rect(run->left / scale, (lineTop + offset) / scale,
                                              (run->right - run->left) / scale,
                                              (lineBottom - lineTop) / scale)});
        run.reset();
    };
    std::unique_ptr<tesseract::ResultIterator, IteratorDeleter> it(api.GetIterator());
    if (it) {
        using tesseract::RIL_TEXTLINE;
        using tesseract::RIL_WORD;
        it->Begin();
        do {
            if (it->Empty(RIL_WORD))
                continue;
            if (it->IsAtBeginningOf(RIL_TEXTLINE)) {
                close();
                int unused = 0;
                if (!it->BoundingBox(RIL_TEXTLINE, &unused, &lineTop, &unused, &lineBottom))
                    lineTop = lineBottom = 0;
                // The box of the ink alone is as tall as the letters that happen to be on the
                // line; the font's own line height keeps gaps between lines comparable.
                float rowHeight = 0;
                float descenders = 0;
                float ascenders = 0;
                it->RowAttributes(&rowHeight, &descenders, &ascenders);
                int x1 = 0;
                int y1 = 0;
                int x2 = 0;
                int y2 = 0;
                if (rowHeight > 0 && it->Baseline(RIL_TEXTLINE, &x1, &y1, &x2, &y2)) {
                    const double bottom = (y1 + y2) / 2.0 - static_cast<double>(descenders);
                    lineBottom = std::max(lineBottom, static_cast<int>(std::lround(bottom)));
                    lineTop = std::min(lineTop, static_cast<int>(std::lround(
                                                    bottom - static_cast<double>(rowHeight))));
                }
            }
            int left = 0;
            int top = 0;
            int right = 0;
            int bottom = 0;
            if (!it->BoundingBox(RIL_WORD, &left, &top, &right, &bottom))
                continue;
            const TextPtr text(it->GetUTF8Text(RIL_WORD));
            if (!text || text[0] == '\0')
                continue;
            const double gap = left - (run ? run->right : left);
            if (run && gap > TextRecognizer::columnGapHeights * (lineBottom - lineTop))
                close();
            if (!run) {
                run = Run{text.get(), left, right};
            } else {
                run->text += ' ';
                run->text += text.get();
                run->right = std::max(run->right, right);
            }
        } while (it->Next(RIL_WORD));
        close();
    }
    api.Clear();
    return pieces;
}

} // namespace

struct TextRecognizer::Engine
{
    ApiPtr api;
};

// One reading handed to the workers. Each takes the next band that nobody has taken yet and
// writes only that band's slot of `results`; `finished` counts the workers that found no band
// left, and the caller reads the results once all have.
struct TextRecognizer::Job
{
    const Prepared& prepared;
    const std::vector<Band>& bands;
    std::atomic<std::size_t> next{0};
    std::vector<std::vector<OcrLayout::Piece>> results;
    int finished = 0; // guarded by mutex_
};

int TextRecognizer::defaultWorkers()
{
    const auto processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors / 2, 1, maxWorkers);
}

TextRecognizer::TextRecognizer(const std::string& languages, const std::string& dataPath,
                               int workers)
{
    if (workers <= 0)
        workers = defaultWorkers();
    std::vector<std::unique_ptr<Engine>> engines;
    {
        MutexLock lock(loadMutex());
        for (const std::string& attempt : {languages, std::string("eng")}) {
            if (ApiPtr api = loadEngine(attempt, dataPath)) {
                engines.push_back(std::make_unique<Engine>(Engine{std::move(api)}));
                languages_ = attempt;
                break;
            }
        }
        while (!engines.empty() && static_cast<int>(engines.size()) < workers) {
            ApiPtr api = loadEngine(languages_, dataPath);
            if (!api)
                break;
            engines.push_back(std::make_unique<Engine>(Engine{std::move(api)}));
        }
    }
    engines_ = static_cast<int>(engines.size());
    engineStore_ = std::move(engines);
    threads_.reserve(engineStore_.size());
    for (std::unique_ptr<Engine>& engine : engineStore_)
        threads_.push_back(std::make_unique<StoppableThread>(
            "textreader", [this, e = engine.get()](StoppableThread::Control&) { work(*e); }));
}

TextRecognizer::~TextRecognizer()
{
    {
        MutexLock lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::unique_ptr<StoppableThread>& thread : threads_)
        thread->join();
    threads_.clear();
}

void TextRecognizer::work(Engine& engine)
{
    keepOpenMpToOneThread();
    std::uint64_t seen = 0;
    for (;;) {
        Job* job = nullptr;
        {
            MutexLock lock(mutex_);
            lock.wait(wake_,
                      [&]() ZEVRIN_REQUIRES(mutex_) { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            seen = generation_;
            job = job_;
        }
        readBands(engine, *job);
        {
            MutexLock lock(mutex_);
            ++job->finished;
        }
        done_.notify_all();
    }
}

void TextRecognizer::readBands(Engine& engine, Job& job)
{
    for (std::size_t i = job.next++; i < job.bands.size(); i = job.next++) {
        try {
            job.results[i] = readBand(*engine.api, job.prepared, job.bands[i]);
        } catch (const std::exception& e) {
            engine.api->Clear();
            Log::error(std::string("text grab: reading a line failed: ") + e.what());
        } catch (...) {
            engine.api->Clear();
            Log::error("text grab: reading a line failed");
        }
    }
}

TextRecognizer::Prepared TextRecognizer::prepare(const QImage& image)
{
    Prepared out;
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return out;
    std::array<std::uint64_t, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[line[x]];
    }
    const auto total =
        static_cast<std::uint64_t>(grey.width()) * static_cast<std::uint64_t>(grey.height());
    int threshold = otsuThreshold(histogram, total);
    std::uint64_t dark = 0;
    for (int i = 0; i <= threshold; ++i)
        dark += histogram[static_cast<std::size_t>(i)];
    // Text covers less of a picture than its background does: a mostly dark picture has light
    // text, which the engine reads far better inverted.
    if (dark * 2 > total) {
        grey.invertPixels();
        threshold = 254 - threshold;
    }
    const double height = lineHeight(grey, threshold);
    out.scale = height > 0 ? std::clamp(targetLineHeight / height, 1.0, maxScale) : 1.0;
    if (out.scale > 1.0) {
        grey = grey.scaled(static_cast<int>(std::lround(grey.width() * out.scale)),
                           static_cast<int>(std::lround(grey.height() * out.scale)),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        out.scale = static_cast<double>(grey.width()) / image.width();
    }
    out.image = std::move(grey);
    out.threshold = threshold;
    return out;
}

std::vector<TextRecognizer::Band> TextRecognizer::textBands(const QImage& grey, int threshold)
{
    std::vector<Band> bands = inkRuns(grey, threshold);
    if (bands.empty())
        return bands;
    // Marks above or below a line, apart from it by a blank row or two, belong to that line.
    const int lineRows = medianHeight(bands);
    const int small = lineRows / 2;
    for (std::size_t i = 0; i < bands.size() && bands.size() > 1;) {
        if (bands[i].bottom - bands[i].top >= small) {
            ++i;
            continue;
        }
        const int above =
            i > 0 ? bands[i].top - bands[i - 1].bottom : std::numeric_limits<int>::max();
        const int below = i + 1 < bands.size() ? bands[i + 1].top - bands[i].bottom
                                               : std::numeric_limits<int>::max();
        if (std::min(above, below) > small) {
            ++i;
            continue;
        }
        const std::size_t into = above <= below ? i - 1 : i + 1;
        bands[into].top = std::min(bands[into].top, bands[i].top);
        bands[into].bottom = std::max(bands[into].bottom, bands[i].bottom);
        bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(i));
        i = into < i ? into : i;
    }
    // The engine finds a line better with some paper around it: share the blank rows between
    // neighbours.
    const int padRows = medianHeight(bands);
    std::vector<Band> padded = bands;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const int top = i > 0 ? (bands[i - 1].bottom + bands[i].top) / 2 : 0;
        const int bottom =
            i + 1 < bands.size() ? (bands[i].bottom + bands[i + 1].top) / 2 : grey.height();
        padded[i].top = std::max(top, bands[i].top - padRows);
        padded[i].bottom = std::min(bottom, bands[i].bottom + padRows);
    }
    return padded;
}

std::vector<OcrLayout::Piece> TextRecognizer::recognize(const QImage& image)
{
    std::vector<OcrLayout::Piece> pieces;
    if (!ready() || image.isNull() || image.width() < 2 || image.height() < 2)
        return pieces;
    const Prepared prepared = prepare(image);
    if (prepared.image.isNull())
        return pieces;
    const std::vector<Band> bands = textBands(prepared.image, prepared.threshold);
    if (bands.empty())
        return pieces;

    Job job{prepared, bands, 0, std::vector<std::vector<OcrLayout::Piece>>(bands.size()), 0};
    {
        MutexLock lock(mutex_);
        job_ = &job;
        ++generation_;
    }
    wake_.notify_all();
    {
        MutexLock lock(mutex_);
        lock.wait(done_, [&]() ZEVRIN_REQUIRES(mutex_) { return job.finished == engines_; });
        job_ = nullptr;
    }
    for (std::vector<OcrLayout::Piece>& band : job.results)
        for (OcrLayout::Piece& piece : band)
            pieces.push_back(std::move(piece));
    return pieces;
}

} // namespace zevrin
