#include "Platform/Media/VideoFrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEVRIN_AVX2_ROWS 1
#endif

namespace zevrin {

int YuvPicture::width() const
{
    return frame_->width;
}

int YuvPicture::height() const
{
    return frame_->height;
}

namespace {

FrameHandle newPicture(int width, int height)
{
    FrameHandle frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    return frame;
}

bool convertible(const QImage& image)
{
    const auto format = image.format();
    return !image.isNull() && image.width() % 2 == 0 && image.height() % 2 == 0 &&
           (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
            format == QImage::Format_ARGB32_Premultiplied);
}

// BT.709 in limited range, as the encoder's own conversion, in 15-bit fixed point: luma
// 16 + 219/255 (Kr R + Kg G + Kb B); each chroma row sums to zero, so grey stays at 128.
constexpr int bt709LumaR = 5983, bt709LumaG = 20127, bt709LumaB = 2032;
constexpr int bt709BlueR = -3298, bt709BlueG = -11094, bt709BlueB = 14392;
constexpr int bt709RedR = 14392, bt709RedG = -13073, bt709RedB = -1319;

// Two rows of BGRA words into two luma rows and one row of each chroma plane, whose samples are
// the means of their 2 x 2 pixels. Plain loops the compiler turns into vector code; GCC asks
// for its fuller cost model to do so at -O2.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("vect-cost-model=dynamic")))
#endif
void convertBgraRowPair(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                    int width, std::uint8_t* __restrict lumaTop,
                    std::uint8_t* __restrict lumaBottom, std::uint8_t* __restrict blue,
                    std::uint8_t* __restrict red)
{
    constexpr int lumaBias = (16 << 15) + (1 << 14);
    for (int x = 0; x < width; ++x)
        lumaTop[x] = std::uint8_t((bt709LumaR * top[4 * x + 2] + bt709LumaG * top[4 * x + 1] +
                                   bt709LumaB * top[4 * x] + lumaBias) >>
                                  15);
    for (int x = 0; x < width; ++x)
        lumaBottom[x] =
            std::uint8_t((bt709LumaR * bottom[4 * x + 2] + bt709LumaG * bottom[4 * x + 1] +
                          bt709LumaB * bottom[4 * x] + lumaBias) >>
                         15);
    // Sums of four pixels: two more bits, taken off with the rounding.
    constexpr int chromaBias = (128 << 17) + (1 << 16);
    for (int x = 0; x < width / 2; ++x) {
        const int b = top[8 * x] + top[8 * x + 4] + bottom[8 * x] + bottom[8 * x + 4];
        const int g = top[8 * x + 1] + top[8 * x + 5] + bottom[8 * x + 1] + bottom[8 * x + 5];
        const int r = top[8 * x + 2] + top[8 * x + 6] + bottom[8 * x + 2] + bottom[8 * x + 6];
        blue[x] =
            std::uint8_t((bt709BlueR * r + bt709BlueG * g + bt709BlueB * b + chromaBias) >> 17);
        red[x] = std::uint8_t((bt709RedR * r + bt709RedG * g + bt709RedB * b + chromaBias) >> 17);
    }
}

#if defined(ZEVRIN_AVX2_ROWS)
// The same sums as the loops above, 32 pixels at a time with AVX2, for a live 1080p capture
// whose every frame is converted: the loops come out about five times slower on the baseline
// instruction set the build targets. Pixels widened to 16 bits are multiplied by the 15-bit
// coefficients and added pairwise (madd), so every result equals the plain loops' exactly.
// The pack instructions work within 128-bit lanes; the permutes put the samples back in order.
#define ZEVRIN_AVX2 __attribute__((target("avx2"), always_inline)) inline

ZEVRIN_AVX2 __m256i weights(int b, int g, int r)
{
    return _mm256_setr_epi16(short(b), short(g), short(r), 0, short(b), short(g), short(r), 0,
                             short(b), short(g), short(r), 0, short(b), short(g), short(r), 0);
}

ZEVRIN_AVX2 __m256i load(const std::uint8_t* from)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// Eight pixels' weighted sums from their words (`low` and `high` unpacked halves): lane 0
// holds pixels 0 to 3, lane 1 pixels 4 to 7.
ZEVRIN_AVX2 __m256i weightedSums(__m256i low, __m256i high, __m256i w)
{
    return _mm256_hadd_epi32(_mm256_madd_epi16(low, w), _mm256_madd_epi16(high, w));
}

// The luma of 32 pixels, in order.
ZEVRIN_AVX2 __m256i lumaOf(const std::uint8_t* pixels)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i w = weights(bt709LumaB, bt709LumaG, bt709LumaR);
    const __m256i bias = _mm256_set1_epi32((16 << 15) + (1 << 14));
    __m256i y[4];
    for (int i = 0; i < 4; ++i) {
        const __m256i p = load(pixels + 32 * i);
        y[i] = _mm256_srai_epi32(_mm256_add_epi32(weightedSums(_mm256_unpacklo_epi8(p, zero),
                                                               _mm256_unpackhi_epi8(p, zero), w),
                                                  bias),
                                 15);
    }
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packs_epi32(y[0], y[1]), _mm256_packs_epi32(y[2], y[3]));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

__attribute__((target("avx2"))) void
convertBgraRowPairAvx2(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                       int width, std::uint8_t* __restrict lumaTop,
                       std::uint8_t* __restrict lumaBottom, std::uint8_t* __restrict blue,
                       std::uint8_t* __restrict red)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i blueWeights = weights(bt709BlueB, bt709BlueG, bt709BlueR);
    const __m256i redWeights = weights(bt709RedB, bt709RedG, bt709RedR);
    const __m256i chromaBias = _mm256_set1_epi32((128 << 17) + (1 << 16));
    // Within each lane, 16-bit words 0, 4, 1, 5, 2, 6, 3, 7.
    const __m256i chromaOrder =
        _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10,
                         11, 4, 5, 12, 13, 6, 7, 14, 15);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const std::uint8_t* t = top + 4 * x;
        const std::uint8_t* b = bottom + 4 * x;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lumaTop + x), lumaOf(t));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lumaBottom + x), lumaOf(b));
        // Sixteen 2 x 2 blocks, in two halves of eight; the columns of a block are summed by
        // the second hadd, its rows before the weights.
        __m256i u[2], v[2];
        for (int half = 0; half < 2; ++half) {
            __m256i partU[2], partV[2];
            for (int group = 0; group < 2; ++group) {
                const int at = 64 * half + 32 * group;
                const __m256i pt = load(t + at);
                const __m256i pb = load(b + at);
                const __m256i low = _mm256_add_epi16(_mm256_unpacklo_epi8(pt, zero),
                                                     _mm256_unpacklo_epi8(pb, zero));
                const __m256i high = _mm256_add_epi16(_mm256_unpackhi_epi8(pt, zero),
                                                      _mm256_unpackhi_epi8(pb, zero));
                partU[group] = weightedSums(low, high, blueWeights);
                partV[group] = weightedSums(low, high, redWeights);
            }
            // Blocks 0, 1, 4, 5 in lane 0 and 2, 3, 6, 7 in lane 1.
            u[half] = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_hadd_epi32(partU[0], partU[1]), chromaBias), 17);
            v[half] = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_hadd_epi32(partV[0], partV[1]), chromaBias), 17);
        }
        // Lane 0: blue then red of blocks 0, 1, 4, 5, 8, 9, 12, 13 as byte pairs; lane 1: the
        // other pairs. The 64-bit permute gathers blue in lane 0 and red in lane 1, the byte
        // shuffle orders the pairs.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packs_epi32(u[0], u[1]), _mm256_packs_epi32(v[0], v[1]));
        const __m256i split = _mm256_shuffle_epi8(
            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)), chromaOrder);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + x / 2), _mm256_castsi256_si128(split));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(red + x / 2),
                         _mm256_extracti128_si256(split, 1));
    }
    if (x < width)
        convertBgraRowPair(top + 4 * x, bottom + 4 * x, width - x, lumaTop + x, lumaBottom + x,
                           blue + x / 2, red + x / 2);
}
#undef ZEVRIN_AVX2
#endif

using RowPairConversion = void (*)(const std::uint8_t*, const std::uint8_t*, int, std::uint8_t*,
                                   std::uint8_t*, std::uint8_t*, std::uint8_t*);

RowPairConversion rowPairConversion()
{
#if defined(ZEVRIN_AVX2_ROWS)
    if (__builtin_cpu_supports("avx2"))
        return convertBgraRowPairAvx2;
#endif
    return convertBgraRowPair;
}

} // namespace

void VideoFrameConverter::convertDirect(const QImage& image, QPoint at, AVFrame* out)
{
    const auto x = std::size_t(at.x());
    const auto y = std::size_t(at.y());
    const auto stride = [&](int plane) { return std::size_t(out->linesize[plane]); };
    static const RowPairConversion convertRowPair = rowPairConversion();
    for (int row = 0; row < image.height(); row += 2) {
        const auto luma = y + std::size_t(row);
        const auto chroma = luma / 2;
        convertRowPair(
            image.constScanLine(row), image.constScanLine(row + 1), image.width(),
            out->data[0] + luma * stride(0) + x, out->data[0] + (luma + 1) * stride(0) + x,
            out->data[1] + chroma * stride(1) + x / 2, out->data[2] + chroma * stride(2) + x / 2);
    }
}

bool VideoFrameConverter::convertRows(const QImage& image, QPoint at, AVFrame* out)
{
    if (method_ == Method::directRows) {
        convertDirect(image, at, out);
        return true;
    }
    const QSize size = image.size();
    if (!sws_ || swsSize_ != size) {
        // Little-endian 0xAARRGGBB words are B, G, R, A bytes: FFmpeg's BGRA. The same
        // coefficients as the encoder's own conversion.
        sws_.reset(sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGRA, size.width(),
                                  size.height(), AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr,
                                  nullptr));
        if (!sws_)
            return false;
        sws_setColorspaceDetails(sws_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        swsSize_ = size;
    }
    const std::uint8_t* source[1] = {image.constBits()};
    const int sourceStride[1] = {int(image.bytesPerLine())};
    if (at.isNull() && size == QSize(out->width, out->height)) {
        sws_scale(sws_.get(), source, sourceStride, 0, size.height(), out->data, out->linesize);
        return true;
    }
    // The scaler writes whole vectors past a row's end, so a part is converted on its own and
    // then copied in row by row.
    if (!part_ || part_->width != size.width() || part_->height != size.height()) {
        part_ = newPicture(size.width(), size.height());
        if (!part_)
            return false;
    }
    sws_scale(sws_.get(), source, sourceStride, 0, size.height(), part_->data, part_->linesize);
    const auto x = std::size_t(at.x());
    const auto y = std::size_t(at.y());
    for (int plane = 0; plane < 3; ++plane) {
        const std::size_t shift = plane == 0 ? 0 : 1;
        const std::size_t width = std::size_t(size.width()) >> shift;
        for (int row = 0; row < (size.height() >> shift); ++row)
            std::memcpy(out->data[plane] +
                            ((y >> shift) + std::size_t(row)) * std::size_t(out->linesize[plane]) +
                            (x >> shift),
                        part_->data[plane] + std::size_t(row) * std::size_t(part_->linesize[plane]),
                        width);
    }
    return true;
}

bool VideoFrameConverter::isFree(const std::shared_ptr<YuvPicture>& picture, int width, int height)
{
    // Held only by the pool, and its pixels by no encoder: free to be written again.
    const AVFrame* frame = picture->frame();
    return picture.use_count() == 1 && frame->width == width && frame->height == height &&
           av_buffer_is_writable(frame->buf[0]) != 0;
}

std::shared_ptr<YuvPicture> VideoFrameConverter::blank(int width, int height)
{
    for (auto& picture : pool_)
        if (isFree(picture, width, height))
            return picture;
    FrameHandle frame = newPicture(width, height);
    if (!frame)
        return nullptr;
    auto picture = std::make_shared<YuvPicture>(std::move(frame));
    if (pool_.size() < maxPool)
        pool_.push_back(picture);
    return picture;
}

void VideoFrameConverter::reserve(QSize size, int count)
{
    if (size.isEmpty() || size.width() % 2 != 0 || size.height() % 2 != 0)
        return;
    int ready = 0;
    for (const auto& picture : pool_)
        if (isFree(picture, size.width(), size.height()))
            ++ready;
    for (; ready < count && pool_.size() < maxPool; ++ready) {
        FrameHandle frame = newPicture(size.width(), size.height());
        if (!frame)
            return;
        for (AVBufferRef* buffer : frame->buf)
            if (buffer)
                std::memset(buffer->data, 0, buffer->size);
        pool_.push_back(std::make_shared<YuvPicture>(std::move(frame)));
    }
}

std::shared_ptr<const YuvPicture> VideoFrameConverter::convert(const QImage& image)
{
    if (!convertible(image))
        return nullptr;
    auto picture = blank(image.width(), image.height());
    if (!picture || !convertRows(image, QPoint(0, 0), picture->frame()))
        return nullptr;
    return picture;
}

std::shared_ptr<const YuvPicture> VideoFrameConverter::patched(const YuvPicture& base,
                                                               const QImage& part, QPoint at)
{
    const QRect region(at, part.size());
    if (!convertible(part) || at.x() % 2 != 0 || at.y() % 2 != 0 ||
        !QRect(0, 0, base.width(), base.height()).contains(region))
        return nullptr;
    auto picture = blank(base.width(), base.height());
    if (!picture || av_frame_copy(picture->frame(), base.frame()) < 0)
        return nullptr;
    if (!convertRows(part, at, picture->frame()))
        return nullptr;
    return picture;
}

} // namespace zevrin
