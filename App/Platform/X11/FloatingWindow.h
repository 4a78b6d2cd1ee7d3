#pragma once
// Floating windows: borderless, translucent, above ordinary windows, and not managed by the
// window manager (override-redirect), so that they never take the focus from the application
// in front, appear on every desktop, and can let the pointer through. Their stacking among each
// other is WindowLevels' job.
//
// Letting clicks through is done with the window's X input shape, changed in place: switching
// Qt's transparent-for-input flag instead re-creates the native window, which flickers.
// Transparency needs a compositing manager (X11::compositorRunning()).
//
// Main thread only.

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <optional>

namespace zevrin {
class WindowLevels;
}

namespace zevrin::FloatingWindow {

// Makes a top-level widget a floating window at a window level. Call it before the window is
// first shown.
void make(QWidget* window, int level);
// The same in another stacking registry than the application's.
void make(QWidget* window, int level, WindowLevels& levels);

// The part of the window that takes pointer input, in widget coordinates; elsewhere clicks
// reach whatever lies beneath. An empty region makes the whole window click-through.
void setInputRegion(QWidget* window, const QRegion& region);
// The whole window takes pointer input again.
void resetInputRegion(QWidget* window);
// The region last set, or nothing when the whole window takes input.
std::optional<QRegion> inputRegion(const QWidget* window);

// The part of the window that shows at all, set on the X window itself. Unlike the toolkit's
// mask it leaves painting alone: a window cut down to what it painted still paints everywhere,
// so its new pixels can decide its next shape. An empty region shows nothing of the window.
void setVisibleShape(QWidget* window, const QRegion& region);
// The whole window shows again.
void resetVisibleShape(QWidget* window);

// Without a compositing manager the transparent pixels of a window show black, so a window
// with rounded corners, a shadow or a ring must cut its X shape down to what it paints.
// The pixels of `painted` whose alpha reaches `minAlpha` (1–255), never empty: an empty shape
// would mean no shape at all, so one pixel is kept.
QRegion paintedRegion(const QImage& painted, int minAlpha);
// The alpha from which a painted pixel belongs to the shape: half opaque. Soft shadows fall
// below it and are left out rather than shown as black fringes.
inline constexpr int paintedShapeAlpha = 128;
// Keeps the window's shape cut to its painted pixels (alpha at least `minAlpha`) while no
// compositor runs: after it is shown, resized or repainted. With a compositor the window keeps
// its full rectangle. Called again for the same window, it goes on with the new `minAlpha`: a
// window that paints itself half transparent halves it to keep its outline.
void followPaintedShape(QWidget* window, int minAlpha = paintedShapeAlpha);
// Cuts the shape again now, for a window whose look changed without a repaint of its own.
void reshape(QWidget* window);

} // namespace zevrin::FloatingWindow
