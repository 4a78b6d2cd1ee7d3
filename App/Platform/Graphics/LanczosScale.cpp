#include "Platform/Graphics/LanczosScale.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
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

// One source row resampled across into `out` (4 values per pixel, times 64), from output pixel
// `start` on.
void lanczosAcross(const std::uint8_t* row, const LanczosAxis& axis, std::int16_t* out,
                   int start = 0)
{
    const int taps = axis.taps;
#if defined(__SSE2__)
    if (taps % 2 == 0) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i round = _mm_set1_epi32(1 << (lanczosMidShift - 1));
        for (int x = start; x < axis.to; ++x) {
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
    for (int x = start; x < axis.to; ++x) {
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

// One output row from `taps` resampled rows: cut to 0 … 255, colour to alpha; from value
// `start` on.
void lanczosDown(const std::int16_t* const* rows, const std::int16_t* w, int taps, int values,
                 std::uint8_t* out, int start = 0)
{
    int i = start;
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

#if defined(__x86_64__) || defined(__i386__)
// The two Lanczos passes again with AVX2, two pixels or sixteen values at a time where the
// baseline takes one or eight: the export resamples every frame this way. The same multiplies,
// sums, shifts and saturating packs in the same order within each 128-bit lane, so every result
// equals the baseline's bit for bit; what is left at a row's end goes to the baseline.
#define ZEVRIN_AVX2 __attribute__((target("avx2")))

ZEVRIN_AVX2 void lanczosAcrossAvx2(const std::uint8_t* row, const LanczosAxis& axis,
                                   std::int16_t* out)
{
    const int taps = axis.taps;
    int x = 0;
    if (taps % 2 == 0) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i round = _mm256_set1_epi32(1 << (lanczosMidShift - 1));
        const auto pairsOf = std::size_t(taps) * 2;
        for (; x + 2 <= axis.to; x += 2) {
            // Pixel x in the low lane, pixel x + 1 in the high one.
            const std::uint8_t* p0 = row + 4 * axis.first[std::size_t(x)];
            const std::uint8_t* p1 = row + 4 * axis.first[std::size_t(x) + 1];
            const std::int32_t* w0 = &axis.pairs[std::size_t(x) * pairsOf];
            const std::int32_t* w1 = w0 + pairsOf;
            __m256i sum = round;
            for (int k = 0; k < taps; k += 2) {
                __m256i two = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + 4 * k))),
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + 4 * k)), 1);
                two = _mm256_unpacklo_epi8(_mm256_unpacklo_epi8(two, _mm256_srli_si256(two, 4)),
                                           zero);
                const __m256i pair = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(w0 + 2 * k))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(w1 + 2 * k)), 1);
                sum = _mm256_add_epi32(sum, _mm256_madd_epi16(two, pair));
            }
            sum = _mm256_srai_epi32(sum, lanczosMidShift);
            const __m256i words = _mm256_packs_epi32(sum, sum);
            // Each lane's low 64 bits, one after the other.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                             _mm256_castsi256_si128(_mm256_permute4x64_epi64(words, 0x08)));
        }
    }
    lanczosAcross(row, axis, out, x);
}

ZEVRIN_AVX2 void lanczosDownAvx2(const std::int16_t* const* rows, const std::int16_t* w, int taps,
                                 int values, std::uint8_t* out)
{
    int i = 0;
    if (taps % 2 == 0) {
        const __m256i round = _mm256_set1_epi32(1 << (lanczosFinalShift - 1));
        for (; i + 16 <= values; i += 16) {
            __m256i low = round;
            __m256i high = round;
            for (int k = 0; k < taps; k += 2) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
                const __m256i b =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + i));
                const __m256i pair = _mm256_set1_epi32(lanczosPair(w + k));
                low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), pair));
                high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), pair));
            }
            // Values 0 … 7 in the low lane and 8 … 15 in the high one, in order.
            __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(low, lanczosFinalShift),
                                               _mm256_srai_epi32(high, lanczosFinalShift));
            const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(words, 0xff), 0xff);
            words = _mm256_min_epi16(words, alpha);
            const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
        }
    }
    lanczosDown(rows, w, taps, values, out, i);
}
#undef ZEVRIN_AVX2
#define ZEVRIN_AVX2_RESAMPLE 1
#endif

using AcrossPass = void (*)(const std::uint8_t*, const LanczosAxis&, std::int16_t*);
using DownPass = void (*)(const std::int16_t* const*, const std::int16_t*, int, int, std::uint8_t*);

struct LanczosPasses
{
    AcrossPass across;
    DownPass down;
};

std::atomic<bool> baselineOnly{false};

// Whether the AVX2 passes run: the processor has them and no test asked for the baseline.
bool wideVectors()
{
#if defined(ZEVRIN_AVX2_RESAMPLE)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !baselineOnly.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

LanczosPasses lanczosPasses()
{
#if defined(ZEVRIN_AVX2_RESAMPLE)
    if (wideVectors())
        return {lanczosAcrossAvx2, lanczosDownAvx2};
#endif
    return {[](const std::uint8_t* row, const LanczosAxis& axis, std::int16_t* out) {
                lanczosAcross(row, axis, out);
            },
            [](const std::int16_t* const* rows, const std::int16_t* w, int taps, int values,
               std::uint8_t* out) { lanczosDown(rows, w, taps, values, out); }};
}

// The area filter's vertical pass, taken first: `taps` source rows mixed into one row of
// values times 64, only over the values [begin, end) the horizontal pass reads.
void areaDown(const std::uint8_t* const* rows, const std::int16_t* w, int taps, int begin, int end,
              std::int16_t* out)
{
    int i = begin;
#if defined(__SSE2__)
    if (taps % 2 == 0) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i round = _mm_set1_epi32(1 << (lanczosMidShift - 1));
        for (; i + 8 <= end; i += 8) {
            __m128i low = round;
            __m128i high = round;
            for (int k = 0; k < taps; k += 2) {
                const __m128i a = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[k] + i)), zero);
                const __m128i b = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[k + 1] + i)), zero);
                const __m128i pair = _mm_set1_epi32(lanczosPair(w + k));
                low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pair));
                high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pair));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_packs_epi32(_mm_srai_epi32(low, lanczosMidShift),
                                             _mm_srai_epi32(high, lanczosMidShift)));
        }
    }
#endif
    for (; i < end; ++i) {
        int sum = 1 << (lanczosMidShift - 1);
        for (int k = 0; k < taps; ++k)
            sum += w[k] * rows[k][i];
        out[i] = static_cast<std::int16_t>(sum >> lanczosMidShift);
    }
}

// The horizontal pass on such a row: one output row of pixels, colour cut to alpha.
void areaAcross(const std::int16_t* row, const LanczosAxis& axis, std::uint8_t* out)
{
    const int taps = axis.taps;
#if defined(__SSE2__)
    if (taps % 2 == 0) {
        const __m128i round = _mm_set1_epi32(1 << (lanczosFinalShift - 1));
        for (int x = 0; x < axis.to; ++x) {
            const std::int16_t* p = row + 4 * axis.first[std::size_t(x)];
            const std::int32_t* w = &axis.pairs[std::size_t(x) * std::size_t(taps) * 2];
            __m128i sum = round;
            for (int k = 0; k < taps; k += 2) {
                // Two pixels' channels interleaved (b0 b1 g0 g1 …) against (w0 w1 w0 w1 …).
                const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
                const __m128i mixed = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
                const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 2 * k));
                sum = _mm_add_epi32(sum, _mm_madd_epi16(mixed, pair));
            }
            __m128i words = _mm_srai_epi32(sum, lanczosFinalShift);
            words = _mm_packs_epi32(words, words);
            const __m128i alpha = _mm_shufflelo_epi16(words, 0xff);
            words = _mm_min_epi16(words, alpha);
            const int pixel = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            std::memcpy(out + 4 * x, &pixel, 4);
        }
        return;
    }
#endif
    for (int x = 0; x < axis.to; ++x) {
        const std::int16_t* p = row + 4 * axis.first[std::size_t(x)];
        const std::int16_t* w = &axis.weights[std::size_t(x) * std::size_t(taps)];
        int channel[4];
        for (int c = 0; c < 4; ++c) {
            int sum = 1 << (lanczosFinalShift - 1);
            for (int k = 0; k < taps; ++k)
                sum += w[k] * p[4 * k + c];
            channel[c] = sum >> lanczosFinalShift;
        }
        const int alpha = std::clamp(channel[3], 0, 255);
        for (int c = 0; c < 3; ++c)
            out[4 * x + c] = static_cast<std::uint8_t>(std::clamp(channel[c], 0, alpha));
        out[4 * x + 3] = static_cast<std::uint8_t>(alpha);
    }
}

// The area filter's shrink by exactly 3:2 on both axes (1080p to 720p), the preview's most
// common: every output pixel is (4a + 2b + 2c + d) / 9 of the 2×2 source pixels it covers, so
// sums and one division replace the weights. Rows go in threes: two mixed rows (2a + b and
// b + 2c, at most 765) and then groups of three pixels across into two.
void thirdsAcross(const std::uint16_t* row, int groups, std::uint8_t* out, int g = 0)
{
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi16(4);
    // (x + 4) × 7282 / 65536 is x / 9 rounded for every x up to 9 × 255.
    const __m128i ninth = _mm_set1_epi16(7282);
    for (; g < groups; ++g) {
        const std::uint16_t* p = row + 12 * std::size_t(g);
        const __m128i ab = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8));
        const __m128i ends = _mm_unpacklo_epi64(ab, c);
        const __m128i middle = _mm_unpackhi_epi64(ab, ab);
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(ends, ends), middle);
        const __m128i q = _mm_mulhi_epu16(_mm_add_epi16(sum, four), ninth);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * std::size_t(g)),
                         _mm_packus_epi16(q, q));
    }
#endif
    for (; g < groups; ++g) {
        const std::uint16_t* p = row + 12 * std::size_t(g);
        for (int c = 0; c < 4; ++c) {
            out[8 * g + c] = static_cast<std::uint8_t>((2 * p[c] + p[4 + c] + 4) * 7282 >> 16);
            out[8 * g + 4 + c] =
                static_cast<std::uint8_t>((p[4 + c] + 2 * p[8 + c] + 4) * 7282 >> 16);
        }
    }
}

#if defined(ZEVRIN_AVX2_RESAMPLE)
// The 3:2 shrink's two steps with AVX2: the preview fits every frame this way. The same sums
// and the same division by nine as the baseline, so the same bits.
__attribute__((target("avx2"))) void thirdsAcrossAvx2(const std::uint16_t* row, int groups,
                                                      std::uint8_t* out)
{
    const __m256i four = _mm256_set1_epi16(4);
    const __m256i ninth = _mm256_set1_epi16(7282);
    int g = 0;
    for (; g + 2 <= groups; g += 2) {
        // Group g in the low lane, g + 1 in the high one.
        const std::uint16_t* p = row + 12 * std::size_t(g);
        const __m256i ab = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 12),
                                               reinterpret_cast<const __m128i*>(p));
        const __m256i c = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 20)), 1);
        const __m256i ends = _mm256_unpacklo_epi64(ab, c);
        const __m256i middle = _mm256_unpackhi_epi64(ab, ab);
        const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(ends, ends), middle);
        const __m256i q = _mm256_mulhi_epu16(_mm256_add_epi16(sum, four), ninth);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(q, q), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * std::size_t(g)),
                         _mm256_castsi256_si128(bytes));
    }
    thirdsAcross(row, groups, out, g);
}

__attribute__((target("avx2"))) int thirdsMixAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                  const std::uint8_t* c, int values,
                                                  std::uint16_t* upper, std::uint16_t* lower)
{
    int i = 0;
    for (; i + 16 <= values; i += 16) {
        const __m256i va =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
        const __m256i vb =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m256i vc =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(upper + i),
                            _mm256_add_epi16(_mm256_add_epi16(va, va), vb));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lower + i),
                            _mm256_add_epi16(_mm256_add_epi16(vc, vc), vb));
    }
    return i;
}
#endif

// Output row pairs [begin, end) of such a shrink.
void thirdsScaled(const QImage& image, std::uint8_t* outBits, std::size_t outStride, int begin,
                  int end)
{
    const bool wide = wideVectors();
    const auto across = [&](const std::uint16_t* row, int groups, std::uint8_t* out) {
#if defined(ZEVRIN_AVX2_RESAMPLE)
        if (wide)
            return thirdsAcrossAvx2(row, groups, out);
#endif
        thirdsAcross(row, groups, out);
    };

    const int values = 4 * image.width();
    thread_local std::vector<std::uint16_t> upper;
    thread_local std::vector<std::uint16_t> lower;
    upper.resize(std::size_t(values));
    lower.resize(std::size_t(values));
    for (int j = begin; j < end; ++j) {
        const std::uint8_t* a = image.constScanLine(3 * j);
        const std::uint8_t* b = image.constScanLine(3 * j + 1);
        const std::uint8_t* c = image.constScanLine(3 * j + 2);
        int i = 0;
#if defined(ZEVRIN_AVX2_RESAMPLE)
        if (wide)
            i = thirdsMixAvx2(a, b, c, values, upper.data(), lower.data());
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= values; i += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            const __m128i vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
            const __m128i aLow = _mm_unpacklo_epi8(va, zero);
            const __m128i bLow = _mm_unpacklo_epi8(vb, zero);
            const __m128i cLow = _mm_unpacklo_epi8(vc, zero);
            const __m128i aHigh = _mm_unpackhi_epi8(va, zero);
            const __m128i bHigh = _mm_unpackhi_epi8(vb, zero);
            const __m128i cHigh = _mm_unpackhi_epi8(vc, zero);
            auto* up = reinterpret_cast<__m128i*>(upper.data() + i);
            auto* down = reinterpret_cast<__m128i*>(lower.data() + i);
            _mm_storeu_si128(up, _mm_add_epi16(_mm_add_epi16(aLow, aLow), bLow));
            _mm_storeu_si128(up + 1, _mm_add_epi16(_mm_add_epi16(aHigh, aHigh), bHigh));
            _mm_storeu_si128(down, _mm_add_epi16(_mm_add_epi16(cLow, cLow), bLow));
            _mm_storeu_si128(down + 1, _mm_add_epi16(_mm_add_epi16(cHigh, cHigh), bHigh));
        }
#endif
        for (; i < values; ++i) {
            upper[std::size_t(i)] = static_cast<std::uint16_t>(2 * a[i] + b[i]);
            lower[std::size_t(i)] = static_cast<std::uint16_t>(b[i] + 2 * c[i]);
        }
        across(upper.data(), image.width() / 3, outBits + std::size_t(2 * j) * outStride);
        across(lower.data(), image.width() / 3, outBits + std::size_t(2 * j + 1) * outStride);
    }
}

// The last few axes this thread resampled with, across (0) or down (1): a preview frame is
// fitted and then zoomed, two resamples of different sizes, and rebuilding the weights for each
// would cost more than the fit itself.
LanczosAxis& cachedAxis(int direction, int from, int to, double offset, double length,
                        ResampleKernel kernel)
{
    thread_local std::vector<LanczosAxis> cache[2] = {std::vector<LanczosAxis>(3),
                                                      std::vector<LanczosAxis>(3)};
    thread_local std::size_t evict[2] = {0, 0};
    std::vector<LanczosAxis>& axes = cache[direction];
    std::size_t& oldest = evict[direction];
    for (LanczosAxis& axis : axes)
        if (axis.from == from && axis.to == to && axis.offset == offset && axis.length == length &&
            axis.kernel == kernel)
            return axis;
    LanczosAxis& axis = axes[oldest];
    oldest = (oldest + 1) % axes.size();
    makeLanczosAxis(axis, from, to, offset, length, kernel);
    return axis;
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
    windowScaledInto(image, window, *result, kernel);
    return *result;
}

void windowScaledInto(const QImage& image, const QRectF& window, QImage& out, ResampleKernel kernel,
                      const RowSplit& split)
{
    const QSize size = out.size();
    if (image.isNull() || size.isEmpty() || window.isEmpty())
        return;
    // Written row by row through the bits: a shared picture is copied here once, not per row.
    std::uint8_t* const outBits = out.bits();
    const auto outStride = static_cast<std::size_t>(out.bytesPerLine());
    const auto outRow = [&](int y) { return outBits + std::size_t(y) * outStride; };
    // Every output row depends only on the source, so the rows may be made in any slices.
    const auto inSlices = [&](int count, const std::function<void(int, int)>& rows) {
        if (split)
            split(count, rows);
        else
            rows(0, count);
    };
    if (kernel == ResampleKernel::area && window == QRectF(image.rect()) &&
        2 * image.width() == 3 * size.width() && 2 * image.height() == 3 * size.height()) {
        inSlices(image.height() / 3,
                 [&](int begin, int end) { thirdsScaled(image, outBits, outStride, begin, end); });
        return;
    }
    // The weights depend only on the sizes, which stay the same through an export. They are
    // this thread's, made before any slice starts and only read by the slices.
    const LanczosAxis& across =
        cachedAxis(0, image.width(), size.width(), window.x(), window.width(), kernel);
    const LanczosAxis& down =
        cachedAxis(1, image.height(), size.height(), window.y(), window.height(), kernel);

    if (kernel == ResampleKernel::area && window.height() > size.height()) {
        // Down first when shrinking: the rows are mixed while still bytes, and the horizontal pass,
        // which costs more per value, then runs once per output row rather than once per source row
        // (two thirds of them for 1080p to 720p). Only the columns the window reads are mixed.
        // Enlarging, as a zoom does, the other order does fewer rows across.
        const int begin = 4 * across.first.front();
        const int end = 4 * (across.first.back() + across.taps);
        inSlices(size.height(), [&](int y0, int y1) {
            thread_local std::vector<std::int16_t> mixed;
            mixed.resize(std::size_t(4) * std::size_t(image.width()) + 8);
            std::vector<const std::uint8_t*> sources(static_cast<std::size_t>(down.taps));
            for (int y = y0; y < y1; ++y) {
                const int first = down.first[std::size_t(y)];
                for (int k = 0; k < down.taps; ++k)
                    sources[std::size_t(k)] = image.constScanLine(first + k);
                areaDown(sources.data(), &down.weights[std::size_t(y) * std::size_t(down.taps)],
                         down.taps, begin, end, mixed.data());
                areaAcross(mixed.data(), across, outRow(y));
            }
        });
        return;
    }

    // The rows resampled across that the current output row reads, kept in a ring: source row
    // r sits in slot r % taps, and the window only moves down. A slice starts its own ring, so
    // the few rows two slices share are resampled by both.
    const int values = 4 * size.width();
    const int taps = down.taps;
    const LanczosPasses passes = lanczosPasses();
    inSlices(size.height(), [&](int y0, int y1) {
        thread_local std::vector<std::int16_t> ring;
        ring.resize(std::size_t(taps) * std::size_t(values));
        std::vector<const std::int16_t*> rows(static_cast<std::size_t>(taps));
        const auto slot = [&](int r) { return &ring[std::size_t(r % taps) * std::size_t(values)]; };
        int ready = 0;
        for (int y = y0; y < y1; ++y) {
            const int first = down.first[std::size_t(y)];
            for (int r = std::max(ready, first); r < first + taps; ++r)
                passes.across(image.constScanLine(r), across, slot(r));
            ready = first + taps;
            for (int k = 0; k < taps; ++k)
                rows[std::size_t(k)] = slot(first + k);
            passes.down(rows.data(), &down.weights[std::size_t(y) * std::size_t(taps)], taps,
                        values, outRow(y));
        }
    });
}

void useBaselineResample(bool baseline)
{
    baselineOnly = baseline;
}

} // namespace zevrin
