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
    const double room = 0.86 * w - 1.2 * out.fontSize;
    if (most > room)
        out.fontSize *= room / most;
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
        painter.drawText(QRectF(laid->box.left(), top, laid->box.width(), textH),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, laid->lines[i]);
    }
    painter.restore();
}

QImage image(const QString& text, QSize size, const QFont& base)
{
    // The device only lends its resolution to the layout.
    const QImage probe(1, 1, ImageOps::format);
    const std::optional<Layout> laid = layout(text, QSizeF(size), base, probe);
    if (!laid)
        return {};
    const QRect area =
        laid->box.adjusted(-2, -2, 2, 2).toAlignedRect().intersected(QRect(QPoint(), size));
    if (area.width() <= 0 || area.height() <= 0)
        return {};
    QImage plate(area.size(), ImageOps::format);
    if (plate.isNull())
        return {};
    plate.fill(Qt::transparent);
    {
        QPainter painter(&plate);
        painter.translate(-area.topLeft());
        draw(painter, text, QSizeF(size), base);
    }
    QImage whole(size, ImageOps::format);
    if (whole.isNull())
        return {};
    whole.fill(Qt::transparent);
    for (int y = 0; y < area.height(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(plate.constScanLine(y)), area.width(),
                    reinterpret_cast<QRgb*>(whole.scanLine(area.top() + y)) + area.left());
    return whole;
}

Burn::Burn(const std::vector<Caption>& captions, QSize size) : size_(size), base_(baseFont())
{
    items_.reserve(captions.size());
    for (const Caption& caption : captions)
        items_.push_back({caption.start, caption.end, QString::fromStdString(caption.text)});
}

std::optional<QImage> Burn::image(double t) const
{
    const auto found = std::find_if(items_.begin(), items_.end(), [t](const Item& item) {
        return item.start <= t && t < item.end;
    });
    if (found == items_.end())
        return std::nullopt;
    const auto index = size_t(found - items_.begin());
    MutexLock hold(lock_);
    if (!cached_ || cached_->index != index) {
        cached_ = Cached{index, CaptionArt::image(found->text, size_, base_)};
        ++renders_;
    }
    if (cached_->image.isNull())
        return std::nullopt;
    return cached_->image;
}

int Burn::renders() const
{
    MutexLock hold(lock_);
    return renders_;
}

} // namespace zevrin::CaptionArt
