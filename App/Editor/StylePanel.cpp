/*
 * Draws the style panel and keeps its controls and one `look` in step. A control's callback copies
 * `look`, alters one field and passes the copy to `change()`, which limits the numbers, stores it,
 * and hands `gesture` a block that refreshes the controls through `sync()` and then tells the
 * owner. Headings, row labels and notes are painted by the panel itself while the controls are
 * child widgets, so `layoutParts()` and `paintEvent()` must agree on every vertical position.
 */
#include "Editor/StylePanel.h"

#include "Editor/PanelParts.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Localization/L10n.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr double styleMargin = 22;

QString styleSubText()
{
    return L10n::text(QStringLiteral("How the saved video looks. Kept for your next videos."));
}

const char* const rowKeys[3] = {"Shadow", "Click rings", "Highlight the pointer"};

QColor swatchColour(const VideoLook::Colour& c)
{
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), 1.0f);
}

double clamp(double value, VideoLook::Range range)
{
    // Written so that a value at or below the lower end (or not a number) becomes the lower end.
    return value > range.lower ? std::min(value, range.upper) : range.lower;
}

} // namespace

LookSwatchRow::LookSwatchRow(QWidget* parent) : BrandView(parent)
{
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
}

QRectF LookSwatchRow::swatchRect(size_t index) const
{
    const auto n = double(VideoLook::allBackgrounds.size());
    // Spreads the squares so that the first and last touch the row's ends. In a row too narrow for
    // that the gap stays at 4 and the last squares run past the right edge instead of overlapping.
    const double gap = std::max((width() - n * d) / (n - 1), 4.0);
    return {(gap + d) * double(index), (height() - d) / 2, d, d};
}

std::optional<VideoLook::Background> LookSwatchRow::backgroundAt(QPointF point) const
{
    for (size_t i = 0; i < VideoLook::allBackgrounds.size(); ++i)
        if (swatchRect(i).adjusted(-3, -3, 3, 3).contains(point))
            return VideoLook::allBackgrounds[i];
    return std::nullopt;
}

void LookSwatchRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < VideoLook::allBackgrounds.size(); ++i) {
        const VideoLook::Background background = VideoLook::allBackgrounds[i];
        const QRectF square = swatchRect(i);
        // Leaves room for the selection ring: its 2-wide pen reaches 1.5 into the square, and the
        // disc's outline begins at 2.5, so a gap of 1 stays between them.
        const QRectF disc = square.adjusted(3, 3, -3, -3);
        const std::vector<VideoLook::Colour> ends = colors(background);
        painter.setPen(Qt::NoPen);
        // The number of colours picks the fill: two or more give a gradient of the first two, one
        // a flat disc, none a paper disc with a slash.
        if (ends.size() >= 2) {
            // From the lower left to the upper right.
            QLinearGradient gradient(disc.bottomLeft(), disc.topRight());
            gradient.setColorAt(0, swatchColour(ends[0]));
            gradient.setColorAt(1, swatchColour(ends[1]));
            painter.setBrush(gradient);
        } else if (ends.size() == 1) {
            painter.setBrush(swatchColour(ends[0]));
        } else {
            painter.setBrush(resolve(Brand::paper));
        }
        painter.drawEllipse(disc);
        if (ends.empty()) {
            painter.setPen(QPen(resolve(Brand::mute), 1.2));
            painter.drawLine(QPointF(disc.left() + 4, disc.bottom() - 4),
                             QPointF(disc.right() - 4, disc.top() + 4));
        }
        // The brush must be off here, or this second ellipse would paint over the gradient or the
        // slash.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(resolve(Brand::edge), 1));
        painter.drawEllipse(disc);
        if (background == selected) {
            painter.setPen(QPen(resolve(Brand::ink), 2));
            painter.drawEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

void LookSwatchRow::mousePressEvent(QMouseEvent* event)
{
    const std::optional<VideoLook::Background> picked = backgroundAt(event->position());
    if (!picked || event->button() != Qt::LeftButton)
        return;
    // The ring moves before the owner hears of the pick. Picking the background already selected
    // is reported too.
    selected = *picked;
    update();
    if (onPick)
        onPick(*picked);
}

void LookSwatchRow::mouseMoveEvent(QMouseEvent* event)
{
    bool over = false;
    for (size_t i = 0; i < VideoLook::allBackgrounds.size(); ++i)
        over = over || swatchRect(i).contains(event->position());
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

StylePanel::StylePanel(VideoLook startLook, bool events, bool pointer, QWidget* parent)
    : BrandView(parent), look(startLook), hasEvents_(events), hasPointer_(pointer),
      swatches_(new LookSwatchRow(this)), padSlider_(new BrandSlider(this)),
      cornerSlider_(new BrandSlider(this))
{
    // The ranges come before `sync()` at the end of the constructor, which hands the sliders their
    // first values.
    padSlider_->setRange({VideoLook::paddingRange.lower, VideoLook::paddingRange.upper});
    cornerSlider_->setRange({VideoLook::cornerRange.lower, VideoLook::cornerRange.upper});
    for (size_t k = 0; k < rows_.size(); ++k) {
        rows_[k] = new BrandSwitch(false, this);
        rows_[k]->setAccessibleName(L10n::text(QString::fromUtf8(rowKeys[k])));
    }
    // These two controls exist only with a pointer, so whatever touches them tests `hasPointer_`
    // first.
    if (hasPointer_) {
        pointerSlider_ = new BrandSlider(this);
        pointerSlider_->setRange({VideoLook::pointerRange.lower, VideoLook::pointerRange.upper});
        smoothSwitch_ = new BrandSwitch(false, this);
        smoothSwitch_->setAccessibleName(L10n::text(QStringLiteral("Smooth pointer movement")));
    }

    // The controls live inside the panel, so their callbacks never outlive it.
    swatches_->onPick = [this](VideoLook::Background background) {
        // Starting from the current `look` keeps every other setting; `false` marks a change made
        // in one step rather than by dragging.
        VideoLook next = look;
        next.background = background;
        change(next, false);
    };
    padSlider_->onChange = [this](double value, bool dragging) {
        VideoLook next = look;
        next.padding = value;
        change(next, dragging);
    };
    cornerSlider_->onChange = [this](double value, bool dragging) {
        VideoLook next = look;
        next.corners = value;
        change(next, dragging);
    };
    // The order must match `rowKeys` and the row numbers in `sync()`, or a switch would change a
    // setting other than the one its label names.
    bool VideoLook::*const fields[3] = {&VideoLook::shadow, &VideoLook::clickRings,
                                        &VideoLook::pointerHalo};
    for (size_t k = 0; k < rows_.size(); ++k)
        rows_[k]->onChange = [this, field = fields[k]](bool on) {
            VideoLook next = look;
            next.*field = on;
            change(next, false);
        };
    if (hasPointer_) {
        pointerSlider_->onChange = [this](double value, bool dragging) {
            VideoLook next = look;
            // Rounds to tenths, the precision `pointerValue()` shows: 1.26 becomes 12.6, then 13,
            // then 1.3.
            next.pointerSize = std::round(value * 10) / 10;
            change(next, dragging);
        };
        smoothSwitch_->onChange = [this](bool on) {
            VideoLook next = look;
            next.smoothPointer = on;
            change(next, false);
        };
    }

    const double inner = panelWidth - 2 * styleMargin;
    // The fixed positions allow 16 for the text under the title; whatever a longer translation
    // needs beyond that moves everything below it down. A text 32 high gives 16, a short one 0. It
    // is measured once, for `panelWidth`, and a later resize does not measure it again.
    subExtra_ = std::max(textHeight(styleSubText(), 12, inner) - 16, 0.0);
    resize(int(panelWidth), int(398 + subExtra_ + (hasPointer_ ? pointerSection : 0)));
    // A widget that is not shown yet gets its resize event later, so the controls are placed here
    // directly.
    layoutParts();
    sync();
}

QString StylePanel::note() const
{
    return hasEvents_
               ? L10n::text(QStringLiteral("Rings and the highlight follow the clicks and pointer "
                                           "saved with the recording."))
               : L10n::text(QStringLiteral(
                     "Clicks weren't saved with this video, so rings and the highlight are off."));
}

QString StylePanel::pointerValue() const
{
    return QString::asprintf("%.1f\u00D7", look.pointerSize);
}

void StylePanel::change(VideoLook next, bool drag)
{
    // All three numbers are limited whichever one changed, so the stored look and the one the
    // owner receives stay within the ranges.
    next.padding = clamp(next.padding, VideoLook::paddingRange);
    next.corners = clamp(next.corners, VideoLook::cornerRange);
    next.pointerSize = clamp(next.pointerSize, VideoLook::pointerRange);
    look = next;
    // The block refers to the local `drag`, so it may only run before `change()` returns. Controls
    // are refreshed first, so the owner's callback finds them matching `look`.
    gesture.run(drag, [&] {
        sync();
        if (onChange)
            onChange(look, drag);
    });
}

void StylePanel::sync()
{
    swatches_->selected = look.background;
    padSlider_->setValue(look.padding);
    cornerSlider_->setValue(look.corners);
    // Padding, corners and shadow depend on a framed look. Without one their controls are disabled
    // and faded but keep showing the stored values, which return to use when a background is
    // chosen.
    const bool framed = look.framed();
    for (BrandSlider* slider : {padSlider_, cornerSlider_}) {
        slider->setEnabled(framed);
        PanelFade::setAlpha(*slider, framed ? 1 : 0.4);
    }
    frameLabelAlpha_ = framed ? 1 : 0.45;
    rows_[0]->setEnabled(framed);
    rowAlpha_[0] = framed ? 1 : 0.45;
    rows_[0]->setOn(look.shadow);
    rows_[1]->setOn(look.clickRings);
    rows_[2]->setOn(look.pointerHalo);
    // Starts at 1 because the shadow row follows the frame, while the other two need recorded
    // events. A switch may therefore show on while it is disabled.
    for (size_t k = 1; k < rows_.size(); ++k) {
        rows_[k]->setEnabled(hasEvents_);
        rowAlpha_[k] = hasEvents_ ? 1 : 0.45;
    }
    for (size_t k = 0; k < rows_.size(); ++k) {
        // The switch takes the same alpha that `paintEvent()` gives its label, so both halves of a
        // row fade together.
        PanelFade::setAlpha(*rows_[k], rowAlpha_[k]);
        rows_[k]->update();
    }
    if (hasPointer_) {
        pointerSlider_->setValue(look.pointerSize);
        smoothSwitch_->setOn(look.smoothPointer);
        pointerSlider_->update();
        smoothSwitch_->update();
    }
    swatches_->update();
    padSlider_->update();
    cornerSlider_->update();
    // The children's updates do not cover the labels, whose alpha may have changed; the panel
    // paints those itself.
    update();
}

void StylePanel::resizeEvent(QResizeEvent* event)
{
    layoutParts();
    BrandView::resizeEvent(event);
}

void StylePanel::layoutParts()
{
    const double w = width() - 2 * styleMargin;
    const double e = subExtra_;
    swatches_->setGeometry(QRectF(styleMargin, 96 + e, w, 30).toRect());
    padSlider_->setGeometry(QRectF(styleMargin, 162 + e, w, 22).toRect());
    cornerSlider_->setGeometry(QRectF(styleMargin, 216 + e, w, 22).toRect());
    // Rows are 34 apart. With no extra text height the third switch starts at 254 + 68 = 322 and
    // its label at 326, so a change to the spacing must be made in `paintEvent()` as well.
    for (size_t k = 0; k < rows_.size(); ++k)
        rows_[k]->setGeometry(
            QRectF(styleMargin + w - 46, 254 + e + 34 * double(k), 46, 26).toRect());
    if (hasPointer_) {
        pointerSlider_->setGeometry(QRectF(styleMargin, 436 + e, w, 22).toRect());
        smoothSwitch_->setGeometry(QRectF(styleMargin + w - 46, 468 + e, 46, 26).toRect());
    }
}

void StylePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), resolve(Brand::paper));
    const double w = width() - 2 * styleMargin;
    const double e = subExtra_;
    const auto label = [&](const QString& text, double y, double width, const QFont& font,
                           const Brand::DynamicColor& colour, double alpha) {
        painter.setOpacity(alpha);
        BrandText{text, font, resolve(colour)}.drawFitted(painter, {styleMargin, y}, width, 9);
        // Full opacity is restored so that a faded label does not fade the lines and notes drawn
        // after it.
        painter.setOpacity(1);
    };
    const QFont heading = systemFont(12, QFont::DemiBold);
    label(L10n::text(QStringLiteral("Style")), 20, w, systemFont(15, QFont::DemiBold), Brand::ink,
          1);
    WrappedText(styleSubText(), systemFont(12), w)
        .draw(painter, {styleMargin, 42}, resolve(Brand::mute));
    label(L10n::text(QStringLiteral("Background")), 74 + e, w, heading, Brand::ink2, 1);
    label(L10n::text(QStringLiteral("Room around")), 142 + e, w, heading, Brand::ink2,
          frameLabelAlpha_);
    label(L10n::text(QStringLiteral("Rounded corners")), 196 + e, w, heading, Brand::ink2,
          frameLabelAlpha_);
    painter.fillRect(QRectF(styleMargin, 246 + e, w, 1), resolve(Brand::line));
    // A label gets `w - 60` and the switch begins at `w - 46`, which leaves 14 free between them.
    for (size_t k = 0; k < rows_.size(); ++k)
        label(L10n::text(QString::fromUtf8(rowKeys[k])), 258 + e + 34 * double(k), w - 60,
              systemFont(13), Brand::ink, rowAlpha_[k]);
    // Follows the last row: 254 + 102 + 4 = 360 without extra height. A panel without the pointer
    // part ends at 398, so the note has 38 to fit in.
    WrappedText(note(), systemFont(11.5), w)
        .draw(painter, {styleMargin, 254 + e + 34 * double(rows_.size()) + 4},
              resolve(Brand::mute));
    if (!hasPointer_)
        return;
    painter.fillRect(QRectF(styleMargin, 402 + e, w, 1), resolve(Brand::line));
    label(L10n::text(QStringLiteral("Pointer size")), 416 + e, w - 60, heading, Brand::ink2, 1);
    QFont digits = systemFont(12);
    digits.setStyleHint(QFont::Monospace);
    painter.setFont(digits);
    painter.setPen(resolve(Brand::mute));
    // Starting at `w - 38` and 60 wide, the box ends at `w + 22`, the right margin, so the value
    // lines up with the right edge of the sliders and switches.
    painter.drawText(QRectF(w - 38, 416 + e, 60, 16), Qt::AlignRight | Qt::AlignVCenter,
                     pointerValue());
    label(L10n::text(QStringLiteral("Smooth pointer movement")), 472 + e, w - 60, systemFont(13),
          Brand::ink, 1);
}

} // namespace zevrin
