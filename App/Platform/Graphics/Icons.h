#pragma once
// Named symbol images. Views name their icons the way the rest of the system does ("pencil.tip",
// "doc.on.doc", "exclamationmark.triangle"); here each name becomes a glyph of the Material Icons
// font that Debian ships in fonts-material-design-icons-iconfont, or, where that font has nothing
// that fits, a drawing of our own. Every icon is a filled outline on a 24-unit design grid, so
// it scales cleanly and takes any colour.
//
// A name that is not known draws nothing and the painting functions answer false, which is what
// callers expect of a symbol the system lacks: the view keeps its layout and leaves the icon out.
//
// Sizes: a symbol "at point size P" occupies a square of naturalSide(P); the visible glyph
// inside it is about P high, like a symbol set in a font of that size. Weights thicken the
// outline slightly, since the icon font comes in one weight only.
//
// Main thread or any thread: the glyph cache is guarded.

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace zevrin::Icons {

enum class Weight { regular, medium, semibold, bold };

// Whether the name has an icon.
bool has(const QString& name);

// Every name that has an icon.
QStringList names();

// The icon's outline on the 24 x 24 design grid (origin top-left), or an empty path.
QPainterPath outline(const QString& name);

// The side of the square a symbol takes at the given point size.
double naturalSide(double pointSize);

// Paints the icon into the largest square centred in `rect`.
bool paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color,
           Weight weight = Weight::regular);

// Paints the icon at its natural size for `pointSize`, centred on `center`.
bool paintCentered(QPainter& painter, const QString& name, QPointF center, double pointSize,
                   const QColor& color, Weight weight = Weight::regular);

// The icon at its natural size as a transparent pixmap (for tray icons and cursors); a null
// pixmap for an unknown name.
QPixmap pixmap(const QString& name, double pointSize, const QColor& color,
               double devicePixelRatio = 1.0, Weight weight = Weight::regular);

// Whether the icon font was found and loaded; without it only the own drawings are available.
bool fontAvailable();

} // namespace zevrin::Icons
