// Speed of the smart highlighter's fitting and of the OCR layout rebuilding.

#include "Core/Ink/SmartHighlight.h"
#include "Core/Text/OcrLayout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>

using namespace zevrin;

namespace {

// A 2000 × 200 capture at scale 2 of a line of text: words 14 pixels apart, 32 pixels high,
// on a light background with a little noise.
PixelImage textPicture()
{
    constexpr int width = 2000;
    constexpr int height = 200;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 0xF8F8F8);
    std::mt19937 random(7);
    for (std::uint32_t& p : pixels)
        p -= static_cast<std::uint32_t>(random() % 3) * 0x010101u;
    for (int word = 0; word < 20; ++word) {
        const int x0 = 100 + word * 90;
        for (int y = 84; y < 116; ++y) {
            for (int x = x0; x < x0 + 76; ++x) {
                if ((x + y) % 5 != 0)
                    pixels[static_cast<std::size_t>(y * width + x)] = 0x202020;
            }
        }
    }
    return PixelImage(width, height, 0, 0, std::move(pixels));
}

void fitOnWidePicture(benchmark::State& state)
{
    const PixelImage image = textPicture();
    SmartHighlight::Band probe{100, 900, 40, 60};
    if (!SmartHighlight::fit(image, 2, probe, 20))
        state.SkipWithError("the picture's text row was not found");
    for (auto _ : state) {
        SmartHighlight::Band band{100, 900, 40, 60};
        const bool fitted = SmartHighlight::fit(image, 2, band, 20);
        benchmark::DoNotOptimize(fitted);
        benchmark::DoNotOptimize(band);
    }
}
BENCHMARK(fitOnWidePicture);

// 2,000 pieces: 200 lines of 10 words, handed over in shuffled order as a recogniser does.
std::vector<OcrLayout::Piece> scatteredPieces()
{
    std::vector<OcrLayout::Piece> pieces;
    for (int line = 0; line < 200; ++line) {
        for (int word = 0; word < 10; ++word) {
            const double x = 20 + word * 110 + (line % 3) * 40;
            const double y = 10 + line * 30 + (line % 7 == 0 ? 20 : 0);
            pieces.push_back({"word" + std::to_string(word) + (word == 9 ? ";" : ""),
                              Rect(x, y + (word % 2), 90, 20)});
        }
    }
    std::shuffle(pieces.begin(), pieces.end(), std::mt19937(11));
    return pieces;
}

void ocrLayoutOfTwoThousandPieces(benchmark::State& state)
{
    const std::vector<OcrLayout::Piece> pieces = scatteredPieces();
    for (auto _ : state)
        benchmark::DoNotOptimize(OcrLayout::rebuild(pieces));
}
BENCHMARK(ocrLayoutOfTwoThousandPieces);

} // namespace
