/*
 * Lays out a caption as white lines on a dark rounded box near the bottom of a picture, then
 * paints it through a painter or into a transparent image cropped to the box. Both ways use the
 * same layout step, so crop and drawing agree when text, picture size, font and resolution match.
 * Burn finds the caption for a time and keeps the last plate it made, so successive frames of one
 * caption reuse it. Its full-size picture is built from that plate only when asked for.
 */
#include "Export/CaptionArt.h"

#include "Foundation/SystemFont.h"
#include "Platform/Graphics/ImageOps.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zevrin::CaptionArt {

namespace {

QFont fontAt(const QFont& base, double pixels, const QPaintDevice& device)
{
    QFont font = base;
    // Pixels become points at the device's resolution: 48 pixels at 96 dpi give 36 points. The
    // floor of 1 prevents a division by zero.
    font.setPointSizeF(pixels * 72.0 / std::max(1, device.logicalDpiY()));
    font.setWeight(QFont::DemiBold);
    return font;
}

double widest(const QStringList& lines, const QFontMetricsF& metrics)
{
    double most = 0;
    for (const QString& line : lines)
        most = std::max(most, metrics.horizontalAdvance(line));
    return most;
}

} // namespace

QFont baseFont()
{
    // The 13 here is only a starting value, since fontAt replaces the size before anything is
    // measured or drawn.
    return systemFont(13, QFont::DemiBold);
}

std::optional<Layout> layout(const QString& text, QSizeF picture, const QFont& base,
                             const QPaintDevice& device)
{
    Layout out;
    for (const std::string& line : Captions::lines(text.toStdString(), lineChars))
        out.lines.append(QString::fromStdString(line));
    const double w = picture.width();
    const double h = picture.height();
    if (out.lines.isEmpty() || w <= 10 || h <= 10)
        return std::nullopt;
    out.fontSize = std::max(9.0, 0.045 * h);
    const double most =
        widest(out.lines, QFontMetricsF(fontAt(base, out.fontSize, device), &device));
    // The box may take 86% of the width, and 1.2 font sizes of that are its side padding. At 1920
    // x 1080 the font starts at 48.6, leaving about 1593 pixels; a line measuring 2000 shrinks it
    // to about 38.7, which may also go below the floor of 9.
    const double room = 0.86 * w - 1.2 * out.fontSize;
    if (most > room)
        out.fontSize *= room / most;
    // In a very narrow picture the padding alone exceeds the room, which makes the size negative.
    // Width 11 with font size 9 gives 9.46 - 10.8.
    if (!(out.fontSize > 0))
        return std::nullopt;
    out.font = fontAt(base, out.fontSize, device);
    const QFontMetricsF metrics(out.font, &device);
    out.lineH = std::ceil(metrics.ascent() + metrics.descent() + 0.12 * out.fontSize);
    const double padX = 0.6 * out.fontSize;
    out.padY = 0.32 * out.fontSize;
    const double boxW = widest(out.lines, metrics) + 2 * padX;
    const double boxH = 2 * out.padY + double(out.lines.size()) * out.lineH;
    out.box = QRectF((w - boxW) / 2, h - 0.06 * h - boxH, boxW, boxH);
    return out;
}

void draw(QPainter& painter, const QString& text, QSizeF picture, const QFont& base)
{
    if (!painter.device())
        return;
    const std::optional<Layout> laid = layout(text, picture, base, *painter.device());
    if (!laid)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double corner = 0.28 * laid->fontSize;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.04f, 0.04f, 0.04f, 0.78f));
    painter.drawRoundedRect(laid->box, corner, corner);
    painter.setFont(laid->font);
    painter.setPen(Qt::white);
    const QFontMetricsF metrics(laid->font, painter.device());
    const double textH = metrics.ascent() + metrics.descent();
    for (qsizetype i = 0; i < laid->lines.size(); ++i) {
        const double top =
            laid->box.top() + laid->padY + double(i) * laid->lineH + (laid->lineH - textH) / 2;
        // The width was measured from the same font, and TextDontClip keeps glyphs that overhang
        // it whole.
        painter.drawText(QRectF(laid->box.left(), top, laid->box.width(), textH),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, laid->lines[i]);
    }
    painter.restore();
}

std::optional<Plate> plate(const QString& text, QSize size, const QFont& base)
{
    // The device only lends its resolution to the layout.
    const QImage probe(1, 1, ImageOps::format);
    const std::optional<Layout> laid = layout(text, QSizeF(size), base, probe);
    if (!laid)
        return std::nullopt;
    // Two extra pixels, rounded outwards, keep the box's smoothed edges; the cut keeps the plate
    // inside the picture.
    const QRect area =
        laid->box.adjusted(-2, -2, 2, 2).toAlignedRect().intersected(QRect(QPoint(), size));
    if (area.width() <= 0 || area.height() <= 0)
        return std::nullopt;
    QImage drawn(area.size(), ImageOps::format);
    if (drawn.isNull())
        return std::nullopt;
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        // Shifts picture coordinates so that the crop's corner lands on the image's origin.
        painter.translate(-area.topLeft());
        draw(painter, text, QSizeF(size), base);
    }
    return Plate{std::move(drawn), area.topLeft()};
}

QImage wholePicture(const Plate& plate, QSize size)
{
    QImage whole(size, ImageOps::format);
    if (whole.isNull())
        return {};
    whole.fill(Qt::transparent);
    const QRect area = QRect(plate.at, plate.image.size()).intersected(whole.rect());
    // Columns of the plate lying left of the picture: a plate at x = -3 starts copying from its
    // column 3. Copying as QRgb relies on four bytes per pixel in both images.
    const int dx = area.left() - plate.at.x();
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(plate.image.constScanLine(y - plate.at.y())) + dx,
                    area.width(), reinterpret_cast<QRgb*>(whole.scanLine(y)) + area.left());
    return whole;
}

QImage image(const QString& text, QSize size, const QFont& base)
{
    const std::optional<Plate> drawn = plate(text, size, base);
    return drawn ? wholePicture(*drawn, size) : QImage();
}

std::optional<QImage> PlateSource::image(double t) const
{
    const std::optional<Plate> drawn = plate(t);
    if (!drawn)
        return std::nullopt;
    QImage whole = wholePicture(*drawn, pictureSize());
    return whole.isNull() ? std::nullopt : std::optional(std::move(whole));
}

void layPlate(QImage& image, const Plate& plate, QSize made)
{
    if (plate.image.isNull() || made.isEmpty())
        return;
    if (image.size() == made) {
        ImageOps::over(image, plate.image, plate.at);
        return;
    }
    // Each axis scales separately: a plate made for 1920 x 1080 at (400, 900) lands at (200, 450)
    // on 960 x 540.
    const double sx = double(image.width()) / made.width();
    const double sy = double(image.height()) / made.height();
    ImageOps::over(image, plate.image,
                   QRectF(plate.at.x() * sx, plate.at.y() * sy, plate.image.width() * sx,
                          plate.image.height() * sy));
}

Burn::Burn(const std::vector<Caption>& captions, QSize size) : size_(size), base_(baseFont())
{
    items_.reserve(captions.size());
    for (const Caption& caption : captions)
        items_.push_back({caption.start, caption.end, QString::fromStdString(caption.text)});
}

// The caller must hold lock_ for as long as it uses the pointer, because a later call may replace
// the entry.
Burn::Cached* Burn::cachedAt(double t) const
{
    const auto found = std::find_if(items_.begin(), items_.end(), [t](const Item& item) {
        // The end is excluded, so of captions 2–4 and 4–6 the second owns time 4. Where captions
        // overlap, the earlier in the list wins.
        return item.start <= t && t < item.end;
    });
    if (found == items_.end())
        return nullptr;
    const auto index = size_t(found - items_.begin());
    if (!cached_ || cached_->index != index) {
        // An empty plate is stored too, so a caption that cannot be drawn is not laid out again
        // for each frame.
        cached_ = Cached{index, CaptionArt::plate(found->text, size_, base_), QImage()};
        ++renders_;
    }
    return &*cached_;
}

std::optional<Plate> Burn::plate(double t) const
{
    MutexLock hold(lock_);
    const Cached* cached = cachedAt(t);
    return cached ? cached->plate : std::nullopt;
}

std::optional<QImage> Burn::image(double t) const
{
    MutexLock hold(lock_);
    Cached* cached = cachedAt(t);
    if (!cached || !cached->plate)
        return std::nullopt;
    // If this fails the picture stays null, and the next request tries again.
    if (cached->whole.isNull())
        cached->whole = wholePicture(*cached->plate, size_);
    if (cached->whole.isNull())
        return std::nullopt;
    return cached->whole;
}

int Burn::renders() const
{
    MutexLock hold(lock_);
    return renders_;
}

} // namespace zevrin::CaptionArt
