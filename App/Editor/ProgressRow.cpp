/*
 * Formats a save's progress as text and paints it above a rounded track, with the filled part
 * drawn over the track in the same shape.
 */
#include "Editor/ProgressRow.h"

#include "Editor/EditorLabel.h"
#include "Foundation/Localization/L10n.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr double progressTrackTop = 24;
constexpr double progressTrackHeight = 6;

} // namespace

ProgressRow::ProgressRow(QWidget* parent) : BrandView(parent) {}

QString ProgressRow::text() const
{
    // The finite test comes before the cast below, since converting NaN or infinity to an integer
    // is undefined.
    const double percent = std::isfinite(value) ? std::round(value * 100) : 0;
    return (label.isEmpty() ? L10n::text("Saving…") : label) + QStringLiteral(" ") +
           QString::number(qint64(percent)) + QStringLiteral(" %");
}

double ProgressRow::barWidth(double fraction, double rowWidth)
{
    const double v = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
    // In a row 200 wide, 0.46 gives 92, while 0.01 gives 2 and is raised to 6. At that minimum the
    // width equals the height, so the rounded ends meet in a full circle.
    return std::max(rowWidth * v, progressTrackHeight);
}

void ProgressRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BrandText shown{text(), monospacedDigitFont(12, QFont::Medium), resolve(Brand::ink2)};
    shown.draw(painter, {0, 0});
    const double w = width();
    const double radius = progressTrackHeight / 2;
    BrandPaint::fillRounded(painter, QRectF(0, progressTrackTop, w, progressTrackHeight), radius,
                            resolve(Brand::soft2));
    BrandPaint::fillRounded(painter,
                            QRectF(0, progressTrackTop, barWidth(value, w), progressTrackHeight),
                            radius, resolve(Brand::ink));
}

} // namespace zevrin
