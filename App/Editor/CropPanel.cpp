/*
 * Lays out and paints the crop panel, and passes tile picks and button clicks on to its callbacks.
 * It changes no crop itself: the owner sets `crop` and calls `sync()`, which derives the size
 * text, the selected tile and Reset's state. The hint's wrapped height drives the layout, so a
 * longer translation pushes the tiles and buttons down and makes the panel taller from the start.
 */
#include "Editor/CropPanel.h"

#include "Foundation/Localization/L10n.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace zevrin {

namespace {

constexpr double margin = 22;

QString hintKey()
{
    return QStringLiteral("Drag the corners or move the box on the picture. Zoom, captions and "
                          "the camera stay inside it.");
}

} // namespace

// The child callbacks test `onShape`, `onReset` and `onDone` when they fire, since the owner can
// set these only after construction.
CropPanel::CropPanel(CropRect startCrop, QSize videoPixels, QWidget* parent)
    : BrandView(parent), crop(startCrop), pixels(videoPixels), tiles_(new CropTiles(this)),
      reset_(new PillButton(
          L10n::text("crop|Reset"), PillButton::Style::secondary,
          [this] {
              if (onReset)
                  onReset();
          },
          this)),
      done_(new PillButton(
          L10n::text("Done"), PillButton::Style::primary,
          [this] {
              if (onDone)
                  onDone();
          },
          this))
{
    setFocusPolicy(Qt::StrongFocus);
    tiles_->onPick = [this](CropRect::Shape shape) {
        if (onShape)
            onShape(shape);
    };
    // The 200 is all the height besides the hint: 48 above it, 14 below it, 84 from the tiles' top
    // to the buttons, 34 for the buttons and 20 at the bottom.
    resize(int(panelWidth), int(textHeight(hint(), 12, panelWidth - 2 * margin) + 200));
    // Qt holds back the resize event of a hidden widget until it is shown, so the parts are placed
    // here as well.
    layoutParts();
    sync();
}

QString CropPanel::title() const
{
    return L10n::text("Crop");
}

QString CropPanel::hint() const
{
    return L10n::text(hintKey());
}

double CropPanel::hintHeight() const
{
    return textHeight(hint(), 12, width() - 2 * margin);
}

double CropPanel::resetAlpha() const
{
    // No effect means fully opaque. The cast is unchecked and relies on Reset carrying no effect
    // but the one `sync()` installs.
    const auto* effect = static_cast<QGraphicsOpacityEffect*>(reset_->graphicsEffect());
    return effect ? effect->opacity() : 1;
}

void CropPanel::sync()
{
    const CropRect::Pixels size = crop.pixels(pixels.width(), pixels.height());
    sizeText_ = QString::number(size.w) + QStringLiteral(" \u00D7 ") + QString::number(size.h);
    tiles_->selected = crop.shape;
    tiles_->update();
    // A crop that covers the whole picture can still have a locked shape, and then Reset stays on
    // to free it.
    const bool nothingToReset = crop.isWhole() && crop.shape == CropRect::Shape::free;
    reset_->setEnabled(!nothingToReset);
    // Only the dimmed state carries an effect: drawing through one costs an offscreen pass.
    if (nothingToReset) {
        // Installing an effect deletes the one before, so repeated calls don't pile them up.
        auto* effect = new QGraphicsOpacityEffect(reset_);
        effect->setOpacity(0.4);
        reset_->setGraphicsEffect(effect);
    } else {
        reset_->setGraphicsEffect(nullptr);
    }
    update();
}

void CropPanel::showUnder(const QRect& anchor)
{
    // Changing the window flags hides the widget, so `show()` has to come after this.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    move(anchor.center().x() - width() / 2, anchor.bottom() + 6);
    show();
    setFocus(Qt::PopupFocusReason);
}

void CropPanel::resizeEvent(QResizeEvent* event)
{
    // A new width wraps the hint differently, which moves everything below it.
    layoutParts();
    BrandView::resizeEvent(event);
}

void CropPanel::layoutParts()
{
    const double w = width();
    const double ty = 48 + hintHeight() + 14;
    tiles_->setGeometry(QRectF(margin, ty, w - 2 * margin, 64).toRect());
    // Reset is as wide as its label plus 36. Done follows the same rule but never goes under 96: a
    // label 40 wide would give 76 and gets 96.
    const double resetWidth = std::ceil(reset_->label().size().width()) + 36;
    reset_->setGeometry(QRectF(margin, ty + 84, resetWidth, 34).toRect());
    const double d = std::max(96.0, std::ceil(done_->label().size().width()) + 36);
    done_->setGeometry(QRectF(w - margin - d, ty + 84, d, 34).toRect());
}

void CropPanel::keyPressEvent(QKeyEvent* event)
{
    // Esc is used up here; other keys go on to the base class.
    if (event->key() == Qt::Key_Escape) {
        if (onDone)
            onDone();
        return;
    }
    BrandView::keyPressEvent(event);
}

void CropPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BrandPaint::drawCard(painter, rect(), 12, resolve(Brand::paper), resolve(Brand::edge));
    const double w = width();
    const BrandText titleText{title(), systemFont(15, QFont::DemiBold), resolve(Brand::ink)};
    titleText.drawElided(painter, {margin, 20}, 160);
    QFont digits = systemFont(12.5, QFont::Medium);
    digits.setStyleHint(QFont::Monospace);
    const BrandText size{sizeText_, digits, resolve(Brand::ink2)};
    size.draw(painter, {w - margin - size.size().width(), 22});
    // Font size and width must match those in `hintHeight()`, or the text would no longer fit the
    // room left above the tiles.
    WrappedText(hint(), systemFont(12), w - 2 * margin)
        .draw(painter, {margin, 48}, resolve(Brand::mute));
}

} // namespace zevrin
