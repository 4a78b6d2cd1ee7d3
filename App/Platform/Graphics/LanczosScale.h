#pragma once
// The export's resizer: a Lanczos filter (three lobes) over premultiplied 32-bit pixels, one
// axis after the other, in fixed point.
//
// Why not swscale: for packed RGB it goes through YUV on the way, and to keep the colour of
// small text it then needs full-chroma input and output and accurate rounding, which together
// cost three times what this does. Here the four channels are filtered alike as they are, so
// nothing of the colour is lost to a colour space and there is no rounding trip through one.
//
// The filter is widened by the shrink factor when shrinking (every source pixel counts), edge
// pixels repeat beyond the picture, the weights are exact to 1/16384, and the horizontal pass
// keeps six bits below the pixel's unit, so the result stays within a level or two of the
// exact filter. Overshoot is cut to 0 … 255 and every colour channel to its alpha, so the
// result is a valid premultiplied picture.
//
// The same machinery with an area filter (each output pixel the average of the source it covers;
// linear interpolation when enlarging) is the preview's cheap resizer: it reads only the
// samples with any weight, two per axis for a 3:2 shrink such as 1080p to 720p, and mixes the
// rows first, so that the dearer horizontal pass runs once per output row, not per source row.
// Either filter reads any window of the picture, so that a zoom and a resize are one resample
// rather than two.
//
// Where the processor has AVX2 (found at run time; the build targets the baseline), the passes
// the export and the preview run on every frame take twice the values at a time, with the same
// arithmetic in the same order, so their results equal the baseline's bit for bit.
//
// Keeps no state between calls beyond per-thread scratch; may run on several threads at once.
// A caller may hand the output rows out in slices to other threads (`RowSplit`): every output
// row depends on the source alone, and each slice works on its own thread's scratch.

#include <QImage>
#include <QRectF>
#include <QSize>

#include <functional>

namespace zevrin {

// `image` (Format_ARGB32_Premultiplied) resized to `size`; null when either is empty.
QImage lanczosScaled(const QImage& image, QSize size);

enum class ResampleKernel { lanczos, area };

// `window` of `image` (in pixels; it may reach beyond the picture, whose edge pixels then
// repeat) resized to `size`; null when any of them is empty.
QImage windowScaled(const QImage& image, const QRectF& window, QSize size, ResampleKernel kernel);
// Runs `rows(begin, end)` over [0, count) in slices, each on one thread, and returns once all
// are done; none: all on the calling thread.
using RowSplit = std::function<void(int count, const std::function<void(int, int)>& rows)>;

// The same written into `out` (Format_ARGB32_Premultiplied), which gives the size, its rows
// made through `split`.
void windowScaledInto(const QImage& image, const QRectF& window, QImage& out, ResampleKernel kernel,
                      const RowSplit& split = {});

// Whether the filter keeps to the instructions the build targets even where the processor has
// wider ones, whose results are the same bit for bit (for tests that hold the two side by side).
void useBaselineResample(bool baseline);

} // namespace zevrin
