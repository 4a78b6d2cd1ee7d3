#include "Platform/Graphics/LanczosScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zevrin {

namespace {

constexpr int lanczosLobes = 3;
// Weights are fractions of 1 << lanczosWeightBits.
constexpr int lanczosWeightBits = 14;
// The horizontal pass keeps pixel values times 1 << (lanczosWeightBits - lanczosMidShift) = 64.
constexpr int lanczosMidShift = 8;
constexpr int lanczosFinalShift = 2 * lanczosWeightBits - lanczosMidShift;

double lanczosKernel(double x)
{
    x = std::abs(x);
    if (x < 1e-9)
        return 1;
    if (x >= lanczosLobes)
        return 0;
    const double px = std::numbers::pi * x;
    return lanczosLobes * std::sin(px) * std::sin(px / lanczosLobes) / (px * px);
}

// Where each output sample of one axis reads and with which weights: `taps` source samples from
// `first[i]`, weights `weights[i * taps …]` summing to exactly 1 << lanczosWeightBits.
struct LanczosAxis
{
    int from = 0;
    int to = 0;
    double offset = 0;
    double length = 0;
    ResampleKernel kernel = ResampleKernel::lanczos;
    int taps = 0;
    std::vector<int> first;
    std::vector<std::int16_t> weights;
    // The weights again, two taps at a time packed into one 32-bit word and that word four
    // times over, ready for a vector multiply (even tap counts only).
    std::vector<std::int32_t> pairs;
};

std::int32_t lanczosPair(const std::int16_t* w)
{
    return std::int32_t(std::uint16_t(w[0])) |
           std::int32_t(std::uint32_t(std::uint16_t(w[1])) << 16);
}

// Output samples 0 … to-1 read the source span [offset, offset + length) of an axis `from`
// samples long.
void makeLanczosAxis(LanczosAxis& axis, int from, int to, double offset, double length,
                     ResampleKernel kernel)
{
    if (axis.from == from && axis.to == to && axis.offset == offset && axis.length == length &&
        axis.kernel == kernel)
        return;
    // Source samples per output sample; taken as a quotient so that 3:2 and the like stay exact.
    const double step = length / to;
    const bool area = kernel == ResampleKernel::area;
    // The area filter is each output pixel's footprint averaged: a trapezoid flat for
    // (step - 1) / 2 either side of the centre, falling to zero over one more pixel; when
    // enlarging it is the tent of plain linear interpolation.
    const double flat = std::max(0.0, (step - 1) / 2);
    const auto weight = [&](double d) {
        if (area)
            return std::clamp(flat + 1 - std::abs(d), 0.0, 1.0);
        const double stretch = std::min(1 / step, 1.0);
        return lanczosKernel(d * stretch);
    };
    const double reach = area ? flat + 1 : lanczosLobes * std::max(step, 1.0);
    const int span = int(std::ceil(2 * reach)) + 1;
    axis.from = from;
    axis.to = to;
    axis.offset = offset;
    axis.length = length;
    axis.kernel = kernel;
    // Every output's weights per source sample (edges repeating), and the stretch of samples
    // with any weight at all: the taps are as many as the widest stretch needs, so that a 3:2
    // area shrink reads two samples, not four.
    std::vector<double> exact(std::size_t(to) * std::size_t(span), 0.0);
    std::vector<int> low(static_cast<std::size_t>(to));
    int widest = 1;
    for (int i = 0; i < to; ++i) {
        const double centre = offset + (i + 0.5) * step - 0.5;
        const int start = int(std::floor(centre - reach)) + 1;
        const int base = std::clamp(start, 0, from - 1);
        double* row = &exact[std::size_t(i) * std::size_t(span)];
        double sum = 0;
        for (int k = 0; k < span; ++k) {
            const int x = start + k;
            const double w = weight(x - centre);
            row[std::size_t(std::clamp(x, 0, from - 1) - base)] += w;
            sum += w;
        }
        int first = span;
        int last = -1;
        for (int k = 0; k < span; ++k) {
            row[std::size_t(k)] /= sum;
            if (std::abs(row[std::size_t(k)]) > 1e-9) {
                first = std::min(first, k);
                last = k;
            }
        }
        low[std::size_t(i)] = base + (last < 0 ? 0 : first);
        widest = std::max(widest, last - first + 1);
    }
    // An even count lets the vector code take the taps in pairs.
    axis.taps = std::min(from, (widest + 1) & ~1);
    axis.first.assign(std::size_t(to), 0);
    axis.weights.assign(std::size_t(to) * std::size_t(axis.taps), 0);
    for (int i = 0; i < to; ++i) {
        // The taps stay inside the picture; beyond the stretch their weights are zero.
        const int begin = std::clamp(low[std::size_t(i)], 0, from - axis.taps);
        const double centre = offset + (i + 0.5) * step - 0.5;
        const int base = std::clamp(int(std::floor(centre - reach)) + 1, 0, from - 1);
        const double* row = &exact[std::size_t(i) * std::size_t(span)];
        axis.first[std::size_t(i)] = begin;
        std::int16_t* out = &axis.weights[std::size_t(i) * std::size_t(axis.taps)];
        int total = 0;
        int biggest = 0;
        for (int k = 0; k < axis.taps; ++k) {
            const int at = begin + k - base;
            const double w = at >= 0 && at < span ? row[std::size_t(at)] : 0.0;
            out[k] = static_cast<std::int16_t>(std::lround(w * (1 << lanczosWeightBits)));
            total += out[k];
            if (out[k] > out[biggest])
                biggest = k;
        }
        out[biggest] = static_cast<std::int16_t>(out[biggest] + (1 << lanczosWeightBits) - total);
    }
    axis.pairs.clear();
    if (axis.taps % 2 == 0) {
        axis.pairs.reserve(axis.weights.size() * 2);
        for (std::size_t k = 0; k < axis.weights.size(); k += 2)
            axis.pairs.insert(axis.pairs.end(), 4, lanczosPair(&axis.weights[k]));
    }
}

// One source row resampled across into `out` (4 values per pixel, times 64).
void lanczosAcross(const std::uint8_t* row, const LanczosAxis& axis, std::int16_t* out)
{
    const int taps = axis.taps;
#if defined(__SSE2__)
    if (taps % 2 == 0) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i round = _mm_set1_epi32(1 << (lanczosMidShift - 1));
        for (int x = 0; x < axis.to; ++x) {
            const std::uint8_t* p = row + 4 * axis.first[std::size_t(x)];
            const std::int32_t* w = &axis.pairs[std::size_t(x) * std::size_t(taps) * 2];
            __m128i sum = round;
            for (int k = 0; k < taps; k += 2) {
                // Two pixels' channels interleaved (b0 b1 g0 g1 …) against (w0 w1 w0 w1 …).
                __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * k));
                two = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
                const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 2 * k));
                sum = _mm_add_epi32(sum, _mm_madd_epi16(two, pair));
            }
            sum = _mm_srai_epi32(sum, lanczosMidShift);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(sum, sum));
        }
        return;
    }
#endif
    for (int x = 0; x < axis.to; ++x) {
        const std::uint8_t* p = row + 4 * axis.first[std::size_t(x)];
        const std::int16_t* w = &axis.weights[std::size_t(x) * std::size_t(taps)];
        for (int c = 0; c < 4; ++c) {
            int sum = 1 << (lanczosMidShift - 1);
            for (int k = 0; k < taps; ++k)
                sum += w[k] * p[4 * k + c];
            out[4 * x + c] = static_cast<std::int16_t>(sum >> lanczosMidShift);
        }
    }
}

// One output row from `taps` resampled rows: cut to 0 … 255, colour to alpha.
void lanczosDown(const std::int16_t* const* rows, const std::int16_t* w, int taps, int values,
                 std::uint8_t* out)
{
    int i = 0;
#if defined(__SSE2__)
    if (taps % 2 == 0) {
        const __m128i round = _mm_set1_epi32(1 << (lanczosFinalShift - 1));
        for (; i + 8 <= values; i += 8) {
            __m128i low = round;
            __m128i high = round;
            for (int k = 0; k < taps; k += 2) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
                const __m128i b =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
                const __m128i pair = _mm_set1_epi32(lanczosPair(w + k));
                low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pair));
                high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pair));
            }
            __m128i words = _mm_packs_epi32(_mm_srai_epi32(low, lanczosFinalShift),
                                            _mm_srai_epi32(high, lanczosFinalShift));
            // Each pixel's alpha in all four of its lanes; colour above it is cut to it.
            const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xff), 0xff);
            words = _mm_min_epi16(words, alpha);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
        }
    }
#endif
    for (; i < values; i += 4) {
        int channel[4];
        for (int c = 0; c < 4; ++c) {
            int sum = 1 << (lanczosFinalShift - 1);
            for (int k = 0; k < taps; ++k)
                sum += w[k] * rows[k][i + c];
            channel[c] = sum >> lanczosFinalShift;
        }
        const int alpha = std::clamp(channel[3], 0, 255);
        for (int c = 0; c < 3; ++c)
            out[i + c] = static_cast<std::uint8_t>(std::clamp(channel[c], 0, alpha));
        out[i + 3] = static_cast<std::uint8_t>(alpha);
    }
}

} // namespace

QImage lanczosScaled(const QImage& image, QSize size)
{
    return windowScaled(image, QRectF(image.rect()), size, ResampleKernel::lanczos);
}

QImage windowScaled(const QImage& image, const QRectF& window, QSize size, ResampleKernel kernel)
{
    if (image.isNull() || size.isEmpty() || window.isEmpty())
        return QImage();
    // A picture this thread made before and nobody holds any more is written again: fresh
    // memory for every frame would cost a page fault per 4 KiB, more than the filter itself.
    thread_local std::vector<QImage> made;
    QImage* result = nullptr;
    for (QImage& old : made)
        if (old.size() == size && old.isDetached())
            result = &old;
    if (!result) {
        QImage fresh(size, QImage::Format_ARGB32_Premultiplied);
        if (fresh.isNull())
            return fresh;
        if (made.size() >= 2)
            made.erase(made.begin());
        result = &made.emplace_back(std::move(fresh));
    }
    // The weights depend only on the sizes, which stay the same through an export.
    thread_local LanczosAxis across;
    thread_local LanczosAxis down;
    makeLanczosAxis(across, image.width(), size.width(), window.x(), window.width(), kernel);
    makeLanczosAxis(down, image.height(), size.height(), window.y(), window.height(), kernel);

    // The rows resampled across that the current output row reads, kept in a ring: source row
    // r sits in slot r % taps, and the window only moves down.
    const int values = 4 * size.width();
    const int taps = down.taps;
    thread_local std::vector<std::int16_t> ring;
    ring.resize(std::size_t(taps) * std::size_t(values));
    std::vector<const std::int16_t*> rows(static_cast<std::size_t>(taps));
    const auto slot = [&](int r) { return &ring[std::size_t(r % taps) * std::size_t(values)]; };
    int ready = 0;
    for (int y = 0; y < size.height(); ++y) {
        const int first = down.first[std::size_t(y)];
        for (int r = std::max(ready, first); r < first + taps; ++r)
            lanczosAcross(image.constScanLine(r), across, slot(r));
        ready = first + taps;
        for (int k = 0; k < taps; ++k)
            rows[std::size_t(k)] = slot(first + k);
        lanczosDown(rows.data(), &down.weights[std::size_t(y) * std::size_t(taps)], taps, values,
                    result->scanLine(y));
    }
    return *result;
}

} // namespace zevrin
