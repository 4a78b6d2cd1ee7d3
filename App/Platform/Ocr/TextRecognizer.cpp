#include "Platform/Ocr/TextRecognizer.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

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

// The usual height of a line of text: the median height of the runs of rows that hold ink.
double lineHeight(const QImage& grey, int threshold)
{
    std::vector<int> runs;
    int run = 0;
    for (int y = 0; y <= grey.height(); ++y) {
        bool ink = false;
        if (y < grey.height()) {
            const uchar* line = grey.constScanLine(y);
            ink = std::any_of(line, line + grey.width(), [&](uchar v) { return v <= threshold; });
        }
        if (ink) {
            ++run;
        } else {
            if (run >= 3)
                runs.push_back(run);
            run = 0;
        }
    }
    if (runs.empty())
        return 0;
    std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2),
                     runs.end());
    return runs[runs.size() / 2];
}

// Tesseract parallelises with OpenMP, whose idle threads spin: on a busy machine a reading that
// takes a fraction of a second alone takes minutes. With dynamic adjustment on, the runtime
// gives a parallel region only as many threads as there are idle processors (it reads the load
// average), whatever number Tesseract asks for. The setting belongs to the calling thread, so
// it is made on each thread that reads; the function is looked up because libgomp comes only
// through Tesseract's own dependencies.
void adaptOpenMpToLoad()
{
    thread_local bool done = false;
    if (done)
        return;
    done = true;
    using SetDynamic = void (*)(int);
    if (void* symbol = ::dlsym(RTLD_DEFAULT, "omp_set_dynamic"))
        reinterpret_cast<SetDynamic>(symbol)(1);
}

} // namespace

void TextRecognizer::ApiDeleter::operator()(tesseract::TessBaseAPI* api) const
{
    api->End();
    delete api;
}

TextRecognizer::TextRecognizer(const std::string& languages, const std::string& dataPath)
{
    const char* path = dataPath.empty() ? nullptr : dataPath.c_str();
    for (const std::string& attempt : {languages, std::string("eng")}) {
        std::unique_ptr<tesseract::TessBaseAPI, ApiDeleter> api(new tesseract::TessBaseAPI());
        // The engine's progress notes would otherwise go to stderr.
        api->SetVariable("debug_file", "/dev/null");
        if (api->Init(path, attempt.c_str(), tesseract::OEM_LSTM_ONLY) == 0) {
            api->SetVariable("debug_file", "/dev/null");
            api->SetPageSegMode(tesseract::PSM_AUTO);
            api_ = std::move(api);
            languages_ = attempt;
            return;
        }
    }
}

TextRecognizer::~TextRecognizer() = default;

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
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            line[x] = line[x] <= threshold ? 0 : 255;
    }
    out.image = std::move(grey);
    return out;
}

std::vector<OcrLayout::Piece> TextRecognizer::recognize(const QImage& image)
{
    std::vector<OcrLayout::Piece> pieces;
    if (!api_ || image.isNull() || image.width() < 2 || image.height() < 2)
        return pieces;
    adaptOpenMpToLoad();
    const Prepared prepared = prepare(image);
    if (prepared.image.isNull())
        return pieces;

    const int w = prepared.image.width();
    const int h = prepared.image.height();
    PixPtr pix(pixCreate(w, h, 8));
    if (!pix)
        return pieces;
    l_uint32* data = pixGetData(pix.get());
    const auto wpl = static_cast<std::size_t>(pixGetWpl(pix.get()));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(data + static_cast<std::size_t>(y) * wpl);
        const uchar* in = prepared.image.constScanLine(y);
        // Leptonica keeps 8-bit pixels in 32-bit words, most significant byte first.
        for (int x = 0; x < w; ++x)
            row[static_cast<std::size_t>(x) ^ 3u] = in[x];
    }
    api_->SetImage(pix.get());
    api_->SetSourceResolution(static_cast<int>(std::lround(96 * prepared.scale)));
    if (api_->Recognize(nullptr) != 0) {
        api_->Clear();
        return pieces;
    }

    const double scale = prepared.scale;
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
            pieces.push_back({run->text, Rect(run->left / scale, lineTop / scale,
                                              (run->right - run->left) / scale,
                                              (lineBottom - lineTop) / scale)});
        run.reset();
    };
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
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
            if (!text || text[0] == '\0' || it->Confidence(RIL_WORD) < minWordConfidence)
                continue;
            const double gap = left - (run ? run->right : left);
            if (run && gap > columnGapHeights * (lineBottom - lineTop))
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
    api_->Clear();
    return pieces;
}

} // namespace zevrin
