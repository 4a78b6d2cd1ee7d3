/*
 * Draws the save choices and keeps them in step with one `options` value. A click on a tile or a
 * flip of the switch writes one field and goes through `changed`, where `sync` rebuilds what is
 * shown before the owner is told. `sync` works out the display from the stored options, the source
 * size and the length, so the panel may show another choice than the one stored. Child widgets are
 * placed in `layoutParts` while headings and notes are painted straight onto the panel, so the
 * vertical offsets in both must be changed together.
 */
#include "Editor/ExportPanel.h"

#include "Editor/ControlAlpha.h"
#include "Editor/EditorLabel.h"
#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr double exportMargin = 22;
constexpr double tileGap = 8;
constexpr double dimmedSwitch = 0.45;

QString subText()
{
    return L10n::text("Saved next to the recording.");
}

QString smallSubText()
{
    return L10n::text("HEVC: about half the size, same quality. Plays on Macs, iPhones and video "
                      "sites; some Windows PCs need an extra codec.");
}

// The width 286 is what `paintEvent` wraps this text at: 380 less two margins of 22 gives 336,
// less 50. If the margin, the panel width or that 50 changes, this number has to follow, or the
// panel gets a height that does not match the drawn text.
double smallSubHeight()
{
    return textHeight(smallSubText(), 11.5, 286);
}

// Multiplies the alpha the colour already has instead of replacing it, so a half-clear colour
// dimmed by 0.4 ends at 0.2.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(double(color.alphaF()) * alpha));
    return color;
}

// The translated text with each "%d" in turn replaced by the next number.
QString withNumbers(QString text, std::initializer_list<int> numbers)
{
    // The search goes on behind the digits just put in, so each number fills the next place in
    // reading order. With 640, 360 and 12, "%d × %d, %d frames" becomes "640 × 360, 12 frames". A
    // translation with fewer places ends the loop and the remaining numbers are dropped.
    qsizetype at = 0;
    for (int n : numbers) {
        at = text.indexOf(QStringLiteral("%d"), at);
        if (at < 0)
            break;
        const QString digits = QString::number(n);
        text.replace(at, 2, digits);
        at += digits.size();
    }
    return text;
}

// The order is a contract: the panel uses a tile's index to look up `ExportOptions::allSizes` and
// casts the size's enum value back to a tile index. A new size must take the same position in all
// three.
std::vector<TextTiles::Item> sizeItems(QSize source)
{
    return {{L10n::text("As recorded"), QString::number(source.width()) +
                                            QStringLiteral(" \u00D7 ") +
                                            QString::number(source.height())},
            {QStringLiteral("1080p"), L10n::text("Full HD")},
            {QStringLiteral("720p"), L10n::text("HD, smaller")}};
}

} // namespace

// --- TextTiles --------------------------------------------------------------------------------

TextTiles::TextTiles(std::vector<Item> tileItems, std::vector<bool> tileEnabled, QWidget* parent)
    : BrandView(parent), items(std::move(tileItems)), enabled(std::move(tileEnabled))
{
    setMouseTracking(true);
}

// Splits the width evenly after taking out the gaps. Three tiles in 336 points are (336 - 16) / 3
// = 106.67 wide and start at 0, 114.67 and 229.33. Counting at least one tile keeps the division
// valid for an empty row.
QRectF TextTiles::tileRect(size_t index) const
{
    const double n = double(std::max<size_t>(items.size(), 1));
    const double w = (width() - (n - 1) * tileGap) / n;
    return {(w + tileGap) * double(index), 0, w, double(height())};
}

// A tile without an entry in `enabled` counts as disabled, here and in painting, so a short list
// is never read past its end. The gaps between tiles belong to none.
std::optional<size_t> TextTiles::tileAt(QPointF p) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (tileRect(i).contains(p) && i < enabled.size() && enabled[i])
            return i;
    return std::nullopt;
}

// The 12 points taken off leave 6 free on each side, so a tile 106.67 wide has 94.67 for its
// title. The size is tested before the text is measured, so the loop ends at 9 whatever the width
// is then.
double TextTiles::titlePoints(const QString& title, double tileWidth)
{
    double points = 13;
    while (points > 9 && BrandText{title, systemFont(points, QFont::DemiBold), {}}.size().width() >
                             tileWidth - 12)
        points -= 0.5;
    return points;
}

void TextTiles::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<size_t> index = tileAt(event->position()); index && onPick)
        onPick(*index);
}

void TextTiles::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(tileAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TextTiles::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < items.size(); ++i) {
        const QRectF r = tileRect(i);
        const bool chosen = selected == i;
        const double a = i < enabled.size() && enabled[i] ? 1 : 0.4;
        BrandPaint::fillRounded(painter, r, 10, resolve(chosen ? Brand::ink : Brand::soft));
        const QColor titleColor = withAlpha(resolve(chosen ? Brand::paper : Brand::ink), a);
        // The subtitle of the chosen tile has a fixed alpha of 0.7 on the dark fill; only the
        // other tiles use the enabled or disabled alpha here.
        const QColor subColor =
            chosen ? withAlpha(resolve(Brand::paper), 0.7) : withAlpha(resolve(Brand::mute), a);
        const BrandText title{items[i].title,
                              systemFont(titlePoints(items[i].title, r.width()), QFont::DemiBold),
                              titleColor};
        const BrandText sub{items[i].sub, monospacedDigitFont(11, QFont::Normal), subColor};
        title.draw(painter, {r.center().x() - title.size().width() / 2, r.top() + 9});
        sub.draw(painter, {r.center().x() - sub.size().width() / 2, r.top() + 28});
    }
}

// --- ExportPanel ------------------------------------------------------------------------------

ExportPanel::ExportPanel(ExportOptions startOptions, QSize source, double seconds,
                         bool hevcAvailable, QWidget* parent)
    : BrandView(parent), options(startOptions), source_(source), seconds_(seconds),
      hevcAvailable_(hevcAvailable),
      sizes_(new TextTiles(sizeItems(source), {true, false, false}, this)),
      formats_(new TextTiles({{L10n::text("Video"), QStringLiteral("MP4")},
                              {L10n::text("GIF"), L10n::text("Loops, no sound")}},
                             {true, seconds <= gifLimitSeconds}, this)),
      smallSwitch_(new BrandSwitch(false, this)),
      saveButton_(new PillButton(
          L10n::text("Save video"), PillButton::Style::primary,
          [this] {
              if (onSave)
                  onSave();
          },
          this))
{
    const std::vector<ExportOptions::Size> offered =
        ExportOptions::offered(source.width(), source.height());
    // Replaces the flags the row was made with by what this source really offers. The write is
    // unchecked, so the row needs at least one flag for each entry of `allSizes`.
    for (size_t i = 0; i < ExportOptions::allSizes.size(); ++i)
        sizes_->enabled[i] =
            std::find(offered.begin(), offered.end(), ExportOptions::allSizes[i]) != offered.end();
    sizes_->onPick = [this](size_t index) {
        options.size = ExportOptions::allSizes[index];
        changed();
    };
    // Index 1 is the GIF tile, the second in the list given to `formats_` above; reordering that
    // list would swap the meaning of a click.
    formats_->onPick = [this](size_t index) {
        options.gif = index == 1;
        changed();
    };
    smallSwitch_->onChange = [this](bool on) {
        options.smaller = on;
        changed();
    };
    // The base height of 396 has room for a one-line subtitle and 46 points of HEVC text; only
    // what goes beyond that is added. If the HEVC text measures 60 and the subtitle fits, the
    // height is 396 + 14 = 410. It must be set before `sync`, which places the children from the
    // panel's width and height.
    resize(int(panelWidth), int(396 + subExtra() + std::max(smallSubHeight() - 46, 0.0)));
    sync();
}

// How far everything below the subtitle moves down when its translation wraps. One line is taken
// as 16 points, so a measured height of 30 gives 14 and a single line gives 0.
double ExportPanel::subExtra() const
{
    return std::max(textHeight(subText(), 12, panelWidth - 2 * exportMargin) - 16, 0.0);
}

// Uses the same limit as the enabled flag of the GIF tile, so the panel never shows a disabled GIF
// tile as chosen.
bool ExportPanel::gifShown() const
{
    return options.gif && seconds_ <= gifLimitSeconds;
}

// The panel is brought up to date first, so an owner that reads it from `onChange` sees the note,
// alpha and title that belong to the new options.
void ExportPanel::changed()
{
    sync();
    if (onChange)
        onChange(options);
}

void ExportPanel::sync()
{
    const std::vector<ExportOptions::Size> offered =
        ExportOptions::offered(source_.width(), source_.height());
    // A stored size this source does not offer is shown as the original size; `options.size` keeps
    // its value.
    const ExportOptions::Size shown =
        std::find(offered.begin(), offered.end(), options.size) != offered.end()
            ? options.size
            : ExportOptions::Size::original;
    sizes_->selected = size_t(shown);
    sizes_->update();
    const bool gif = gifShown();
    formats_->selected = gif ? 1 : 0;
    formats_->update();
    // The switch belongs to video alone: choosing GIF dims it even where HEVC is available.
    const bool smallOffered = !gif && hevcAvailable_;
    smallSwitch_->setOn(options.smaller && smallOffered);
    smallSwitch_->setEnabled(smallOffered);
    smallAlpha_ = smallOffered ? 1 : dimmedSwitch;
    setControlAlpha(smallSwitch_, smallAlpha_);
    saveButton_->setTitle(gif ? L10n::text("Save GIF") : L10n::text("Save video"));
    // The length note comes first and shows whatever format is stored. Past the limit `gif` is
    // false, so the two notes never compete.
    if (seconds_ > gifLimitSeconds) {
        note_ = L10n::text("GIF is for clips up to a minute. Cut this one shorter to make a GIF.");
    } else if (gif) {
        const ExportOptions::Pixels size = options.gifSize(source_.width(), source_.height());
        note_ = withNumbers(
            L10n::text("%d × %d, %d frames a second, loops. Good for docs, chats and READMEs."),
            {size.width, size.height, ExportOptions::gifFPS});
    } else {
        note_.clear();
    }
    // Has to come after `setTitle`, because the save button's width is taken from its label.
    layoutParts();
    update();
}

void ExportPanel::resizeEvent(QResizeEvent* event)
{
    layoutParts();
    BrandView::resizeEvent(event);
}

// Tiles and switch hang from the top and move with the subtitle's extra height, while the save
// button hangs from the bottom edge, so extra HEVC text lands in the space between them.
void ExportPanel::layoutParts()
{
    const double w = width() - 2 * exportMargin;
    const double e = subExtra();
    const double h = height();
    sizes_->setGeometry(QRectF(exportMargin, 96 + e, w, 52).toRect());
    formats_->setGeometry(QRectF(exportMargin, 184 + e, w, 52).toRect());
    smallSwitch_->setGeometry(QRectF(exportMargin + w - 46, 250 + e, 46, 26).toRect());
    // The label gets 18 points on each side, with 120 as the least width. A label of 71.2 gives 72
    // + 36 = 108 and so 120; one of 100.5 gives 137. The right edge stays on the margin.
    const double b = std::max(std::ceil(saveButton_->label().size().width()) + 36, 120.0);
    saveButton_->setGeometry(QRectF(exportMargin + w - b, h - 60, b, 38).toRect());
}

void ExportPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), resolve(Brand::paper));
    const double w = width() - 2 * exportMargin;
    const double e = subExtra();
    BrandText{L10n::text("Save video"), systemFont(15, QFont::DemiBold), resolve(Brand::ink)}
        .drawElided(painter, {exportMargin, 20}, w);
    WrappedText(subText(), systemFont(12), w)
        .draw(painter, {exportMargin, 42}, resolve(Brand::mute));
    const QColor label = resolve(Brand::ink2);
    BrandText{L10n::text("Size"), systemFont(12, QFont::DemiBold), label}.draw(
        painter, {exportMargin, 74 + e});
    BrandText{L10n::text("Format"), systemFont(12, QFont::DemiBold), label}.draw(
        painter, {exportMargin, 162 + e});
    // Taking off 60 keeps the label 14 points clear of the switch, which fills the last 46 points
    // of the row.
    BrandText{L10n::text("Smaller file"), systemFont(13),
              withAlpha(resolve(Brand::ink), smallAlpha_)}
        .drawElided(painter, {exportMargin, 254 + e}, w - 60);
    WrappedText(smallSubText(), systemFont(11.5), w - 50)
        .draw(painter, {exportMargin, 276 + e}, withAlpha(resolve(Brand::mute), smallAlpha_));
    if (!note_.isEmpty()) {
        const double b = saveButton_->width();
        // The note wraps beside the save button, starting level with its top. With a button of 120
        // it has 336 - 120 - 14 = 202 points, so a longer button title leaves it less room.
        WrappedText(note_, systemFont(11.5), w - b - 14)
            .draw(painter, {exportMargin, height() - 60.0}, resolve(Brand::mute));
    }
}

} // namespace zevrin
