/*
 * Shows the music settings of an edit and reports the changes the user asks for. Every control
 * copies the current look, alters the copy and passes it to `onChange`; `look_` itself changes
 * only in `setLook`, which the owner calls to make a change visible. `setLook` then refreshes all
 * controls, their dimming and the selected tile from that one value. The tiles follow the same
 * pattern on a smaller scale: they report a click and draw whatever selection they were given.
 * Controls have fixed places set in the constructor, and the painted labels use the same offsets.
 */
#include "Editor/MusicPanel.h"

#include "Core/Edit/MusicSynth.h"
#include "Editor/MusicStore.h"
#include "Editor/PanelParts.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/SystemFont.h"
#include "Platform/Graphics/Icons.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zevrin {

namespace {

constexpr double musicMargin = 22;
constexpr double dimmedAlpha = 0.45;
constexpr double dimmedSliderAlpha = 0.4;

QString musicSubText()
{
    return L10n::text(QStringLiteral("Plays under your voice in the saved video. Zevrin's own "
                                     "tracks are free to use anywhere."));
}

// The kind is tested first because a file's value is a path and must not be compared with track
// ids. A built-in track without a symbol of its own gets the note.
QString tileSymbol(const MusicLook::Source& source)
{
    if (source.kind == MusicLook::Source::Kind::file)
        return QStringLiteral("folder");
    if (source.value == "bright")
        return QStringLiteral("sun.max");
    if (source.value == "focus")
        return QStringLiteral("moon");
    return QStringLiteral("music.note");
}

// One line cut in the middle when it does not fit.
void drawMiddleElided(QPainter& painter, const QString& text, const QFont& font, QRectF box,
                      const QColor& colour)
{
    painter.setFont(font);
    painter.setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace

MusicTiles::MusicTiles(QWidget* parent) : BrandView(parent)
{
    setMouseTracking(true);
}

// Built-in tracks come first and the file tile is always last. Its source holds only the file's
// name for display, or an empty text, not the path, so it must not be handed out as a real choice.
std::vector<MusicLook::Source> MusicTiles::items() const
{
    std::vector<MusicLook::Source> list;
    for (const std::string_view id : MusicSynth::ids)
        list.push_back(MusicLook::Source::builtin(std::string(id)));
    list.push_back(MusicLook::Source::file(fileName.value_or(QString()).toStdString()));
    return list;
}

// Fills two columns row by row: index 1 is top right, index 2 bottom left, index 3 bottom right.
// The height is always split for two rows, so a fifth tile would land below the widget.
QRectF MusicTiles::tileRect(std::size_t index) const
{
    const double w = (width() - gap) / 2;
    const double h = (height() - gap) / 2;
    return {(w + gap) * double(index % 2), (h + gap) * double(index / 2), w, h};
}

std::optional<std::size_t> MusicTiles::tileAt(QPointF point) const
{
    const std::size_t count = items().size();
    for (std::size_t i = 0; i < count; ++i)
        if (tileRect(i).contains(point))
            return i;
    return std::nullopt;
}

// The file tile matches any file by kind alone, because the list holds a bare name while
// `selected` holds the full path, and comparing the two would fail. Built-in tracks are compared
// whole.
bool MusicTiles::isSelected(std::size_t index) const
{
    const std::vector<MusicLook::Source> list = items();
    if (!selected || index >= list.size())
        return false;
    if (list[index].kind == MusicLook::Source::Kind::file)
        return selected->kind == MusicLook::Source::Kind::file;
    return *selected == list[index];
}

void MusicTiles::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<MusicLook::Source> list = items();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const MusicLook::Source& source = list[i];
        const QRectF tile = tileRect(i);
        const bool chosen = isSelected(i);
        BrandPaint::fillRounded(painter, tile, 10, resolve(chosen ? Brand::ink : Brand::soft));
        const QColor titleColour = resolve(chosen ? Brand::paper : Brand::ink);
        QColor detailColour = resolve(chosen ? Brand::paper : Brand::mute);
        if (chosen)
            detailColour.setAlphaF(0.7f);
        const double side = Icons::naturalSide(13);
        BrandPaint::drawSymbol(painter, tileSymbol(source),
                               tile.topLeft() + QPointF(12 + side / 2, 12 + side / 2), 13,
                               QFont::DemiBold, titleColour);
        QString title;
        QString detail;
        if (source.kind == MusicLook::Source::Kind::file) {
            title = L10n::text(QStringLiteral("Your own…"));
            // An empty name is treated like no name, so the tile falls back to the hint and does
            // not show a blank line.
            detail = fileName && !fileName->isEmpty()
                         ? *fileName
                         : L10n::text(QStringLiteral("A song from your computer"));
        } else {
            const QString id = QString::fromStdString(source.value);
            title = MusicStore::name(id);
            detail = MusicStore::detail(id);
        }
        const double inner = tile.width() - 24;
        drawMiddleElided(painter, title, systemFont(13, QFont::DemiBold),
                         {tile.left() + 12, tile.top() + 34, inner, 18}, titleColour);
        drawMiddleElided(painter, detail, systemFont(11.5),
                         {tile.left() + 12, tile.top() + 53, inner, 16}, detailColour);
    }
}

// The file tile asks for a file chooser and never goes through `onPick`, since its listed source
// has no usable path. Other tiles report their source, and neither way alters `selected`.
void MusicTiles::mousePressEvent(QMouseEvent* event)
{
    const std::optional<std::size_t> index = tileAt(event->position());
    if (!index || event->button() != Qt::LeftButton)
        return;
    const MusicLook::Source source = items()[*index];
    if (source.kind == MusicLook::Source::Kind::file) {
        if (onChooseOther)
            onChooseOther();
    } else if (onPick) {
        onPick(source);
    }
}

void MusicTiles::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(tileAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

MusicPanel::MusicPanel(MusicLook look, QWidget* parent)
    : BrandView(parent), look_(std::move(look)), onSwitch_(new BrandSwitch(look_.on, this)),
      tiles_(new MusicTiles(this)), volSlider_(new BrandSlider(this)),
      duckSwitch_(new BrandSwitch(look_.duck, this)), fadeSwitch_(new BrandSwitch(look_.fade, this))
{
    const double w = panelWidth;
    const double inner = w - 2 * musicMargin;
    // The fixed offsets below already allow 32 points for the subtitle. A translation that
    // measures 48 gives 16, which moves every control and label down and makes the panel taller by
    // the same amount.
    subExtra_ = std::max(0.0, textHeight(musicSubText(), 12, inner) - 32);
    const double s = subExtra_;
    // The last switch ends at s + 418 + 26 = s + 444, which leaves 18 points below it.
    resize(int(w), int(s + 462));
    onSwitch_->setGeometry(QRectF(w - 68, s + 86, 46, 26).toRect());
    tiles_->setGeometry(QRectF(musicMargin, s + 154, inner, 156).toRect());
    volSlider_->setGeometry(QRectF(musicMargin, s + 346, inner, 22).toRect());
    duckSwitch_->setGeometry(QRectF(w - 68, s + 384, 46, 26).toRect());
    fadeSwitch_->setGeometry(QRectF(w - 68, s + 418, 46, 26).toRect());
    volSlider_->setRange({MusicLook::volumeRange.lower, MusicLook::volumeRange.upper});
    onSwitch_->setAccessibleName(L10n::text(QStringLiteral("Background music")));
    duckSwitch_->setAccessibleName(L10n::text(QStringLiteral("Quieter while you speak")));
    fadeSwitch_->setAccessibleName(L10n::text(QStringLiteral("Fade in and out")));
    volSlider_->setAccessibleName(L10n::text(QStringLiteral("Volume")));

    // The controls live inside the panel, so their callbacks never outlive it.
    onSwitch_->onChange = [this](bool on) {
        // Each callback starts from `look_`, the last look the owner set. An owner that takes a
        // change without calling `setLook` would get the old value of that field back with the
        // next change.
        MusicLook next = look_;
        next.on = on;
        report(next, false);
    };
    tiles_->onPick = [this](const MusicLook::Source& source) {
        MusicLook next = look_;
        // Picking a track also turns the music on, so one click is enough to hear a choice while
        // the switch is off.
        next.on = true;
        next.source = source;
        report(next, false);
    };
    tiles_->onChooseOther = [this] {
        if (onPickFile)
            onPickFile();
    };
    volSlider_->onChange = [this](double value, bool dragging) {
        MusicLook next = look_;
        next.volume = value;
        // The slider is the one control that passes on whether a drag is under way, so the owner
        // can tell passing values from the final one; the others always report false.
        report(next, dragging);
    };
    duckSwitch_->onChange = [this](bool on) {
        MusicLook next = look_;
        next.duck = on;
        report(next, false);
    };
    fadeSwitch_->onChange = [this](bool on) {
        MusicLook next = look_;
        next.fade = on;
        report(next, false);
    };
    // Brings the controls to the first look through the same path as later updates. The argument
    // is the member itself, so `setLook` must go on working when both are the same object.
    setLook(look_);
}

void MusicPanel::report(MusicLook next, bool dragging)
{
    if (onChange)
        onChange(next, dragging);
}

void MusicPanel::setLook(const MusicLook& look)
{
    look_ = look;
    onSwitch_->setOn(look.on);
    // With the music off no tile is marked, though the source stays in `look_` and is marked again
    // once the music is on.
    tiles_->selected = look.on ? std::optional(look.source) : std::nullopt;
    // Shows the last part of the path, so "/home/me/song.mp3" becomes "song.mp3". Choosing a
    // built-in track clears the name and the file tile returns to its hint.
    tiles_->fileName =
        look.source.kind == MusicLook::Source::Kind::file
            ? std::optional(QFileInfo(QString::fromStdString(look.source.value)).fileName())
            : std::nullopt;
    volSlider_->setValue(look.volume);
    duckSwitch_->setOn(look.duck);
    fadeSwitch_->setOn(look.fade);
    // The main switch and the tiles are left out on purpose of the rule: they must stay usable
    // while the music is off, as either of them can turn it on.
    for (QWidget* view : std::initializer_list<QWidget*>{volSlider_, duckSwitch_, fadeSwitch_})
        view->setEnabled(look.on);
    PanelFade::setAlpha(*volSlider_, look.on ? 1 : dimmedSliderAlpha);
    PanelFade::setAlpha(*duckSwitch_, look.on ? 1 : dimmedAlpha);
    PanelFade::setAlpha(*fadeSwitch_, look.on ? 1 : dimmedAlpha);
    // Kept for `paintEvent`, which draws the labels of the dependent controls itself and fades
    // them along with their switches. The slider has a slightly lower alpha of its own.
    dependentAlpha_ = look.on ? 1 : dimmedAlpha;
    for (QWidget* view :
         std::initializer_list<QWidget*>{onSwitch_, tiles_, volSlider_, duckSwitch_, fadeSwitch_})
        view->update();
    update();
}

void MusicPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), resolve(Brand::paper));
    const double w = width();
    const double inner = w - 2 * musicMargin;
    const double s = subExtra_;
    const BrandText title{L10n::text(QStringLiteral("Music")), systemFont(15, QFont::DemiBold),
                          resolve(Brand::ink)};
    title.drawElided(painter, {musicMargin, 20}, inner);
    WrappedText(musicSubText(), systemFont(12), inner)
        .draw(painter, {musicMargin, 42}, resolve(Brand::mute));
    // The opacity is put back to 1 after each label, or the dimming of one would carry over to
    // whatever is painted next.
    const auto label = [&](const char* key, double y, double width, const QFont& font,
                           const Brand::DynamicColor& colour, double alpha) {
        painter.setOpacity(alpha);
        BrandText{L10n::text(QString::fromUtf8(key)), font, resolve(colour)}.drawFitted(
            painter, {musicMargin, y}, width, 9);
        painter.setOpacity(1);
    };
    // The width w - 104 ends the label at w - 82, which is 14 points before the switch at w - 68.
    // The three switch labels share this width and sit 4 points below the top of their switch.
    label("Background music", s + 90, w - 104, systemFont(13), Brand::ink, 1);
    painter.fillRect(QRectF(musicMargin, s + 124, inner, 1), resolve(Brand::line));
    label("Track", s + 132, inner, systemFont(12, QFont::DemiBold), Brand::ink2, 1);
    // This and the two labels below belong to controls that are disabled while the music is off,
    // so they take the dependent alpha; the labels above stay at full strength.
    label("Volume", s + 326, inner, systemFont(12, QFont::DemiBold), Brand::ink2, dependentAlpha_);
    label("Quieter while you speak", s + 388, w - 104, systemFont(13), Brand::ink, dependentAlpha_);
    label("Fade in and out", s + 422, w - 104, systemFont(13), Brand::ink, dependentAlpha_);
}

} // namespace zevrin
