/*
 * Turns an icon name into one fillable vector path on a 24-unit grid and paints it at the size,
 * colour and weight asked for. The table maps a name to either a font glyph or a drawing function;
 * `Library` builds the path on first use, loads the font when a glyph first needs it, and caches
 * the result under a mutex. The painting functions scale that path at draw time, so one cached
 * outline serves every size and colour.
 */
#include "Platform/Graphics/Icons.h"

#include "Platform/Runtime/Log.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace zevrin::Icons {

namespace {

// Side of the square all paths are laid out in. It is also the pixel size the font is loaded at,
// which is what lets glyphs and own drawings share one scale in `paint`.
constexpr double grid = 24;

// ---- Own drawings, on the 24-unit grid, for names the icon font has no fitting glyph for.

QPainterPath stroked(const QPainterPath& path, double width, Qt::PenCapStyle cap = Qt::RoundCap,
                     Qt::PenJoinStyle join = Qt::RoundJoin)
{
    // Converts a pen line into the area it covers, so that an icon is one shape that a single
    // `fillPath` can paint and that `united` and `subtracted` can combine. `simplified` merges the
    // overlaps a stroke makes with itself.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(path).simplified();
}

QPainterPath line(QPointF from, QPointF to, double width = 1.8)
{
    QPainterPath p;
    p.moveTo(from);
    p.lineTo(to);
    return stroked(p, width);
}

QPainterPath roundedRect(const QRectF& r, double radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// Spans x 3 to 21 and y 6 to 18, centred on (12, 12). The outline, filled, inset and dashed
// rectangles share it so that they line up when one replaces another.
const QRectF wideRect(3, 6, 18, 12);

QPainterPath rectangleOutline()
{
    return stroked(roundedRect(wideRect, 2.5), 1.8);
}

QPainterPath rectangleFill()
{
    // Grown by 0.9, half the 1.8 pen of `rectangleOutline`, so the filled shape reaches the outer
    // edge of the stroked one: x 2.1 to 21.9.
    return roundedRect(wideRect.adjusted(-0.9, -0.9, 0.9, 0.9), 3);
}

QPainterPath rectangleInsetFilled()
{
    // The inner edge of the outline lies at x 3.9 and y 6.9, so this block starting at (6.5, 9.5)
    // leaves a gap of 2.6 on every side.
    return rectangleOutline().united(roundedRect(QRectF(6.5, 9.5, 11, 5), 1));
}

QPainterPath rectangleDashed()
{
    QPainterPathStroker stroker;
    stroker.setWidth(1.8);
    stroker.setCapStyle(Qt::FlatCap);
    // Dash lengths count in pen widths: 1.6 × 1.8 gives dashes of 2.88 units and 1.2 × 1.8 gaps of
    // 2.16. The flat cap matters, as round caps would add 0.9 at both ends of a dash and leave
    // only 0.36 of each gap.
    stroker.setDashPattern(QList<qreal>{1.6, 1.2});
    return stroker.createStroke(roundedRect(wideRect, 2.5)).simplified();
}

QPainterPath lineDiagonal()
{
    return line({5, 19}, {19, 5}, 2);
}

QPainterPath numberOneCircle()
{
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 9, 9);
    QPainterPath one;
    one.moveTo(10, 9.4);
    one.lineTo(12.6, 7.6);
    one.lineTo(12.6, 16.4);
    return stroked(ring, 1.8).united(stroked(one, 1.8));
}

// The classic pointer: tip at the top left.
QPainterPath arrowPointer()
{
    QPainterPath p;
    // `cursorArrowRays` repeats this point as the tip its rays spread from; move both together.
    p.moveTo(6, 3);
    p.lineTo(6, 19.5);
    p.lineTo(10, 15.8);
    p.lineTo(12.8, 21.5);
    p.lineTo(15.3, 20.3);
    p.lineTo(12.6, 14.7);
    p.lineTo(18, 14.7);
    p.closeSubpath();
    return p;
}

QPainterPath cursorArrow()
{
    return stroked(arrowPointer(), 1.6);
}

QPainterPath cursorArrowRays()
{
    // A smaller pointer moved to the lower right, with three rays around its tip.
    QTransform t;
    // The call made last acts on the points first, so the pointer is scaled and then moved. The
    // tip goes from (6, 3) to (5.1, 2.55) and ends at (9.6, 6.55).
    t.translate(4.5, 4);
    t.scale(0.85, 0.85);
    const QPainterPath pointer = t.map(arrowPointer());
    const QPointF tip = t.map(QPointF(6, 3));
    QPainterPath rays;
    // With y growing downwards, these angles point up, up-left and left, away from the pointer's
    // body. Each ray runs from 2.5 to 5 units off the tip.
    for (double degrees : {-90.0, -135.0, 180.0}) {
        const double a = degrees * std::numbers::pi / 180.0;
        const QPointF dir(std::cos(a), std::sin(a));
        rays = rays.united(line(tip + dir * 2.5, tip + dir * 5.0, 1.6));
    }
    return stroked(pointer, 1.5).united(rays);
}

QPainterPath eraserBody(const QTransform& place)
{
    // Read from the last call back: the body, drawn around the origin, is turned about its own
    // centre, moved to (12, 11), and only then put through `place`.
    QTransform t = place;
    t.translate(12, 11);
    t.rotate(-45);
    const QRectF body(-9, -4.5, 18, 9);
    const QPainterPath outline = stroked(t.map(roundedRect(body, 2)), 1.8);
    // The left 7 of the body's 18 units are filled solid. Turning by -45 degrees carries that end
    // to the lower left, towards the line the eraser rests on.
    const QPainterPath tip = t.map(roundedRect(QRectF(body.left(), body.top(), 7, 9), 2));
    return outline.united(tip);
}

QPainterPath eraser()
{
    return eraserBody(QTransform()).united(line({11, 21}, {20, 21}));
}

QPainterPath eraserLineDashed()
{
    QTransform t;
    t.translate(12, 9);
    t.scale(0.8, 0.8);
    // Brings the body's centre (12, 11) to the origin before scaling, so it shrinks to 0.8 about
    // itself and lands at (12, 9), clear of the dashes below.
    t.translate(-12, -11);
    QPainterPath p = eraserBody(t);
    // Dashes start at x 3, 8, 13 and 18, and the last ends at 21. Round caps take 0.9 from both
    // ends of the 2-unit spaces, leaving visible gaps of 0.2.
    for (double x = 3; x < 21; x += 5)
        p = p.united(line({x, 21}, {x + 3, 21}, 1.8));
    return p;
}

// A base glyph struck through from top left to bottom right, with a gap around the stroke.
QPainterPath slashed(const QPainterPath& base)
{
    const QPointF from(3.5, 3.5);
    const QPointF to(20.5, 20.5);
    // The wide band is cut out before the stroke is added; the other way round the cut would
    // remove the stroke as well. Widths of 4.6 and 1.8 leave 1.4 clear on either side.
    return base.subtracted(line(from, to, 4.6)).united(line(from, to, 1.8));
}

// ---- The table of names.

struct Entry
{
    // Matched exactly, including case.
    const char* name;
    char16_t glyph;         // a Material Icons code point, or 0
    // When set, it is used whatever `glyph` holds, and the icon works without the font.
    QPainterPath (*draw)(); // an own drawing when there is no glyph
    // Read only for font glyphs; a drawing function has to include its own stroke.
    bool slash = false;     // strike the glyph through
};

constexpr char16_t pushPin = 0xf10d;

// Searched from the top, so with a repeated name the first entry would win. `names` reports this
// order. Several names may share a glyph.
const Entry entries[] = {
    // toolbar tools and actions
    {"pencil.tip", 0xe746, nullptr},  // draw
    {"pencil", 0xe3c9, nullptr},      // edit
    {"highlighter", 0xe22b, nullptr}, // border_color
    {"eraser", 0, eraser},
    {"eraser.line.dashed", 0, eraserLineDashed},
    {"cursorarrow", 0, cursorArrow},
    {"cursorarrow.rays", 0, cursorArrowRays},
    {"cursorarrow.click", 0xe762, nullptr},                       // ads_click
    {"cursorarrow.click.2", 0xe762, nullptr},                     // ads_click
    {"cursorarrow.and.square.on.square.dashed", 0xef52, nullptr}, // highlight_alt
    {"line.diagonal", 0, lineDiagonal},
    {"arrow.up.right", 0xf1e1, nullptr}, // north_east
    {"rectangle", 0, rectangleOutline},
    {"rectangle.fill", 0, rectangleFill},
    {"rectangle.inset.filled", 0, rectangleInsetFilled},
    {"rectangle.dashed", 0, rectangleDashed},
    {"rectangle.split.3x1", 0xe8f3, nullptr},   // view_week
    {"circle", 0xe836, nullptr},                // radio_button_unchecked
    {"circle.circle", 0xe39e, nullptr},         // adjust
    {"textformat", 0xe262, nullptr},            // text_fields
    {"plus.magnifyingglass", 0xe8ff, nullptr},  // zoom_in
    {"minus.magnifyingglass", 0xe900, nullptr}, // zoom_out
    {"1.circle", 0, numberOneCircle},
    {"timer", 0xe425, nullptr},
    {"pin", pushPin, nullptr},
    {"pin.slash", pushPin, nullptr, true},
    {"arrow.uturn.backward", 0xe166, nullptr}, // undo
    {"arrow.uturn.forward", 0xe15a, nullptr},  // redo
    {"trash", 0xe872, nullptr},                // delete
    {"camera", 0xe412, nullptr},               // photo_camera
    {"record.circle", 0xe837, nullptr},        // radio_button_checked
    {"stop.circle", 0xef71, nullptr},          // stop_circle
    {"eye", 0xe8f4, nullptr},                  // visibility
    {"eye.slash", 0xe8f5, nullptr},            // visibility_off
    {"iphone", 0xe32c, nullptr},               // smartphone
    {"iphone.slash", 0xe201, nullptr},         // mobile_off
    {"ellipsis", 0xe5d3, nullptr},             // more_horiz
    {"gearshape", 0xe8b8, nullptr},            // settings
    {"chevron.up", 0xe5ce, nullptr},           // expand_less
    {"chevron.down", 0xe5cf, nullptr},         // expand_more
    {"chevron.left", 0xe5cb, nullptr},
    {"chevron.right", 0xe5cc, nullptr},
    {"rotate.right", 0xe41a, nullptr},
    {"xmark", 0xe5cd, nullptr},              // close
    {"checkmark", 0xe5ca, nullptr},          // check
    {"plus", 0xe145, nullptr},               // add
    {"minus", 0xe15b, nullptr},              // remove
    {"square.grid.3x3", 0xe3ec, nullptr},    // grid_on
    {"hand.point.up.left", 0xebb9, nullptr}, // pan_tool_alt
    {"hand.point.up.left.fill", 0xebb9, nullptr},
    // playback and recording
    {"play.fill", 0xe037, nullptr},                          // play_arrow
    {"pause.fill", 0xe034, nullptr},                         // pause
    {"stop.fill", 0xe047, nullptr},                          // stop
    {"arrow.counterclockwise", 0xe042, nullptr},             // replay
    {"arrow.clockwise", 0xe5d5, nullptr},                    // refresh
    {"arrow.up.left.and.arrow.down.right", 0xf1ce, nullptr}, // open_in_full
    {"arrow.down.right.and.arrow.up.left", 0xf1cf, nullptr}, // close_fullscreen
    {"arrow.down.circle", 0xf181, nullptr},                  // arrow_circle_down
    {"video.slash", 0xe04c, nullptr},                        // videocam_off
    {"video.slash.fill", 0xe04c, nullptr},
    {"mic", 0xe029, nullptr},
    {"mic.slash", 0xe02b, nullptr},          // mic_off
    {"speaker.wave.2", 0xe050, nullptr},     // volume_up
    {"speaker.slash", 0xe04f, nullptr},      // volume_off
    {"person.crop.circle", 0xe853, nullptr}, // account_circle
    {"person.wave.2", 0xe91f, nullptr},      // record_voice_over
    {"display", 0xe30c, nullptr},            // desktop_windows
    {"macwindow", 0xe069, nullptr},          // web_asset
    {"keyboard", 0xe312, nullptr},
    {"command", 0xeae7, nullptr},         // keyboard_command_key
    {"text.alignleft", 0xe236, nullptr},  // format_align_left
    {"text.viewfinder", 0xe5fa, nullptr}, // document_scanner
    // files, notices and settings
    {"square.and.arrow.down", 0xe171, nullptr}, // save_alt
    {"doc", 0xe24d, nullptr},                   // insert_drive_file
    {"doc.on.doc", 0xe14d, nullptr},            // content_copy
    {"doc.on.clipboard", 0xe14f, nullptr},      // content_paste
    {"folder", 0xe2c7, nullptr},
    {"film", 0xe8da, nullptr},       // theaters
    {"film.stack", 0xe04a, nullptr}, // video_library
    {"photo", 0xe410, nullptr},
    {"scissors", 0xe14e, nullptr},                            // content_cut
    {"exclamationmark", 0xe645, nullptr},                     // priority_high
    {"exclamationmark.triangle", 0xe002, nullptr},            // warning
    {"externaldrive.badge.exclamationmark", 0xe610, nullptr}, // disc_full
    {"wifi.exclamationmark", 0xf063, nullptr},                // signal_wifi_bad
    {"questionmark.circle", 0xe8fd, nullptr},                 // help_outline
    {"lock", 0xe897, nullptr},
    {"link", 0xe157, nullptr},
    {"globe", 0xe894, nullptr}, // language
    {"power", 0xe8ac, nullptr}, // power_settings_new
    {"bolt", 0xea0b, nullptr},
    {"scribble", 0xe155, nullptr},               // gesture
    {"sidebar.right", 0xf114, nullptr},          // view_sidebar
    {"square.on.circle", 0xe574, nullptr},       // category
    {"circle.lefthalf.filled", 0xeb37, nullptr}, // contrast
    {"chart.bar", 0xe26b, nullptr},              // bar_chart
    {"signpost.right", 0xeb91, nullptr},         // signpost
    {"book", 0xea19, nullptr},                   // menu_book
    {"newspaper", 0xeb81, nullptr},
    {"bubble.left.and.bubble.right", 0xe0bf, nullptr}, // forum
    {"star.fill", 0xe838, nullptr},                    // star
    // the video editor
    {"drop", 0xe798, nullptr}, // water_drop
    {"crop", 0xe3be, nullptr},
    {"gauge.with.dots.needle.67percent", 0xe9e4, nullptr}, // speed
    {"captions.bubble", 0xe01c, nullptr},                  // closed_caption
    {"paintpalette", 0xe40a, nullptr},                     // palette
    {"music.note", 0xe405, nullptr},
    {"sun.max", 0xe518, nullptr}, // light_mode
    {"moon", 0xe51c, nullptr},    // dark_mode
};

const QString fontFile =
    QStringLiteral("fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

// Owns the font and the finished outlines for the whole process. The table is constant, so `find`
// runs without the lock, while whatever touches the font or the cache holds it.
class Library
{
public:
    static Library& shared()
    {
        static Library library;
        return library;
    }

    QPainterPath outline(const QString& name)
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.constFind(name); it != cache_.constEnd())
            return *it;
        const Entry* entry = find(name);
        // An unknown name gives an empty path, which `paint` and `pixmap` take as nothing to draw.
        // It is not cached, so stray names do not fill the hash.
        if (!entry)
            return {};
        QPainterPath path;
        if (entry->draw) {
            path = entry->draw();
        } else {
            if (!loadFont())
                return {}; // not cached: the font may become loadable once the app exists
            path = glyph(entry->glyph);
            if (entry->slash)
                path = slashed(path);
        }
        // A glyph the font lacks is cached as well, since asking the same font again would give
        // the same answer.
        cache_.insert(name, path);
        return path;
    }

    bool has(const QString& name)
    {
        const Entry* entry = find(name);
        if (!entry)
            return false;
        // Drawn icons are answered before the lock and without loading the font.
        if (entry->draw)
            return true;
        std::lock_guard lock(mutex_);
        return loadFont() && font_.supportsCharacter(QChar(entry->glyph));
    }

    bool fontAvailable()
    {
        std::lock_guard lock(mutex_);
        return loadFont();
    }

private:
    static const Entry* find(const QString& name)
    {
        for (const auto& e : entries) {
            if (name == QLatin1String(e.name))
                return &e;
        }
        return nullptr;
    }

    // Called with the mutex held.
    bool loadFont()
    {
        // After the first real attempt the outcome is final: a missing or unreadable font is not
        // looked for again.
        if (fontTried_)
            return font_.isValid();
        // The font engine belongs to the application object; without one, try again later.
        if (!QGuiApplication::instance())
            return false;
        // Set before the file is opened, so that the failure paths below are remembered too and
        // each error is logged once rather than on every icon.
        fontTried_ = true;
        QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, fontFile);
        // Covers a session whose data folders do not include /usr/share.
        if (path.isEmpty())
            path = QStringLiteral("/usr/share/") + fontFile;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Log::error("icons: the Material Icons font is missing (" + path.toStdString() +
                       "); only drawn icons are available");
            return false;
        }
        const QByteArray data = file.readAll();
        // Registers the font with the application. The outlines here do not depend on it; they
        // come from `font_`, loaded from the same bytes.
        QFontDatabase::addApplicationFontFromData(data);
        // Hinting would fit the outlines to the pixels of a 24-pixel size, which would be wrong
        // once `paint` scales them to another.
        font_.loadFromData(data, grid, QFont::PreferNoHinting);
        if (!font_.isValid())
            Log::error("icons: the Material Icons font could not be read");
        return font_.isValid();
    }

    // Called with the mutex held and the font loaded. The font draws each icon in its em square
    // standing on the baseline, so at a pixel size of 24 the glyph lies in x 0…24, y −24…0.
    QPainterPath glyph(char16_t codePoint)
    {
        const QList<quint32> indexes = font_.glyphIndexesForString(QString(QChar(codePoint)));
        // Index 0 is the font's missing-glyph box. Returning an empty path instead lets `paint`
        // report false rather than draw that box.
        if (indexes.isEmpty() || indexes.front() == 0)
            return {};
        // Moves the glyph from above the baseline, y −24 to 0, down into the grid's 0 to 24.
        return QTransform::fromTranslate(0, grid).map(font_.pathForGlyph(indexes.front()));
    }

    // Guards the font, the tried flag and the cache.
    std::mutex mutex_;
    QRawFont font_;
    bool fontTried_ = false;
    QHash<QString, QPainterPath> cache_;
};

double weightPenWidth(Weight weight)
{
    switch (weight) {
    case Weight::regular:
        return 0;
    case Weight::medium:
        return 0.35;
    case Weight::semibold:
        return 0.7;
    case Weight::bold:
        return 1.05;
    }
    return 0;
}

} // namespace

bool has(const QString& name)
{
    return Library::shared().has(name);
}

QStringList names()
{
    // Lists the whole table, including glyph names that cannot be drawn while the font is
    // unavailable; `has` tells those apart.
    QStringList out;
    for (const auto& e : entries)
        out << QLatin1String(e.name);
    return out;
}

QPainterPath outline(const QString& name)
{
    return Library::shared().outline(name);
}

bool fontAvailable()
{
    return Library::shared().fontAvailable();
}

double naturalSide(double pointSize)
{
    // The icon font's glyphs fill about 20 of their 24 units.
    return std::max(0.0, pointSize) * 1.2;
}

bool paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color,
           Weight weight)
{
    const QPainterPath path = outline(name);
    // False means the name yields no shape, and the painter has not been touched.
    if (path.isEmpty())
        return false;
    const double side = std::min(rect.width(), rect.height());
    // An empty rectangle is not a failure, as the icon exists, hence true. The negated test also
    // stops a NaN side.
    if (!(side > 0))
        return true;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Centres the largest square that fits: a 40 × 20 rectangle at the origin gives side 20,
    // offset (10, 0) and scale 20 / 24. Moving before scaling keeps the offset in the caller's
    // units.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / grid, side / grid);
    painter.fillPath(path, color);
    // Regular has to skip this, because a QPen of width 0 is not invisible: it draws a line one
    // pixel wide.
    if (const double width = weightPenWidth(weight); width > 0)
        painter.strokePath(path, QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
    return true;
}

bool paintCentered(QPainter& painter, const QString& name, QPointF center, double pointSize,
                   const QColor& color, Weight weight)
{
    const double side = naturalSide(pointSize);
    return paint(painter, name, QRectF(center.x() - side / 2, center.y() - side / 2, side, side),
                 color, weight);
}

QPixmap pixmap(const QString& name, double pointSize, const QColor& color, double devicePixelRatio,
               Weight weight)
{
    // Checked first so that an unknown icon returns a null pixmap, which the caller can tell from
    // a blank one.
    if (outline(name).isEmpty())
        return {};
    const double side = naturalSide(pointSize);
    // Rounded up so the last partial pixel is not cut off: size 15 at ratio 1.25 is 18 × 1.25 =
    // 22.5, so 23 pixels. A size of 0 still gives a valid, transparent 1 × 1 pixmap.
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * devicePixelRatio)));
    QPixmap out(pixels, pixels);
    // Set before the painter opens, so the drawing below works in logical units (0 to `side`) and
    // Qt applies the ratio.
    out.setDevicePixelRatio(devicePixelRatio);
    // A new QPixmap starts with undefined contents, which would show around the icon.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    paint(painter, name, QRectF(0, 0, side, side), color, weight);
    return out;
}

} // namespace zevrin::Icons
