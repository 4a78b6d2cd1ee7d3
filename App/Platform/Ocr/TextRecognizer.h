#pragma once
// Reads text in a picture of the screen with Tesseract 5 (LSTM engine).
//
// Tesseract is trained on scanned print: letters some 30 pixels tall, dark on light. Screen
// text is often 10 to 16 pixels tall and may be light on dark, so the picture is prepared
// first: made grey, turned dark-on-light when its background is dark, scaled up until a line
// of text is about `targetLineHeight` pixels tall (the line height is measured from the rows
// that hold ink) and binarised with Otsu's threshold.
//
// What comes back are `OcrLayout::Piece`s in pixels of the picture that was passed in: one per
// run of words of a text line, a line being split where the gap between two words is wider
// than `columnGapHeights` line heights, as a recogniser that reads columns separately would.
//
// Loading the language data takes far longer than reading a small picture, so an object is
// meant to be kept and reused. Not thread-safe: one thread at a time per object.

#include "Core/Text/OcrLayout.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace zevrin {

class TextRecognizer
{
public:
    static constexpr double targetLineHeight = 40;
    static constexpr double maxScale = 4;
    static constexpr double columnGapHeights = 1.5;
    // Words the engine is this unsure of are noise (icons, lines, textures), not text.
    static constexpr float minWordConfidence = 20;

    // `languages` as Tesseract names them, joined by "+", the most likely first ("deu+eng").
    // An empty `dataPath` takes Tesseract's own search path. When the data of one language is
    // missing, English alone is loaded.
    explicit TextRecognizer(const std::string& languages, const std::string& dataPath = {});
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // Whether an engine could be loaded at all.
    bool ready() const { return api_ != nullptr; }
    // The languages actually loaded.
    const std::string& languages() const { return languages_; }

    // The text pieces in `image`; none when nothing was recognised or no engine is loaded.
    std::vector<OcrLayout::Piece> recognize(const QImage& image);

    // The picture as the engine sees it, with the scale that was applied.
    struct Prepared
    {
        QImage image; // Grayscale8, black text on white
        double scale = 1;
    };
    static Prepared prepare(const QImage& image);

private:
    struct ApiDeleter
    {
        void operator()(tesseract::TessBaseAPI* api) const;
    };
    std::unique_ptr<tesseract::TessBaseAPI, ApiDeleter> api_;
    std::string languages_;
};

} // namespace zevrin
