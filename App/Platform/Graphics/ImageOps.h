#pragma once
// The picture operations of the editor's preview and of the export: blur, pixellate, crop,
// scale, rounded masks, gradients, shadows and drawing one picture over another, on frames of
// full video size, many times a second.
//
// Every picture is a QImage in Format_ARGB32_Premultiplied with its origin at the top-left
// corner; functions that take a picture in another format convert it first. Nothing here keeps
// state between calls, so every function may be called from any thread at the same time, as
// long as no two threads write the same picture.
//
// The blur is the workhorse: a Gaussian of large sigma (2 % of the frame width and more) is
// approximated by three box passes each way, whose cost does not grow with sigma. Such a blur
// keeps nothing of the finest detail, so it runs on a grid of cells a whole factor coarser than
// the pixels (each cell the mean of its block, sigma / factor for the boxes) and is interpolated
// back between cell centres: a factor² less work, within a level or two of the blur on every
// pixel. It works only on the parts of the picture asked for, each grown by the reach of the
// three boxes (about three sigma), and splits its rows and columns over a small pool of threads
// shared by all callers (our own threads, so that the thread checker sees every hand-over) when
// they are large enough to pay for the hand-over.
// Around the picture the image either repeats its edge pixels without end (`Edges::clamp`, for
// frames: a blurred box at the border does not fade to black) or is transparent
// (`Edges::transparent`, for shadows).
//
// The work is spread by job: ImageOps.cpp holds the picture format, the pooled frame memory and
// the pool of row threads; ImageOpsBlur.cpp the two covers, blur and pixellate;
// ImageOpsResample.cpp cropping and resizing (the preview's resizer, whose one caller waits for
// it, splits its rows over the same pool; the export's runs on several workers at once and does
// not); ImageOpsShapes.cpp the painted shapes, gradients and
// shadows, drawing over and masking.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>

#include <functional>
#include <vector>

namespace zevrin::ImageOps {

inline constexpr QImage::Format format = QImage::Format_ARGB32_Premultiplied;

enum class Edges { clamp, transparent };

// `image` in `format` (a copy only when it is in another one).
QImage prepared(const QImage& image);

// A picture of `size` (uninitialised) on memory that goes back to a small shared pool when the
// last copy of it is gone, so that the next frame of that size reuses it. It is its holder's
// alone like any new picture: drawing on it copies nothing.
QImage recycled(QSize size);
// A writable copy of `image` in `format` on such memory.
QImage copied(const QImage& image);

// Runs `rows(begin, end)` over [0, count) in a few slices on the shared pool and the calling
// thread, and returns when all are done. Slices are at least `minimum` long.
void parallel(int count, int minimum, const std::function<void(int begin, int end)>& rows);

// The three box widths whose successive passes come closest to a Gaussian of `sigma`.
std::vector<int> boxWidths(double sigma);

// A picture of `image`'s size whose pixels inside the union of `areas` are `image` blurred with
// a Gaussian of `sigma`; outside them it holds `image`'s own pixels. Areas are cut to the
// picture; empty ones are skipped.
QImage blurred(const QImage& image, double sigma, const std::vector<QRect>& areas,
               Edges edges = Edges::clamp);
// The whole picture blurred.
QImage blurred(const QImage& image, double sigma, Edges edges = Edges::clamp);
// Only the blurred pixels: one picture per area, the area's size after cutting it to `image`
// (null for an area outside it). Spares a copy of the whole frame per cover.
std::vector<QImage> blurredParts(const QImage& image, double sigma, const std::vector<QRect>& areas,
                                 Edges edges = Edges::clamp);
// The same on a grid `factor` times coarser than the picture (1: on its pixels), which the two
// above choose from sigma with `blurFactor`.
std::vector<QImage> blurredParts(const QImage& image, double sigma, const std::vector<QRect>& areas,
                                 Edges edges, int factor);
int blurFactor(double sigma);

// Like `blurred`, with square cells of side `cell` (at least 1) each filled with the mean of
// its pixels. Cell edges lie at `origin` plus whole multiples of `cell` on both axes, so the
// grid does not move when the areas do.
QImage pixellated(const QImage& image, double cell, QPointF origin,
                  const std::vector<QRect>& areas);
// Only the cells, one picture per area, like `blurredParts`.
std::vector<QImage> pixellatedParts(const QImage& image, double cell, QPointF origin,
                                    const std::vector<QRect>& areas);

// `area` of the picture, cut to it (an empty picture when nothing remains).
QImage cropped(const QImage& image, const QRect& area);

// How pictures are resized: with a Lanczos filter (the export's quality), or bilinear (an area
// average when shrinking), several times faster, for a preview that must keep up with playback.
enum class Filter { lanczos, bilinear };

// The picture resized to exactly `size`; the input itself when the size is already that or not
// valid.
QImage scaled(const QImage& image, QSize size, Filter filter = Filter::lanczos);
// `window` of the picture (in pixels, edge pixels repeating where it leaves the picture)
// resized to `size` in one resample; null when either is empty.
QImage scaledWindow(const QImage& image, const QRectF& window, QSize size,
                    Filter filter = Filter::lanczos);
// The same written into `out` (in `format`; a picture over part of another one's memory will
// do), whose size it takes; nothing when the window is empty.
void scaledWindowInto(const QImage& image, const QRectF& window, QImage& out,
                      Filter filter = Filter::lanczos);

// A transparent picture of `canvas` with `rect` filled in `colour`, its corners rounded with
// `radius` (cut to half the shorter side), edges anti-aliased.
QImage roundedRect(QSize canvas, const QRectF& rect, double radius, const QColor& colour);

// A picture of `canvas` filled with a linear gradient from `from` at `start` to `to` at `end`
// (each colour continues beyond its end).
QImage linearGradient(QSize canvas, QPointF start, QPointF end, const QColor& from,
                      const QColor& to);

// Draws a radial gradient centred on `centre` over `image`, inside the square around it of side
// 2 × outer: `inner` colour up to `innerRadius`, blending to `outer` colour at `outerRadius`.
void drawRadialGradient(QImage& image, QPointF centre, double innerRadius, double outerRadius,
                        const QColor& inner, const QColor& outer);

// The soft shadow of a rounded rectangle on a transparent canvas: `rect` filled with `colour`,
// moved by `offset`, blurred with `sigma`.
QImage shadow(QSize canvas, const QRectF& rect, double radius, const QColor& colour, QPointF offset,
              double sigma);

// Draws `top` over `image` (source over) with its top-left corner at `at`.
void over(QImage& image, const QImage& top, QPoint at);
// Draws `top` over `image` scaled into `target` with smooth filtering.
void over(QImage& image, const QImage& top, const QRectF& target);

// Keeps `image`'s pixels only where `mask` is opaque (multiplies by the mask's alpha); `mask`
// is laid with its top-left corner at `at`, and outside it everything becomes transparent.
void mask(QImage& image, const QImage& mask, QPoint at);

} // namespace zevrin::ImageOps
