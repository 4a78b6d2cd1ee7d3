#pragma once
// The one palette every hand-drawn window and control takes its colours from, the pen colours
// offered for ink, and the logo mark.
//
// The named colours have a light and a dark value; a view resolves them for the appearance it
// is drawn in at every paint, so it only has to repaint when the appearance changes. The accents
// and pen colours are the same in both appearances.
//
// The mark is defined in a 200 x 156 box, origin top-left, y down: a swoosh stroked 30 units
// wide with round caps and joins, and a dot of radius 24 centred at (173, 27). Both renderings
// scale the box uniformly by target width / 200 from the target's origin.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/Path.h"
#include "Core/Geometry/RGBA.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <string_view>

class QPainter;

namespace zevrin::Brand {

// A colour with a light and a dark 0xRRGGBB value; alpha is always 1.
struct DynamicColor
{
    std::uint32_t light = 0;
    std::uint32_t dark = 0;

    constexpr std::uint32_t value(bool darkAppearance) const
    {
        return darkAppearance ? dark : light;
    }
    RGBA rgba(bool darkAppearance) const { return RGBA::hex(value(darkAppearance), 1); }
    QColor resolved(bool darkAppearance) const;

    friend bool operator==(const DynamicColor&, const DynamicColor&) = default;
};

inline constexpr DynamicColor ink{0x0A0A0A, 0xFAFAFA};
inline constexpr DynamicColor ink2{0x3C3C3C, 0xD4D4D4};
inline constexpr DynamicColor mute{0x6F6F6F, 0x9A9A9A};
inline constexpr DynamicColor line{0xE7E7E7, 0x2A2A2A};
inline constexpr DynamicColor edge{0xD6D6D6, 0x3D3D3D};
inline constexpr DynamicColor paper{0xFFFFFF, 0x121212};
inline constexpr DynamicColor soft{0xF4F4F4, 0x1E1E1E};
inline constexpr DynamicColor soft2{0xECECEC, 0x292929};
inline constexpr DynamicColor raised{0xFFFFFF, 0x2E2E2E};
inline constexpr DynamicColor raisedHover{0xF4F4F4, 0x383838};
inline constexpr DynamicColor hover{0x262626, 0xE2E2E2};
inline constexpr DynamicColor good{0x1A7F45, 0x4AD684};
inline constexpr DynamicColor warn{0xA44A06, 0xF0A25A};
inline constexpr DynamicColor bad{0xC4342B, 0xFF8078};
inline constexpr DynamicColor switchOff{0xD4D4D4, 0x454545};

// Fixed accents of the logo.
inline constexpr RGBA violet = RGBA::hex(0x7C4DFF, 1);
inline constexpr RGBA cyan = RGBA::hex(0x14B8D8, 1);
inline constexpr RGBA yellow = RGBA::hex(0xFFD400, 1);

// An sRGB QColor with the same components.
QColor qColor(const RGBA& color);

struct PenColor
{
    std::string_view name; // English; translated where shown
    RGBA color;
};

// The pen colours in menu order; the first is the default pen colour.
inline constexpr std::array<PenColor, 8> penPalette{{
    {"Red", RGBA::hex(0xE81123, 1)},
    {"Orange", RGBA::hex(0xFF8C00, 1)},
    {"Yellow", RGBA::hex(0xFFE100, 1)},
    {"Green", RGBA::hex(0x16C60C, 1)},
    {"Blue", RGBA::hex(0x0078D7, 1)},
    {"Purple", RGBA::hex(0x886CE4, 1)},
    {"White", RGBA::hex(0xFFFFFF, 1)},
    {"Black", RGBA::hex(0x000000, 1)},
}};

// The mark's geometry, in its own box.
inline constexpr Size markBox{200, 156};
inline constexpr double swooshLineWidth = 30;
inline constexpr Rect markDot{149, 3, 48, 48};
// Where the colour mark's gradient runs from (violet) and to (cyan); extended past both ends.
inline constexpr Point gradientStart{10, 144};
inline constexpr Point gradientEnd{185, 14};

Path swooshPath();
QPainterPath swooshPainterPath();

// The template image's size in points for a given height: height x 200 / 156 wide.
QSizeF markTemplateSize(double height);
// The black mark on a transparent background, for the system to tint (the tray icon). Its
// pixels are the point size times `devicePixelRatio`, rounded up so nothing is cut off; the
// mark keeps the exact scale. Null for a height that is not positive.
QImage markTemplate(double height, double devicePixelRatio = 1);
// The colour mark, scaled to `rect`'s width from its top-left corner: the swoosh filled with
// the violet-to-cyan gradient, the dot in yellow. Leaves the painter's state as it found it.
void drawColorMark(QPainter& painter, const QRectF& rect);

} // namespace zevrin::Brand
